// Les formats partagés : montants en GNF, dates dans le fuseau du poste, modes de paiement.
#include "ui/widgets/formats.h"
#include "ui/widgets/saisie_nombres.h"

#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace cerulia;

namespace {

// Change le fuseau du processus le temps d'un cas, puis remet le précédent.
class FuseauTemporaire
{
public:
    // Both members are initialised before the body runs, so they hold the state of TZ from before
    // qputenv overwrites it.
    explicit FuseauTemporaire(const QByteArray &zone)
        : m_avant(qgetenv("TZ")), m_avaitTz(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, and tzset makes it read TZ again. Without
        // the call, local time conversions could go on using the previous zone.
        tzset();
    }
    ~FuseauTemporaire()
    {
        // qgetenv returns an empty array both for an empty TZ and for a missing one, so the flag
        // tells them apart. Putting back an empty TZ where there was none would leave the process
        // in a different state.
        if (m_avaitTz)
            qputenv("TZ", m_avant);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_avant;
    bool m_avaitTz;
};

// Lets the expected strings show an invisible separator: "75_000 GNF" becomes 75, U+202F, 000,
// while the space before GNF stays an ordinary one. An expected text therefore cannot contain a
// real underscore.
QString g(const char *texte)
{
    // « _ » marque l'espace fine insécable U+202F dans les attendus.
    return QString::fromUtf8(texte).replace(QLatin1Char('_'), QChar(0x202F));
}

} // namespace

class TestFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void montant_data()
    {
        QTest::addColumn<qint64>("centimes");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("zéro") << qint64(0) << g("0 GNF");
        // 1250 centimes are 12 units and 50 centimes, and the trailing zero is dropped. The next
        // row is the opposite case: 7 centimes need a leading zero, or they would read as seven
        // tenths.
        QTest::newRow("une décimale") << qint64(1250) << g("12,5 GNF");
        QTest::newRow("centimes") << qint64(7) << g("0,07 GNF");
        QTest::newRow("milliers") << qint64(7500000) << g("75_000 GNF");
        QTest::newRow("million") << qint64(100000000) << g("1_000_000 GNF");
        QTest::newRow("négatif") << qint64(-123450) << g("-1_234,5 GNF");
        // The whole part of -5 / 100 is 0, which has no sign, so the minus must survive separately
        // from the whole part.
        QTest::newRow("négatif de centimes") << qint64(-5) << g("-0,05 GNF");
        // This count of centimes exceeds 32 bits, so the row also fails if the amount passes
        // through an int.
        QTest::newRow("milliard") << qint64(100000000000) << g("1_000_000_000 GNF");
        QTest::newRow("trois chiffres, pas de groupe") << qint64(99999) << g("999,99 GNF");
    }

    void montant()
    {
        QFETCH(qint64, centimes);
        QFETCH(QString, attendu);
        QCOMPARE(formaterMontant(Montant::depuisCentimes(centimes)), attendu);
    }

    // Trois lignes à 0,7 font 2,1 à l'écran, et 333,33 × 3 fait 999,99.
    void sommesAffichees()
    {
        // In centimes the sum is 70 + 70 + 70 = 210, shown as 2,1. With doubles, 0.7 added three
        // times gives slightly less than 2.1.
        const Montant p = *lireMontant(QStringLiteral("0,7"));
        QCOMPARE(formaterMontant(p + p + p), g("2,1 GNF"));
        QCOMPARE(formaterMontant(*lireMontant(QStringLiteral("333,33")) * 3), g("999,99 GNF"));
    }

