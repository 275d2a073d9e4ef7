// Les formats partagés : montants en GNF, dates dans le fuseau du poste, modes de paiement.
#include "ui/frame/formats.h"
#include "ui/frame/saisie_nombres.h"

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
    // The old state is read in the initialisers, before the body overwrites it. The separate flag
    // is needed because qgetenv returns an empty value both for an empty variable and for one that
    // is not set.
    explicit FuseauTemporaire(const QByteArray &zone)
        : m_avant(qgetenv("TZ")), m_avaitTz(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // Changing the variable is not enough: tzset() makes the C library read it again.
        tzset();
    }
    // Runs also when a failed comparison leaves the test early, so the next row starts from the
    // original zone.
    ~FuseauTemporaire()
    {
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

// A narrow no-break space looks like an ordinary one in source code, so a visible mark is used.
// Each underscore is replaced, so an expected text cannot contain a real one.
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
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("zéro") << 0.0 << g("0 GNF");
        // -0.0 equals 0.0 but carries a sign bit, which must not appear as "-0".
        QTest::newRow("moins zéro sans signe") << -0.0 << g("0 GNF");
        QTest::newRow("une décimale") << 12.5 << g("12,5 GNF");
        QTest::newRow("milliers") << 75000.0 << g("75_000 GNF");
        QTest::newRow("million") << 1000000.0 << g("1_000_000 GNF");
        QTest::newRow("négatif") << -1234.5 << g("-1_234,5 GNF");
        QTest::newRow("moitié vers le haut") << 0.0005 << g("0,001 GNF");
        // 2.0005 has no exact binary form; the rounding must follow the written digits and give
        // 2,001.
        QTest::newRow("moitié écrite, pas binaire") << 2.0005 << g("2,001 GNF");
        QTest::newRow("négatif, moitié loin de zéro") << -2.0005 << g("-2,001 GNF");
        QTest::newRow("milliard") << 1e9 << g("1_000_000_000 GNF");
        // Grouping has to come after rounding: 999.9996 rounds to 1000, and only then needs a
        // separator.
        QTest::newRow("retenue jusqu'aux groupes") << 999.9996 << g("1_000 GNF");
        QTest::newRow("zéros de queue retirés") << 123.450 << g("123,45 GNF");
        // Rounding must happen in one step: passing through 1.2345 would give 1,235 instead of
        // 1,234.
        QTest::newRow("trois décimales au plus") << 1.23449 << g("1,234 GNF");
        QTest::newRow("bruit binaire") << 0.1 + 0.2 << g("0,3 GNF");
        // Rounds to zero, and the minus sign must go with the digits.
        QTest::newRow("négatif arrondi à zéro") << -0.0004 << g("0 GNF");
        // Beyond the range of a 64-bit integer, so the digits cannot come from a qint64
        // conversion.
        QTest::newRow("très grand") << 1e21 << g("1_000_000_000_000_000_000_000 GNF");
        QTest::newRow("très petit") << 1e-7 << g("0 GNF");
    }

    void montant()
    {
        QFETCH(double, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(formaterMontant(valeur), attendu);
    }

    void montantNonFini()
    {
        // Values that are not finite still give a readable text with the currency, instead of an
        // empty one.
        QCOMPARE(formaterMontant(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN GNF"));
        QCOMPARE(formaterMontant(-INFINITY), QStringLiteral("-∞ GNF"));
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
        QTest::newRow("Conakry, avant minuit") << QByteArray("Africa/Conakry") << "2025-12-17T23:59:59.999Z"
                                               << "17/12/2025 23:59:59" << "17/12/2025";
        // Nine hours ahead: 23:59:59.999 becomes 08:59:59 the next day. Milliseconds are dropped,
        // not rounded, otherwise it would read 09:00:00.
        QTest::newRow("Tokyo, le même instant est le lendemain")
            << QByteArray("Asia/Tokyo") << "2025-12-17T23:59:59.999Z" << "18/12/2025 08:59:59" << "18/12/2025";
        QTest::newRow("New York, minuit UTC est la veille")
            << QByteArray("America/New_York") << "2025-12-18T00:00:00.000Z" << "17/12/2025 19:00:00"
            << "17/12/2025";
        // 06:30 at +01:00 is 05:30 UTC, and five hours less gives 00:30 in New York.
        QTest::newRow("New York, décalage explicite")
            << QByteArray("America/New_York") << "2025-12-18T06:30:00+01:00" << "18/12/2025 00:30:00"
            << "18/12/2025";
        QTest::newRow("sans millisecondes") << QByteArray("Asia/Tokyo") << "2025-12-18T15:00:00Z"
                                            << "19/12/2025 00:00:00" << "19/12/2025";
        // Une date seule est une date du calendrier, quel que soit le fuseau.
        QTest::newRow("date seule, New York") << QByteArray("America/New_York") << "2025-12-18"
                                              << "18/12/2025 00:00:00" << "18/12/2025";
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
        // Must exist before the formatting calls, and lives to the end of the slot so that both
        // run in the row's zone.
        FuseauTemporaire zone(fuseau);
        QCOMPARE(formaterDateHeure(instant), dateHeure);
        QCOMPARE(formaterDate(instant), date);
    }

    void modes()
    {
        QStringList codes, libelles;
        for (const ModePaiement &m : modesPaiement()) {
            codes << m.code;
            libelles << m.libelle;
        }
        // Comparing whole lists fixes the order and the number of modes as well as their codes.
        QCOMPARE(codes, (QStringList{"ESPECES", "MOBILE_MONEY", "CARTE", "CREDIT"}));
        QCOMPARE(libelles, (QStringList{"Espèces", "Mobile Money", "Carte", "Crédit"}));
        QCOMPARE(libelleModePaiement(QStringLiteral("MOBILE_MONEY")), QStringLiteral("Mobile Money"));
        // An unknown code comes back unchanged, so it still shows as something readable.
        QCOMPARE(libelleModePaiement(QStringLiteral("CHEQUE")), QStringLiteral("CHEQUE"));
    }

    // Montants saisis à la française ou à l'anglaise ; rien de ce qui n'est pas un nombre.
    void lectureMontant_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<double>("attendu");
        QTest::newRow("entier") << "25000" << true << 25000.0;
        QTest::newRow("groupes espace") << "10 000" << true << 10000.0;
        QTest::newRow("virgule") << "10 000,5" << true << 10000.5;
        QTest::newRow("point") << "10000.5" << true << 10000.5;
        QTest::newRow("fine insécable") << QString::fromUtf8("1\u202f234\u00a0567") << true << 1234567.0;
        QTest::newRow("bords") << "  12  " << true << 12.0;
        QTest::newRow("négatif") << "-3" << true << -3.0;
        QTest::newRow("vide") << "" << false << 0.0;
        QTest::newRow("blancs") << "   " << false << 0.0;
        QTest::newRow("lettres") << "abc" << false << 0.0;
        QTest::newRow("mêlé") << "12abc" << false << 0.0;
        QTest::newRow("exposant") << "1e5" << false << 0.0;
        QTest::newRow("infini") << "inf" << false << 0.0;
        QTest::newRow("deux virgules") << "1,2,3" << false << 0.0;
    }
    void lectureMontant()
    {
        QFETCH(QString, texte);
        QFETCH(bool, lu);
        QFETCH(double, attendu);
        const std::optional<double> m = lireMontant(texte);
        QCOMPARE(m.has_value(), lu);
        // Refused texts hold no value to dereference; the 0.0 in their rows is only a filler.
        if (lu)
            QCOMPARE(*m, attendu);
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
        // A fraction is refused, not truncated to 2.
        QTest::newRow("fraction") << "2.5" << false << qint64(0);
        QTest::newRow("virgule") << "2,5" << false << qint64(0);
        QTest::newRow("vide") << "" << false << qint64(0);
        QTest::newRow("lettres") << "douze" << false << qint64(0);
        // Exceeds the qint64 maximum of 9223372036854775807, so it must be refused rather than
        // wrap or saturate.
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
        // Written with a point, unlike displayed amounts, and without a currency; lireMontant
        // accepts that form.
        QTest::newRow("décimal") << 12.5 << "12.5";
        QTest::newRow("zéro") << 0.0 << "0";
        QTest::newRow("moins zéro") << -0.0 << "0";
        QTest::newRow("négatif") << -2500.0 << "-2500";
    }
    void ecritureSaisie()
    {
        QFETCH(double, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(ecrireNombreSaisie(valeur), attendu);
        // An unreadable text would give -1, a value found in no row, so the comparison fails. The
        // condition turns -0.0 into 0.0, since "0" is read back without a sign.
        QCOMPARE(lireMontant(ecrireNombreSaisie(valeur)).value_or(-1), valeur == 0 ? 0.0 : valeur);
    }
};

// Nothing here needs a widget, so the tests run on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
