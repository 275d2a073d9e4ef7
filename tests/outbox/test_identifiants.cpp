// Identifiants : UUID v4, ids locaux, ids d'opération dans l'ordre même si l'horloge recule.
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/transport/connectivite.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace cerulia;

namespace {

// Anchored at both ends, with the version digit 4 and a variant digit among 8, 9, a and b, so any
// other UUID version is rejected.
const QRegularExpression formeUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
// Fifteen digits of milliseconds, then a six-digit counter. The fixed width is what makes text
// order the same as numeric order.
const QRegularExpression formeId(QStringLiteral("^[0-9]{15}-[0-9]{6}$"));

QDateTime t(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

// The generator is tested first on its own, with clocks supplied by lambdas, then through an
// Outbox, where the ids already stored must guide the new ones. The common rule is that an id is
// greater than those issued before it, whatever the clock does.
class TestIdentifiants : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uuidEtIdLocal()
    {
        QSet<QString> vus;
        for (int i = 0; i < 200; ++i) {
            const QString u = nouvelUuid();
            QVERIFY2(formeUuid.match(u).hasMatch(), qPrintable(u));
            vus.insert(u);
        }
        // A set drops duplicates, so 200 entries mean 200 different UUIDs.
        QCOMPARE(vus.size(), 200);
        const QString local = nouvelIdLocal();
        QVERIFY(local.startsWith(QStringLiteral("off-")));
        QVERIFY(formeUuid.match(local.mid(4)).hasMatch());
    }

    void reconnaissanceDesIdsLocaux_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("seul") << "off-0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d" << true;
        QTest::newRow("dans un chemin") << "/pharmacies/me/clients/off-0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d/x" << true;
        // The third group starts with 6 and the fourth with 0, which is not version 4: recognition
        // looks at the prefix and the group lengths, not at the version.
        QTest::newRow("dans du JSON") << R"({"clientId":"off-0a1b2c3d-4e5f-6a7b-0c9d-0e1f2a3b4c5d"})" << true;
        QTest::newRow("majuscules") << "off-0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D" << false;
        // The last group has 11 digits instead of 12.
        QTest::newRow("groupe trop court") << "off-0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5" << false;
        QTest::newRow("sans préfixe") << "0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d" << false;
        QTest::newRow("vide") << "" << false;
    }
    void reconnaissanceDesIdsLocaux()
    {
        QFETCH(QString, texte);
        QFETCH(bool, attendu);
        QCOMPARE(contientIdLocal(texte), attendu);
    }

    void memeMilliseconde()
    {
        // With a clock that never moves, only the counter can separate the ids.
        GenerateurIdsOperation ids([] { return t(1700000000123); });
        const QString a = ids.nouvelIdOperation();
        const QString b = ids.nouvelIdOperation();
        const QString c = ids.nouvelIdOperation();
        QCOMPARE(a, QStringLiteral("001700000000123-000000"));
        QCOMPARE(b, QStringLiteral("001700000000123-000001"));
        QVERIFY(a < b && b < c);
    }

    void horlogeQuiRecule()
    {
        qint64 maintenant = 1700000000000;
        GenerateurIdsOperation ids([&] { return t(maintenant); });
        const QString a = ids.nouvelIdOperation();
        // From here b and c must build on the last instant used, since the clock's own time would
        // sort before a.
        maintenant -= 3600 * 1000; // l'horloge recule d'une heure
        const QString b = ids.nouvelIdOperation();
        const QString c = ids.nouvelIdOperation();
        QVERIFY2(a < b && b < c, qPrintable(a + QLatin1Char(' ') + b + QLatin1Char(' ') + c));
        QVERIFY(formeId.match(b).hasMatch() && formeId.match(c).hasMatch());
        maintenant += 7200 * 1000; // puis repart en avant : l'horloge reprend la main
        // One hour back and two forward is one hour ahead of the start: 1700000000000 + 3600000 =
        // 1700003600000, later than the last instant used.
        QVERIFY(ids.nouvelIdOperation().startsWith(QStringLiteral("001700003600000-")));
    }

    void compteurAuMaximum()
    {
        GenerateurIdsOperation ids([] { return t(5); });
        // The counter is full at 999999, so the next id borrows the following millisecond, 6,
        // although the clock still says 5.
        ids.amorcer(QStringLiteral("000000000000005-999999"));
        QCOMPARE(ids.nouvelIdOperation(), QStringLiteral("000000000000006-000000"));
        ids.amorcer(QStringLiteral("pas-un-id")); // ignoré
        // The clock is still behind, so millisecond 6 is kept and the counter goes from 0 to 1.
        // The unreadable id has not reset anything.
        QCOMPARE(ids.nouvelIdOperation(), QStringLiteral("000000000000006-000001"));
    }

    // Au redémarrage, le plus grand id stocké (file ou refus) borne les ids neufs, même
    // si l'horloge du poste a été reculée entre-temps.
    void redemarrageApresRecul()
    {
        // The database outlives the first Outbox, which stands for a restart: only what is stored
        // can inform the second one.
        auto base = BaseLocale::enMemoire();
        ParametresMemoire parametres;
        Proprietaire proprietaire(parametres);
        Connectivite connectivite;
        qint64 maintenant = 1700000000000;
        // Captures the variable by reference, so both outboxes see the clock go back.
        const Horloge horloge = [&] { return t(maintenant); };
        QString dernier;
        {
            Outbox outbox(*base, proprietaire, connectivite, horloge);
            Operation op;
            op.methode = QStringLiteral("POST");
            op.chemin = QStringLiteral("/officine/ventes");
            outbox.mettreEnFile(op);
            // The second id is the greater. Refusing that operation leaves the smaller id in the
            // queue, so looking at the queue alone would give too low a bound.
            dernier = outbox.mettreEnFile(op).id;
            const Operation stockee = Operation::depuisJson(*base->get(Magasin::Outbox, dernier));
            outbox.refuserOperation(stockee, 422, QStringLiteral("x"));
        }
        QVERIFY(base->get(Magasin::Echecs, dernier).has_value()); // le plus grand est dans les refus
        maintenant -= 86400 * 1000;
        Outbox apres(*base, proprietaire, connectivite, horloge);
        const QString neuf = apres.nouvelIdOperation();
        // A whole day separates the clock from the stored id, so the new id can be greater only if
        // it starts from the stored one.
        QVERIFY2(neuf > dernier, qPrintable(neuf + QLatin1String(" <= ") + dernier));
        QCOMPARE(neuf.size(), 22);
    }
};

QTEST_GUILESS_MAIN(TestIdentifiants)
#include "test_identifiants.moc"