    void dates_data()
    {
        QTest::addColumn<QByteArray>("fuseau");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("dateHeure");
        QTest::addColumn<QString>("date");
        // Conakry est à UTC+0 toute l'année.
        QTest::newRow("Conakry, exemple") << QByteArray("Africa/Conakry") << "2025-12-18T08:05:09.000Z"
                                          << "18/12/2025 08:05:09" << "18/12/2025";
        // The milliseconds are cut, not rounded: rounding 23:59:59.999 up would move the result to
        // the 18th.
        QTest::newRow("Conakry, avant minuit") << QByteArray("Africa/Conakry") << "2025-12-17T23:59:59.999Z"
                                               << "17/12/2025 23:59:59" << "17/12/2025";
        // Tokyo is nine hours ahead of UTC, so 23:59:59 on the 17th becomes 08:59:59 on the 18th,
        // and the date alone has to follow.
        QTest::newRow("Tokyo, le même instant est le lendemain")
            << QByteArray("Asia/Tokyo") << "2025-12-17T23:59:59.999Z" << "18/12/2025 08:59:59" << "18/12/2025";
        QTest::newRow("New York, minuit UTC est la veille")
            << QByteArray("America/New_York") << "2025-12-18T00:00:00.000Z" << "17/12/2025 19:00:00"
            << "17/12/2025";
        // The offset in the text counts first: 06:30 at +01:00 is 05:30 UTC, then 00:30 in New
        // York, five hours behind in December.
        QTest::newRow("New York, décalage explicite")
            << QByteArray("America/New_York") << "2025-12-18T06:30:00+01:00" << "18/12/2025 00:30:00"
            << "18/12/2025";
        QTest::newRow("sans millisecondes") << QByteArray("Asia/Tokyo") << "2025-12-18T15:00:00Z"
                                            << "19/12/2025 00:00:00" << "19/12/2025";
        // Une date seule est une date du calendrier, quel que soit le fuseau.
        QTest::newRow("date seule, New York") << QByteArray("America/New_York") << "2025-12-18"
                                              << "18/12/2025 00:00:00" << "18/12/2025";
        // Read as midnight UTC, this date would show 09:00:00 in Tokyo, and the previous day in
        // New York.
        QTest::newRow("date seule, Tokyo") << QByteArray("Asia/Tokyo") << "2025-12-18"
                                           << "18/12/2025 00:00:00" << "18/12/2025";
        QTest::newRow("illisible, rendu tel quel") << QByteArray("Asia/Tokyo") << "bientôt" << "bientôt"
                                                   << "bientôt";
        QTest::newRow("vide") << QByteArray("Asia/Tokyo") << "" << "" << "";
    }

    void dates()
    {
        QFETCH(QByteArray, fuseau);
        QFETCH(QString, instant);
        QFETCH(QString, dateHeure);
        QFETCH(QString, date);
        // The zone must stay in place for both comparisons. A failing QCOMPARE returns from the
        // method at once, and the destructor still restores TZ for the next row.
        FuseauTemporaire zone(fuseau);
        QCOMPARE(formaterDateHeure(instant), dateHeure);
        QCOMPARE(formaterDate(instant), date);
    }

    void modes()
    {
        QStringList codes, libelles;
        // Codes and labels are collected in the order of the list, so the comparisons below check
        // order and number as well as content.
        for (const ModePaiement &m : modesPaiement()) {
            codes << m.code;
            libelles << m.libelle;
        }
        QCOMPARE(codes, (QStringList{"ESPECES", "MOBILE_MONEY", "CARTE", "CREDIT"}));
        QCOMPARE(libelles, (QStringList{"Espèces", "Mobile Money", "Carte", "Crédit"}));
        QCOMPARE(libelleModePaiement(QStringLiteral("MOBILE_MONEY")), QStringLiteral("Mobile Money"));
        // A code outside the list comes back unchanged instead of as an empty label.
        QCOMPARE(libelleModePaiement(QStringLiteral("CHEQUE")), QStringLiteral("CHEQUE"));
    }

