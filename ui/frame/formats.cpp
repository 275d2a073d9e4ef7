/*
 * Turns amounts, instants and payment codes into the text shown on screen. Amounts are rounded on
 * their decimal digits as strings, not on the binary value: split, round to three decimals, trim,
 * group, then add the sign and currency. The date functions share lireInstant, which treats a bare
 * date differently from a full instant. Unreadable dates and unknown payment codes come back
 * unchanged, except in texteAgeDonnees, which returns nothing.
 */
#include "ui/frame/formats.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace cerulia {

namespace {

// Being non-breaking, it keeps a grouped amount from being split across two lines.
const QChar espaceFineInsecable(0x202F);

// Chiffres décimaux exacts de la plus courte écriture du nombre (celle qu'on a saisie) :
// 2.0005 doit s'arrondir à 2,001, ce que l'arrondi binaire de 2.000499999… ne donne pas.
void chiffresDecimaux(double valeur, QString &entiers, QString &decimales)
{
    const QString e = QString::number(valeur, 'e', QLocale::FloatingPointShortest);
    const qsizetype posE = e.indexOf(QLatin1Char('e'));
    QString mantisse = e.left(posE);
    const int exposant = e.mid(posE + 1).toInt();
    mantisse.remove(QLatin1Char('.'));
    // mantisse = d1 d2 d3… avec la virgule après d1, décalée de exposant.
    const qsizetype virgule = 1 + exposant;
    // The point falls before the first digit: 0.05 is "5e-02", so virgule is -1 and one zero is
    // put in front, giving "0" and "05".
    if (virgule <= 0) {
        entiers = QStringLiteral("0");
        decimales = QString(-virgule, QLatin1Char('0')) + mantisse;
    } else if (virgule >= mantisse.size()) {
        // The digits run out before the point: 1500 is "1.5e+03", so "15" is padded with two
        // zeros.
        entiers = mantisse + QString(virgule - mantisse.size(), QLatin1Char('0'));
        decimales.clear();
    } else {
        entiers = mantisse.left(virgule);
        decimales = mantisse.mid(virgule);
    }
}

// Ajoute une unité au nombre entier écrit en chiffres.
QString incrementer(QString chiffres)
{
    // Carries from the right: "1999" becomes "2000". When every digit is 9 the loop runs off the
    // left end and a 1 is added in front, so "999" becomes "1000".
    qsizetype i = chiffres.size() - 1;
    while (i >= 0 && chiffres[i] == QLatin1Char('9')) {
        chiffres[i] = QLatin1Char('0');
        --i;
    }
    if (i < 0)
        chiffres.prepend(QLatin1Char('1'));
    else
        chiffres[i] = QChar(chiffres[i].unicode() + 1);
    return chiffres;
}

QString grouper(const QString &entiers)
{
    QString sortie;
    const qsizetype n = entiers.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts the digits still to write, so groups align on the right: "1234567" is split
        // before the 2 and the 5.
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
    // Checks only the shape. "2024-02-30" passes and yields an invalid date, which callers detect
    // with isValid().
    dateSeule = formeDate.match(t).hasMatch();
    if (dateSeule)
        return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    QDateTime instant = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!instant.isValid())
        instant = QDateTime::fromString(t, Qt::ISODate);
    return instant.isValid() ? instant.toLocalTime() : instant;
}

} // namespace

QString formaterMontant(double montant)
{
    const QString suffixe = QStringLiteral(" GNF");
    // NaN and infinity are handled first because they have no mantissa and exponent for
    // chiffresDecimaux to split.
    if (std::isnan(montant))
        return QStringLiteral("NaN") + suffixe;
    if (std::isinf(montant))
        return (montant < 0 ? QStringLiteral("-∞") : QStringLiteral("∞")) + suffixe;

    QString entiers, decimales;
    // Works on the absolute value, so halves round away from zero: -2.0005 gives -2,001.
    chiffresDecimaux(std::fabs(montant), entiers, decimales);
    if (decimales.size() > 3) {
        const bool versLeHaut = decimales[3] >= QLatin1Char('5');
        decimales.truncate(3);
        if (versLeHaut) {
            // Rounds integer part and decimals as one number so the carry can cross the comma:
            // 0.9996 gives "0999", then "1000", hence "1" and "000".
            const QString tout = incrementer(entiers + decimales);
            entiers = tout.left(tout.size() - 3);
            decimales = tout.right(3);
        }
    }
    while (decimales.endsWith(QLatin1Char('0')))
        decimales.chop(1);
    // The lookahead always leaves one digit, so a lone "0" survives.
    entiers.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));

    // Grouping waits until rounding is done, since a carry can add a digit: 999.9996 becomes 1000
    // and needs a separator.
    QString texte = grouper(entiers);
    if (!decimales.isEmpty())
        texte += QLatin1Char(',') + decimales;
    // Un montant arrondi à zéro n'a pas de signe.
    if (montant < 0 && texte != QLatin1String("0"))
        texte.prepend(QLatin1Char('-'));
    return texte + suffixe;
}

// A date without a time is shown at 00:00:00.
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
    // The sentence needs an hour, so a bare date is rejected along with unreadable text.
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
    // Built once on first use, so the returned reference stays valid for later callers.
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
