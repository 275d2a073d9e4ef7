/*
 * Turns raw values (amounts, ISO instants, payment codes) into the French text shown on screen.
 * Both date formatters and the data-age text go through lireInstant, which also reports whether
 * the input held only a date. Amounts are formatted from their decimal text, without passing
 * through a floating-point number. Unreadable dates and unknown codes come back unchanged, whereas
 * the data-age text comes back empty.
 */
#include "ui/widgets/formats.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>


namespace cerulia {

namespace {

const QChar espaceFineInsecable(0x202F);

QString grouper(const QString &entiers)
{
    QString sortie;
    const qsizetype n = entiers.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in wherever a multiple of three characters remains: for "1234567", n is
        // 7, so before i = 1 (6 left) and i = 4 (3 left). The test i > 0 avoids a leading
        // separator for "123".
        if (i > 0 && (n - i) % 3 == 0)
            sortie += espaceFineInsecable;
        sortie += entiers[i];
    }
    return sortie;
}

// Instant lu dans le fuseau du poste ; une date seule est une date du calendrier,
// sans décalage de fuseau (sinon une péremption s'afficherait la veille à l'ouest de Greenwich).
QDateTime lireInstant(const QString &texte, bool &dateSeule)
{
    const QString t = texte.trimmed();
    static const QRegularExpression formeDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    dateSeule = formeDate.match(t).hasMatch();
    if (dateSeule)
        return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    QDateTime instant = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!instant.isValid())
        instant = QDateTime::fromString(t, Qt::ISODate);
    return instant.isValid() ? instant.toLocalTime() : instant;
}

} // namespace

QString formaterMontant(Montant montant)
{
    // Le texte décimal exact (« -1234.5 ») mis à la française.
    QString t = montant.texteDecimal();
    // The sign is set aside because grouper counts characters: "-123" has four and would get a
    // separator right after the minus. "-1234.5" becomes "1234.5", is cut at index 4, then gets
    // its comma and sign back.
    const bool negatif = t.startsWith(QLatin1Char('-'));
    if (negatif)
        t.remove(0, 1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString texte = grouper(point < 0 ? t : t.left(point));
    if (point >= 0)
        texte += QLatin1Char(',') + t.mid(point + 1);
    if (negatif)
        texte.prepend(QLatin1Char('-'));
    return texte + QStringLiteral(" GNF");
}

QString formaterDateHeure(const QString &instant)
{
    bool dateSeule = false;
    const QDateTime moment = lireInstant(instant, dateSeule);
    if (!moment.isValid())
        return instant;
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString texteAgeDonnees(const QString &instant)
{
    bool dateSeule = false;
    const QDateTime moment = lireInstant(instant, dateSeule);
    // A bare date has no time to show, so it yields an empty text, just like an unreadable
    // instant.
    if (!moment.isValid() || dateSeule)
        return {};
    return QStringLiteral("Données du %1 à %2")
        .arg(moment.toString(QStringLiteral("dd/MM")), moment.toString(QStringLiteral("HH:mm")));
}

QString formaterDate(const QString &instant)
{
    bool dateSeule = false;
    const QDateTime moment = lireInstant(instant, dateSeule);
    if (!moment.isValid())
        return instant;
    return moment.toString(QStringLiteral("dd/MM/yyyy"));
}

const QList<ModePaiement> &modesPaiement()
{
    // Built once, on the first call; callers share this list by reference.
    static const QList<ModePaiement> modes{
        {QStringLiteral("ESPECES"), QStringLiteral("Espèces")},
        {QStringLiteral("MOBILE_MONEY"), QStringLiteral("Mobile Money")},
        {QStringLiteral("CARTE"), QStringLiteral("Carte")},
        {QStringLiteral("CREDIT"), QStringLiteral("Crédit")},
    };
    return modes;
}

QString libelleModePaiement(const QString &code)
{
    for (const ModePaiement &m : modesPaiement())
        if (m.code == code)
            return m.libelle;
    return code;
}

} // namespace cerulia