    // Montants saisis à la française ou à l'anglaise ; rien de ce qui n'est pas un nombre.
    void lectureMontant_data()
    {
        // When "lu" is false the "centimes" column is only a filler, which lectureMontant does not
        // compare.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<qint64>("centimes");
        QTest::newRow("entier") << "25000" << true << qint64(2500000);
        QTest::newRow("groupes espace") << "10 000" << true << qint64(1000000);
        QTest::newRow("virgule") << "10 000,5" << true << qint64(1000050);
        QTest::newRow("point") << "10000.5" << true << qint64(1000050);
        // U+202F and U+00A0 both count as group separators here: 1 234 567 units give 123456700
        // centimes.
        QTest::newRow("fine insécable") << QString::fromUtf8("1\u202f234\u00a0567") << true << qint64(123456700);
        QTest::newRow("bords") << "  12  " << true << qint64(1200);
        QTest::newRow("négatif") << "-3" << true << qint64(-300);
        QTest::newRow("0,7 exact") << "0,7" << true << qint64(70);
        QTest::newRow("virgule seule devant") << ",5" << true << qint64(50);
        QTest::newRow("vide") << "" << false << qint64(0);
        QTest::newRow("blancs") << "   " << false << qint64(0);
        QTest::newRow("lettres") << "abc" << false << qint64(0);
        QTest::newRow("mêlé") << "12abc" << false << qint64(0);
        // A general floating-point parser would accept this text as 100000, but an amount field
        // must refuse it. The same goes for "inf" below.
        QTest::newRow("exposant") << "1e5" << false << qint64(0);
        // In centimes this would be 1e22, far beyond the qint64 maximum of about 9.2e18, so the
        // reading must fail rather than wrap around or saturate.
        QTest::newRow("1e20 en chiffres") << "100000000000000000000" << false << qint64(0);
        QTest::newRow("infini") << "inf" << false << qint64(0);
        QTest::newRow("deux virgules") << "1,2,3" << false << qint64(0);
    }
    void lectureMontant()
    {
        QFETCH(QString, texte);
        QFETCH(bool, lu);
        QFETCH(qint64, centimes);
        const std::optional<Montant> m = lireMontant(texte);
        // QCOMPARE leaves the method on a mismatch, so when "lu" is true, m is known to hold a
        // value before it is dereferenced.
        QCOMPARE(m.has_value(), lu);
        if (lu)
            QCOMPARE(m->centimes(), centimes);
    }

    void lectureEntier_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<qint64>("attendu");
        QTest::newRow("simple") << "12" << true << qint64(12);
        QTest::newRow("groupes") << "1 000" << true << qint64(1000);
        QTest::newRow("zéro") << "0" << true << qint64(0);
        QTest::newRow("négatif") << "-1" << true << qint64(-1);
        // A fraction is refused, not truncated to 2, whether it is written with a point or a
        // comma.
        QTest::newRow("fraction") << "2.5" << false << qint64(0);
        QTest::newRow("virgule") << "2,5" << false << qint64(0);
        QTest::newRow("vide") << "" << false << qint64(0);
        QTest::newRow("lettres") << "douze" << false << qint64(0);
        // Twenty digits, about 1.2e19, do not fit in a qint64.
        QTest::newRow("trop long") << "12345678901234567890" << false << qint64(0);
    }
    void lectureEntier()
    {
        QFETCH(QString, texte);
        QFETCH(bool, lu);
        QFETCH(qint64, attendu);
        const std::optional<qint64> n = lireEntier(texte);
        QCOMPARE(n.has_value(), lu);
        if (lu)
            QCOMPARE(*n, attendu);
    }

    // Un champ prérempli ne perd jamais de chiffres (jamais « 1.23457e+06 ») et se relit.
    void ecritureSaisie_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("million") << 1234567.0 << "1234567";
        QTest::newRow("grand") << 123456789012.0 << "123456789012";
        QTest::newRow("décimal") << 12.5 << "12.5";
        QTest::newRow("zéro") << 0.0 << "0";
        // -0.0 equals 0.0 but keeps its sign bit, which ordinary number formatting prints as "-0".
        QTest::newRow("moins zéro") << -0.0 << "0";
        QTest::newRow("négatif") << -2500.0 << "-2500";
    }
    void ecritureSaisie()
    {
        QFETCH(double, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(ecrireNombreSaisie(valeur), attendu);
        // The written text goes back through lireMontant and must come out the same: 12.5 gives
        // "12.5", then 1250 centimes, then "12.5" again. The field uses a point where
        // formaterMontant shows a comma, and lireMontant accepts both.
        QCOMPARE(ecrireMontantSaisie(*lireMontant(ecrireNombreSaisie(valeur))), attendu);
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
