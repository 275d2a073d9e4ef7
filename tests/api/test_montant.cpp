// Le type de montant : lecture du serveur, sommes exactes, écritures du cache et des corps.

#include "core/montant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace cerulia;

// Checks that money amounts keep exact hundredths on their way in and out of JSON. They enter as a
// JSON number or decimal text, are held as a count of centimes, and leave as the shortest decimal
// text or as a JSON value. The _data slots feed their rows one at a time to the test of the same
// name, while the arithmetic test compares sums and products with amounts read from text. The
// slots share no state.
class TestMontant : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ce que le serveur envoie (nombre ou texte décimal) et ce que le cache en réécrit.
    void lecture_data()
    {
        QTest::addColumn<QJsonValue>("valeur");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<qint64>("centimes");
        QTest::addColumn<QString>("texte");
        QTest::newRow("texte entier") << QJsonValue("12000") << true << qint64(1200000) << "12000";
        QTest::newRow("texte décimal") << QJsonValue("0.7") << true << qint64(70) << "0.7";
        QTest::newRow("texte à zéros") << QJsonValue("1500.00") << true << qint64(150000) << "1500";
        QTest::newRow("nombre 0.7, pas 0.69999") << QJsonValue(0.7) << true << qint64(70) << "0.7";
        QTest::newRow("nombre 333.33") << QJsonValue(333.33) << true << qint64(33333) << "333.33";
        QTest::newRow("négatif") << QJsonValue("-0.07") << true << qint64(-7) << "-0.07";
        // The tie goes up: 2.005 gives 201 centimes. A detour through double would give 200,
        // because 2.005 is stored there slightly below the tie.
        QTest::newRow("trois décimales arrondies") << QJsonValue("2.005") << true << qint64(201) << "2.01";
        QTest::newRow("blancs autour") << QJsonValue(" 25 ") << true << qint64(2500) << "25";
        QTest::newRow("nombre en exposant") << QJsonValue(1e3) << true << qint64(100000) << "1000";
        // An exponent is refused only in text: the JSON number 1e3 above reads as 100000 centimes,
        // while the characters 1e3 do not.
        QTest::newRow("texte en exposant") << QJsonValue("1e3") << false << qint64(0) << "";
        QTest::newRow("groupes") << QJsonValue("1,500") << false << qint64(0) << "";
        QTest::newRow("vide") << QJsonValue("") << false << qint64(0) << "";
        QTest::newRow("nul") << QJsonValue(QJsonValue::Null) << false << qint64(0) << "";
        QTest::newRow("booléen") << QJsonValue(true) << false << qint64(0) << "";
        QTest::newRow("1e20 hors bornes") << QJsonValue(1e20) << false << qint64(0) << "";
        QTest::newRow("texte hors bornes") << QJsonValue("100000000000000000000") << false << qint64(0) << "";
    }
    void lecture()
    {
        QFETCH(QJsonValue, valeur);
        QFETCH(bool, lu);
        QFETCH(qint64, centimes);
        QFETCH(QString, texte);
        const std::optional<Montant> m = Montant::depuisJson(valeur);
        QCOMPARE(m.has_value(), lu);
        // lire gives zero where depuisJson gives no value, which is why refused rows expect 0
        // centimes; only has_value tells a refusal from a real zero.
        QCOMPARE(Montant::lire(valeur).centimes(), centimes);
        if (lu)
            QCOMPARE(m->texteDecimal(), texte);
    }

    // Ce qui se trompait en double : 0,7 × 3 n'est pas 2,0999… et un acompte de 2,1 n'est pas au-dessus.
    void sommesExactes()
    {
        const Montant p = *Montant::depuisTexte(u"0.7");
        QCOMPARE((p + p + p).texteDecimal(), QStringLiteral("2.1"));
        QVERIFY(p * 3 == *Montant::depuisTexte(u"2.1"));
        QVERIFY(!(*Montant::depuisTexte(u"2.1") > p * 3));
        QCOMPARE((*Montant::depuisTexte(u"333.33") * 3).texteDecimal(), QStringLiteral("999.99"));
        // The constructor counts whole units, not centimes: 1000.00 minus 999.99 leaves 0.01.
        QCOMPARE((Montant(1000) - *Montant::depuisTexte(u"999.99")).texteDecimal(), QStringLiteral("0.01"));
        // Saturé, jamais débordé (l'assainisseur d'UB le verrait).
        QCOMPARE((Montant::depuisCentimes(Montant::maximumCentimes) * 1'000'000).centimes(), Montant::maximumCentimes);
        // The lower bound mirrors the upper one, so taking one more unit away changes nothing.
        QCOMPARE((-Montant::depuisCentimes(Montant::maximumCentimes) - Montant(1)).centimes(),
                 -Montant::maximumCentimes);
    }

    // Corps envoyés : un entier reste un entier JSON, un décimal sa forme la plus courte.
    void ecritureJson_data()
    {
        QTest::addColumn<qint64>("centimes");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("entier") << qint64(5000000) << QByteArray("[50000]");
        QTest::newRow("zéro") << qint64(0) << QByteArray("[0]");
        QTest::newRow("décimal") << qint64(210) << QByteArray("[2.1]");
        QTest::newRow("centimes") << qint64(-7) << QByteArray("[-0.07]");
    }
    void ecritureJson()
    {
        QFETCH(qint64, centimes);
        QFETCH(QByteArray, json);
        const QJsonValue v = Montant::depuisCentimes(centimes).versJson();
        // The value is wrapped in an array because QJsonDocument holds only an array or an object,
        // hence the brackets in the expected bytes.
        QCOMPARE(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact), json);
        QCOMPARE(Montant::lire(v).centimes(), centimes);
    }
};

QTEST_GUILESS_MAIN(TestMontant)
#include "test_montant.moc"
