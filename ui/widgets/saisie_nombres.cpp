/*
 * Turns typed text into amounts or whole numbers, and numbers back into text for a field. Both
 * readers strip spaces, check the whole string against a strict pattern, and only then convert, so
 * bad input gives an empty optional rather than a partial value.
 */
#include "ui/widgets/saisie_nombres.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace cerulia {

namespace {

QString sansEspaces(const QString &texte)
{
    QString t = texte.trimmed();
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F)).remove(QChar(0x2009));
    return t;
}

} // namespace

std::optional<Montant> lireMontant(const QString &texte)
{
    QString t = sansEspaces(texte);
    // Chiffres, un seul séparateur décimal : ni exposant, ni « inf », ni « 0x… ».
    static const QRegularExpression forme(QStringLiteral("^[-+]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!forme.match(t).hasMatch())
        return std::nullopt;
    // The pattern accepts either separator; « 10 000,5 » has become « 10000,5 » and now reads «
    // 10000.5 ».
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Montant::depuisTexte(t);
}

std::optional<qint64> lireEntier(const QString &texte)
{
    const QString t = sansEspaces(texte);
    // Fifteen digits at most stay well inside a qint64, so the conversion cannot overflow.
    static const QRegularExpression forme(QStringLiteral("^[-+]?\\d{1,15}$"));
    if (!forme.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QString ecrireMontantSaisie(Montant montant)
{
    return montant.texteDecimal();
}

QString ecrireNombreSaisie(double valeur)
{
    if (!std::isfinite(valeur))
        return QString();
    QString t = QString::number(valeur, 'f', QLocale::FloatingPointShortest);
    // Negative zero is finite and would otherwise prefill the field with a sign.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

} // namespace cerulia
