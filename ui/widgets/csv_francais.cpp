/*
 * Writes table cells as CSV text for a French spreadsheet. document() joins fields without quoting
 * them, so each must go through champ() first, and texteSur() must come before champ(), whose
 * opening quote would hide a leading « = ».
 */
#include "ui/widgets/csv_francais.h"

#include "ui/widgets/saisie_nombres.h"

namespace cerulia::csv {

QString champ(const QString &texte)
{
    if (!texte.contains(u';') && !texte.contains(u'"') && !texte.contains(u'\n') && !texte.contains(u'\r'))
        return texte;
    QString t = texte;
    // For example, a"b becomes "a""b".
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

QString texteSur(const QString &texte)
{
    if (!texte.isEmpty() && QStringLiteral("=+-@\t\r").contains(texte.front()))
        return u'\'' + texte;
    return texte;
}

QString nombre(double valeur)
{
    QString t = ecrireNombreSaisie(valeur);
    t.replace(u'.', u',');
    return t;
}

QByteArray document(const QList<QStringList> &lignes)
{
    QStringList sortie;
    sortie.reserve(lignes.size());
    for (const QStringList &l : lignes)
        sortie << l.join(u';');
    return QByteArray("\xEF\xBB\xBF") + sortie.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace cerulia::csv
