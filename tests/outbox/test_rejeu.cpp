// Rejeu de la file face au faux serveur : table des pannes, ordre, table des ids,
// tentatives sur plusieurs passes, passe unique partagée.
#include "core/transport/erreurs.h"
#include "monde_rejeu.h"
#include "support/attente.h"

#include <QJsonArray>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Replays a queue of offline operations against a scripted HTTP server and checks what becomes of
// each one. A test first scripts the server's answers, then queues operations through the
// MondeRejeu fixture, and then awaits a replay pass. The outcome is read from several sides: the
// tally the pass returns, the requests the server recorded, and what is left in the store, the
// refusal list and the id map. Time-dependent tests move m->moment by hand instead of sleeping.
// Answers must be scripted before the pass that needs them, because requests go out as soon as it
// runs.
const QString localClient = QStringLiteral("off-0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d");

} // namespace

// The fixture is rebuilt around each test function and each data row, so no queue, id mapping,
// refusal or request count carries over. Tests can therefore compare absolute numbers.
class TestRejeu : public QObject
{
    Q_OBJECT
    std::unique_ptr<MondeRejeu> m;

private Q_SLOTS:
    // When a QVERIFY fails here, QtTest skips the test function, so test bodies can use m without
    // checking it.
    void init()
    {
        m = std::make_unique<MondeRejeu>();
        QVERIFY(m->demarrer());
        // L'opération qui suit l'opération éprouvée est toujours acceptée.
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/caisse/ouvrir"), ReponseScriptee::json(201, "{}"));
    }
    // Runs even after a failed comparison has returned early from the test, so the old world is
    // gone before the next one is built.
    void cleanup() { m.reset(); }

    // Each row describes one operation: its path, its earlier attempts, the server's answer and
    // the expected outcome. The rows pin down the limit on passing failures: a 500 with 3 earlier
    // attempts becomes attempt 4 and stays queued, while with 4 earlier attempts it is refused. A
    // 422 is refused at the first try.
    void tableDesPannes_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<int>("tentativesAvant");
        QTest::addColumn<int>("status"); // -1 : fermeture sans réponse
        QTest::addColumn<QByteArray>("corps");
        // Issue pour l'opération : « envoyee », « inchangee », « tentative » ou « refusee ».
        QTest::addColumn<QString>("issue");
        // Compared only when the operation stays in the queue; in the rows marked sent or refused
        // the 0 is a filler.
        QTest::addColumn<int>("tentativesApres");
        // This and the message are compared only for refused rows. A status of 0 means the refusal
        // was decided without any server answer.
        QTest::addColumn<int>("statutRefus");
        QTest::addColumn<QString>("messageRefus");
        QTest::addColumn<bool>("interrompue");
        QTest::addColumn<bool>("reseauApres");
        // Server id expected for the operation's local id. Empty means no mapping, since looking
        // up an absent key also gives an empty string.
        QTest::addColumn<QString>("remap");

        const QString ventes = QStringLiteral("/officine/ventes");
        // Without an answer the pass stops and the network is marked down, but the attempt is not
        // counted: 0 stays 0.
        QTest::newRow("sans réponse") << ventes << 0 << -1 << QByteArray() << "inchangee" << 0 << 0 << "" << true << false << "";
        QTest::newRow("2xx avec id texte") << ventes << 2 << 201 << QByteArray(R"({"id":"v-42"})") << "envoyee" << 0 << 0 << ""
                                           << false << true << "v-42";
        // A numeric id still counts as a success, yet nothing is recorded in the id map; compare
        // the text id in the row above.
        QTest::newRow("2xx avec id nombre") << ventes << 0 << 200 << QByteArray(R"({"id":42})") << "envoyee" << 0 << 0 << ""
                                            << false << true << "";
        QTest::newRow("204") << ventes << 0 << 204 << QByteArray() << "envoyee" << 0 << 0 << "" << false << true << "";
        // An authentication failure stops the pass without using up an attempt: the count stays at
        // 1, and the network still counts as up because the server did answer.
        QTest::newRow("401 malgré le renouvellement") << ventes << 1 << 401 << QByteArray(R"({"message":"Non autorisé"})")
                                                      << "inchangee" << 1 << 0 << "" << true << true << "";
        QTest::newRow("408, première panne") << ventes << 0 << 408 << QByteArray() << "tentative" << 1 << 0 << "" << true << true << "";
        QTest::newRow("429, quatrième panne") << ventes << 3 << 429 << QByteArray() << "tentative" << 4 << 0 << "" << true << true << "";
        QTest::newRow("500, quatrième panne") << ventes << 3 << 500 << QByteArray(R"({"message":"x"})") << "tentative" << 4 << 0 << ""
                                              << true << true << "";
        QTest::newRow("500, cinquième, message") << ventes << 4 << 500 << QByteArray(R"({"message":"Base indisponible"})")
                                                 << "refusee" << 0 << 500 << "Base indisponible" << false << true << "";
        QTest::newRow("503, cinquième, sans message") << ventes << 4 << 503 << QByteArray() << "refusee" << 0 << 503
                                                      << "Erreur serveur 503." << false << true << "";
        QTest::newRow("429, cinquième") << ventes << 4 << 429 << QByteArray() << "refusee" << 0 << 429 << "Erreur serveur 429."
                                        << false << true << "";
        QTest::newRow("422 avec message") << ventes << 0 << 422 << QByteArray(R"({"message":"Stock insuffisant"})") << "refusee" << 0
                                          << 422 << "Stock insuffisant" << false << true << "";
        QTest::newRow("404 sans message") << ventes << 2 << 404 << QByteArray() << "refusee" << 0 << 404 << "Refusé (404)." << false
                                          << true << "";
        QTest::newRow("302") << ventes << 0 << 302 << QByteArray() << "refusee" << 0 << 302 << "Refusé (302)." << false << true << "";
        // The path carries a local id for which no mapping exists, so the operation must be
        // refused before sending. The scripted 200 would make it succeed if it were sent by
        // mistake.
        QTest::newRow("dépend d'une création refusée")
            << QStringLiteral("/officine/ventes/%1/reglement").arg(localClient) << 0 << 200 << QByteArray() << "refusee" << 0 << 0
            << "Dépend d'une opération précédente qui a été refusée par le serveur." << false << true << "";
    }
    // Runs one pass over two operations: the one under test, then a second one the server accepts.
    // Whether the second is sent shows if the pass went on or stopped.
    void tableDesPannes()
    {
        QFETCH(QString, chemin);
        QFETCH(int, tentativesAvant);
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(QString, issue);
        QFETCH(int, tentativesApres);
        QFETCH(int, statutRefus);
        QFETCH(QString, messageRefus);
        QFETCH(bool, interrompue);
        QFETCH(bool, reseauApres);
        QFETCH(QString, remap);

        const QString localVente = nouvelIdLocal();
        // The negative status is tested first because that row also has an empty body and would
        // otherwise become an empty HTTP answer with status -1.
        ReponseScriptee r = status < 0 ? ReponseScriptee::fermeture()
                          : corps.isEmpty() ? ReponseScriptee::vide(status)
                                            : ReponseScriptee::json(status, corps);
        // Gives the redirect a real target, so a sender that followed it would end up elsewhere
        // instead of reporting the 302 the row expects.
        if (status == 302)
            r.entetes.append(qMakePair(QByteArray("Location"), QByteArray("/ailleurs")));
        // The answer is permanent because one operation can cause several requests, for instance
        // when a 401 is tried again after the renewal. A one-shot answer would leave the second
        // request unscripted.
        m->serveur.programmerToujours("POST", QStringLiteral("/api") + chemin, r);
        // Renouvellement accepté : un 401 qui survit à la reprise arrête la passe.
        m->serveur.programmerToujours("POST", QStringLiteral("/api/auth/refresh"),
                                      ReponseScriptee::json(200, R"({"accessToken":"a2","refreshToken":"r2"})"));

        Operation op = m->enFile(QStringLiteral("POST"), chemin, json("{'montantPaye':1500}"), localVente);
        // Writes the earlier attempts straight into the stored record, which spares running up to
        // four failing passes first.
        op.tentatives = tentativesAvant;
        m->base->put(Magasin::Outbox, op.versJson());
        const Operation suivante = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/caisse/ouvrir"));

        const BilanRejeu bilan = attendre(m->outbox.rejouerOutbox());
        QCOMPARE(bilan.interrompue, interrompue);
        QCOMPARE(m->connectivite.etat().reseau, reseauApres);
        const bool suivanteEnvoyee = !interrompue;
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/officine/caisse/ouvrir")), suivanteEnvoyee ? 1 : 0);
        // Adds up both operations: a sent row gives 1 + 1 = 2, a refused row 0 + 1 = 1, and an
        // interrupted row 0 + 0 = 0.
        QCOMPARE(bilan.envoyees, (issue == QLatin1String("envoyee") ? 1 : 0) + (suivanteEnvoyee ? 1 : 0));
        QCOMPARE(bilan.echecs, issue == QLatin1String("refusee") ? 1 : 0);
        // The tally must agree with the queue itself, whatever the row: 2 after an interruption, 0
        // otherwise.
        QCOMPARE(bilan.restantes, m->outbox.nombreEnAttente());

        const std::optional<Operation> apres = m->stockee(op.id);
        const QList<Refus> refus = m->outbox.operationsRefusees();
        if (issue == QLatin1String("envoyee")) {
            QVERIFY(!apres);
            QVERIFY(refus.isEmpty());
        } else if (issue == QLatin1String("refusee")) {
            QVERIFY(!apres);
            QCOMPARE(refus.size(), 1);
            QCOMPARE(refus[0].id, op.id);
            QCOMPARE(refus[0].statut, statutRefus);
            QCOMPARE(refus[0].message, messageRefus);
            QCOMPARE(refus[0].operation.chemin, chemin); // telle qu'en file
            // The failure that leads to refusal is not added to the kept copy: an operation
            // refused on its fifth failure still shows 4.
            QCOMPARE(refus[0].operation.tentatives, tentativesAvant);
        } else {
            QVERIFY(apres);
            QCOMPARE(apres->tentatives, tentativesApres);
            // The key must survive a failed attempt, because it is what lets the server recognise
            // the same operation when it comes again.
            QCOMPARE(apres->cle, op.cle);
            QVERIFY(refus.isEmpty());
            // An interrupted pass must leave the operations behind the failing one in the queue.
            QCOMPARE(m->stockee(suivante.id).has_value(), true);
        }
        if (chemin.contains(QLatin1String("off-")))
            QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api") + chemin), 0); // rien n'est parti
        // Also checked for rows that were not sent: a refusal or an interruption must not leave a
        // mapping behind.
        QCOMPARE(m->outbox.lireRemap().value(localVente), remap);
    }

    // Checks the headers of a replayed request, then that an operation queued without a body is
    // sent without one.
    void entetesDuRejeu()
    {
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{}"));
        const Operation op = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), json("{'montantPaye':1500}"));
        Operation patch;
        patch.cle = nouvelUuid();
        patch.methode = QStringLiteral("PATCH");
        patch.chemin = QStringLiteral("/pharmacies/me");
        m->serveur.programmerToujours("PATCH", QStringLiteral("/api/pharmacies/me"), ReponseScriptee::json(200, "{}"));
        m->outbox.mettreEnFile(patch); // sans corps
        attendre(m->outbox.rejouerOutbox());
        const RequeteRecue &vente = m->serveur.requetes().at(0);
        QCOMPARE(vente.entete("idempotency-key"), op.cle.toUtf8());
        QCOMPARE(vente.entete("x-hors-ligne"), QByteArray("1"));
        QCOMPARE(vente.entete("authorization"), QByteArray("Bearer a1"));
        // Compared as parsed JSON, so key order and spacing in the sent bytes do not matter.
        QCOMPARE(corpsRecu(vente), json("{'montantPaye':1500}").toObject());
        const RequeteRecue &profil = m->serveur.requetes().at(1);
        QCOMPARE(profil.methode, QByteArray("PATCH"));
        // A missing body must go out as zero bytes, not as an empty object or null.
        QVERIFY(profil.corps.isEmpty());
        QCOMPARE(profil.entete("idempotency-key"), patch.cle.toUtf8());
    }

    // The operations are queued back to back, so their creation times may be equal and cannot be
    // relied on to order them. The number in each query string, 0 to 4, identifies the request on
    // arrival.
    void ordreDansLaMemeMilliseconde()
    {
        m->serveur.definirGestionnaire([](const RequeteRecue &) { return ReponseScriptee::json(201, "{}"); });
        QStringList attendus;
        for (int i = 0; i < 5; ++i) {
            const QString chemin = QStringLiteral("/officine/ventes?n=%1").arg(i);
            m->enFile(QStringLiteral("POST"), chemin);
            attendus << QStringLiteral("/api") + chemin;
        }
        const BilanRejeu bilan = attendre(m->outbox.rejouerOutbox());
        QCOMPARE(bilan.envoyees, 5);
        QCOMPARE(bilan.restantes, 0);
        QStringList recus;
        for (const RequeteRecue &r : m->serveur.requetes())
            recus << r.chemin;
        // Comparing the whole list catches a lost or repeated request as well as a wrong order.
        QCOMPARE(recus, attendus);
    }

    // A sale refers to a client created offline earlier in the same queue. Once the creation
    // succeeds, the local id inside the sale's body must be replaced by the server's id before the
    // sale is sent.
    void clientPuisVente()
    {
        m->serveur.programmer("POST", QStringLiteral("/api/pharmacies/me/clients"),
                              ReponseScriptee::json(201, R"({"id":"c-serveur","nom":"Awa"})"));
        m->serveur.programmer("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, R"({"id":"v-1"})"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/pharmacies/me/clients"), json("{'nom':'Awa'}"), localClient);
        const Operation vente = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                          QJsonObject{{QStringLiteral("clientId"), localClient},
                                                      {QStringLiteral("modePaiement"), QStringLiteral("CREDIT")}});
        const BilanRejeu bilan = attendre(m->outbox.rejouerOutbox());
        QCOMPARE(bilan.envoyees, 2);
        const auto ventes = m->serveur.requetes("POST", QStringLiteral("/api/officine/ventes"));
        QCOMPARE(ventes.size(), 1);
        QCOMPARE(corpsRecu(ventes[0]).value(QStringLiteral("clientId")).toString(), QStringLiteral("c-serveur"));
        // Rewriting the body must not change the key the sale was queued with.
        QCOMPARE(ventes[0].entete("idempotency-key"), vente.cle.toUtf8());
        QCOMPARE(m->outbox.lireRemap().value(localClient), QStringLiteral("c-serveur"));
    }

    // When the creation of a client is refused, the sale that names it cannot be sent either. Both
    // count as failures, in queue order, although the server saw a single request.
    void clientRefusePuisVente()
    {
        m->serveur.programmer("POST", QStringLiteral("/api/pharmacies/me/clients"),
                              ReponseScriptee::json(422, R"({"message":"Téléphone invalide"})"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/pharmacies/me/clients"), json("{'nom':'Awa'}"), localClient);
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), QJsonObject{{QStringLiteral("clientId"), localClient}});
        const BilanRejeu bilan = attendre(m->outbox.rejouerOutbox());
        QCOMPARE(bilan.echecs, 2);
        // A refusal is final for its operation and does not stop the pass; the queue moves on to
        // the next one.
        QVERIFY(!bilan.interrompue);
        const QList<Refus> refus = m->outbox.operationsRefusees();
        QCOMPARE(refus.size(), 2);
        QCOMPARE(refus[0].message, QStringLiteral("Téléphone invalide"));
        QCOMPARE(refus[0].statut, 422);
        QCOMPARE(refus[1].message, QStringLiteral("Dépend d'une opération précédente qui a été refusée par le serveur."));
        QCOMPARE(refus[1].statut, 0);
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/officine/ventes")), 0);
    }

    // Follows one operation through five real passes, where the table above sets the attempt count
    // by hand. The clock is not moved between passes, since rejouerOutbox does not wait after a
    // passing failure.
    void cinq503SurCinqPasses()
    {
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::vide(503));
        const Operation op = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/caisse/ouvrir"));
        // Each of the first four passes stops at the 503, so the count equals the pass number and
        // the second operation stays blocked behind it.
        for (int passe = 1; passe <= 4; ++passe) {
            const BilanRejeu bilan = attendre(m->outbox.rejouerOutbox());
            QVERIFY(bilan.interrompue);
            QCOMPARE(bilan.restantes, 2);
            QCOMPARE(m->stockee(op.id)->tentatives, passe);
            QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/officine/caisse/ouvrir")), 0);
        }
        // The fifth failure turns into a refusal, which frees the queue: one failure, one
        // operation sent, nothing left.
        const BilanRejeu cinquieme = attendre(m->outbox.rejouerOutbox());
        QVERIFY(!cinquieme.interrompue);
        QCOMPARE(cinquieme.echecs, 1);
        QCOMPARE(cinquieme.envoyees, 1);
        QCOMPARE(cinquieme.restantes, 0);
        QCOMPARE(m->outbox.operationsRefusees().at(0).message, QStringLiteral("Erreur serveur 503."));
        // Five requests for five passes: a 503 is not sent again within the same pass.
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/officine/ventes")), 5);
        // Les pannes passagères n'ont pas coupé le réseau.
        QVERIFY(!m->connectivite.horsLigne());
    }

    // The server may give its message as an array; the parts are joined with a space into a single
    // text. A 409 is refused at once, like the 422.
    void conflitAvecDeuxMessages()
    {
        m->serveur.programmer("POST", QStringLiteral("/api/officine/ventes"),
                              ReponseScriptee::json(409, R"({"message":["Vente déjà enregistrée.","Clé réutilisée."]})"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        attendre(m->outbox.rejouerOutbox());
        const QList<Refus> refus = m->outbox.operationsRefusees();
        QCOMPARE(refus.size(), 1);
        QCOMPARE(refus[0].statut, 409);
        QCOMPARE(refus[0].message, QStringLiteral("Vente déjà enregistrée. Clé réutilisée."));
    }

    // Retrying a refused operation puts it back behind those queued since, with its original key.
    void reessaiEnFinDeFileAvecLaMemeCle()
    {
        m->serveur.programmer("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(422, R"({"message":"Non."})"));
        const Operation a = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        attendre(m->outbox.rejouerOutbox());
        // Queued before the retry, so that it must come out first in the second pass.
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/caisse/ouvrir"));
        m->outbox.reessayerRefus(a.id);
        m->serveur.programmer("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{}"));
        // Forgets the request of the first pass, so the indexes below refer to the second pass
        // alone.
        m->serveur.effacerRequetes();
        QCOMPARE(attendre(m->outbox.rejouerOutbox()).envoyees, 2);
        const auto &req = m->serveur.requetes();
        QCOMPARE(req.size(), 2);
        QCOMPARE(req[0].chemin, QStringLiteral("/api/officine/caisse/ouvrir"));
        QCOMPARE(req[1].chemin, QStringLiteral("/api/officine/ventes"));
        QCOMPARE(req[1].entete("idempotency-key"), a.cle.toUtf8());
    }

    // Callers that arrive during a pass must join it instead of starting another, which would send
    // the same operations twice.
    void appelantsSimultanesPartagentLaPasse()
    {
        ReponseScriptee lente = ReponseScriptee::json(201, "{}");
        // Keeps each request open long enough for the other callers to arrive while the pass is
        // still running.
        lente.delaiMs = 200;
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), lente);
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        std::optional<BilanRejeu> b1, b2, b3;
        // The result is written through a reference, so b1 and b2 must outlive the tasks.
        auto lancer = [&](std::optional<BilanRejeu> &sortie) -> QCoro::Task<void> {
            sortie = co_await m->outbox.rejouerOutbox();
        };
        auto t1 = lancer(b1);
        // Checked without returning to the event loop: the task runs up to its first suspension
        // inside the call, so the pass is already marked as running.
        QVERIFY(m->outbox.rejeuEnCours());
        auto t2 = lancer(b2);
        // Mise en file pendant la passe : elle attend la passe suivante.
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/caisse/ouvrir"));
        auto t3 = [&]() -> QCoro::Task<void> { co_await m->outbox.rejouerSiEnLigne(); }();
        attendre(std::move(t1));
        attendre(std::move(t2));
        attendre(std::move(t3));
        QVERIFY(!m->outbox.rejeuEnCours());
        QCOMPARE(b1->envoyees, 2);
        // The second caller gets the same tally as the first, not an empty one: it shares the
        // result of the pass it joined.
        QCOMPARE(b2->envoyees, 2);
        // The operation queued halfway through is the one left over.
        QCOMPARE(b1->restantes, 1);
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/officine/ventes")), 2);
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/officine/caisse/ouvrir")), 0);
        // Le marqueur est effacé : une nouvelle passe part.
        QCOMPARE(attendre(m->outbox.rejouerOutbox()).envoyees, 1);
    }

    // The automatic replay does nothing while the forced mode is on or the network is down. Each
    // condition is tried alone, then both are lifted and the queue empties.
    void rejouerSiEnLigne()
    {
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{}"));
        attendre(m->outbox.rejouerSiEnLigne()); // rien en file
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        m->connectivite.setForce(true);
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->serveur.requetes().size(), 0);
        // Lifted before the network is cut, so the next check depends on the network state alone.
        m->connectivite.setForce(false);
        m->connectivite.setReseau(false);
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->serveur.requetes().size(), 0);
        m->connectivite.setReseau(true);
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->outbox.nombreEnAttente(), 0);
    }

    // Après une panne passagère, le rejeu qui précède une lecture attend 10 s (à la
    // milliseconde près) ; celui qui précède une écriture et rejouerOutbox jamais. Une
    // horloge remise en arrière ne bloque pas le rejeu, et une passe menée à son terme
    // lève le délai.
    void delaiDeRepriseApresPannePassagere()
    {
        const QString ventes = QStringLiteral("/api/officine/ventes");
        m->serveur.programmerToujours("POST", ventes, ReponseScriptee::vide(503));
        const Operation op = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        attendre(m->outbox.rejouerOutbox());
        // The 503 has just started the delay that the steps below measure.
        QVERIFY(m->outbox.repriseDifferee());

        const QDateTime panne = m->moment;
        // One millisecond short of the 10 seconds: the request count and the attempts must both
        // stay at 1.
        m->moment = panne.addMSecs(9999);
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->serveur.nombre("POST", ventes), 1);
        QCOMPARE(m->stockee(op.id)->tentatives, 1);

        attendre(m->outbox.rejouerSiEnLigne(true)); // avant une écriture : part tout de suite
        QCOMPARE(m->serveur.nombre("POST", ventes), 2);
        QCOMPARE(m->stockee(op.id)->tentatives, 2);

        attendre(m->outbox.rejouerOutbox()); // demande explicite : part tout de suite
        QCOMPARE(m->serveur.nombre("POST", ventes), 3);
        QCOMPARE(m->stockee(op.id)->tentatives, 3);

        // The clock has stood still since the step at 9999 ms, so this lands exactly 10 seconds
        // after the latest failure. The limit is inclusive: the replay goes out.
        m->moment = m->moment.addMSecs(10000); // le délai repart de la dernière panne
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->serveur.nombre("POST", ventes), 4);
        QCOMPARE(m->stockee(op.id)->tentatives, 4);

        // Replaces the permanent 503. The operation already has 4 attempts, so another 503 would
        // refuse it instead of testing the clock.
        m->serveur.programmerToujours("POST", ventes, ReponseScriptee::json(201, "{}"));
        m->moment = m->moment.addSecs(-3600);
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->serveur.nombre("POST", ventes), 5);
        QVERIFY(!m->outbox.repriseDifferee());
        // Queued with the clock unmoved, so it can only go out because the completed pass lifted
        // the delay.
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        attendre(m->outbox.rejouerSiEnLigne());
        QCOMPARE(m->serveur.nombre("POST", ventes), 6);
        QCOMPARE(m->outbox.nombreEnAttente(), 0);
    }

    // « Retry-After » : les passes automatiques ne renvoient pas l'opération avant, et la
    // file attend derrière elle ; une demande explicite de l'utilisateur part tout de suite.
    void reessayerApres()
    {
        const QString ventes = QStringLiteral("/api/officine/ventes");
        ReponseScriptee attendez = ReponseScriptee::json(429, "{}");
        attendez.entetes = {{"Retry-After", "3600"}};
        // The one-shot 429 is served first; later requests fall through to the permanent 201.
        m->serveur.programmer("POST", ventes, attendez);
        m->serveur.programmerToujours("POST", ventes, ReponseScriptee::json(201, "{}"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        QVERIFY(attendre(m->outbox.rejouerOutbox()).interrompue);

        // One second before the 3600 are over. Unlike the 10-second delay, this one also holds
        // back rejouerOutbox when it is called without an argument.
        m->moment = m->moment.addSecs(3599);
        const BilanRejeu tot = attendre(m->outbox.rejouerOutbox());
        QVERIFY(tot.interrompue);
        QCOMPARE(m->serveur.nombre("POST", ventes), 1);
        QCOMPARE(tot.restantes, 2);

        const BilanRejeu demande = attendre(m->outbox.rejouerOutbox(true));
        QCOMPARE(demande.envoyees, 2);
        QCOMPARE(demande.restantes, 0);
        // One request from the first pass plus two from the explicit one; the early pass sent
        // none.
        QCOMPARE(m->serveur.nombre("POST", ventes), 3);
    }

    // Builds the queue by hand instead of using the fixture, to reach the state where no sender
    // has been set. The replay must throw, and the error must reach the caller through the awaited
    // task.
    void sansEnvoyeur()
    {
        ParametresMemoire p;
        Proprietaire proprietaire(p);
        Connectivite connectivite;
        auto base = BaseLocale::enMemoire();
        // Declared last, so it is destroyed before the objects it was given.
        Outbox outbox(*base, proprietaire, connectivite);
        try {
            attendre(outbox.rejouerOutbox());
            QFAIL("rejeu sans envoyeur");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Outbox : aucun envoyeur configuré."));
        }
        // A pass that fails to start must not stay marked as running, or later callers would wait
        // on a pass that does not exist.
        QVERIFY(!outbox.rejeuEnCours());
    }

    void avisPendantLaPasse()
    {
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{}"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"));
        QList<int> comptes;
        // Subscribed after the operations are queued, so the list holds nothing but notices raised
        // from the pass onwards.
        auto retirer = m->outbox.abonnerOutbox([&] { comptes << m->outbox.nombreEnAttente(); });
        attendre(m->outbox.rejouerOutbox());
        QCOMPARE(comptes, (QList<int>{1, 0, 0})); // chaque envoi, puis la fin de passe
        retirer();
    }
};

// Provides an event loop without a GUI, which the network and coroutine code needs. The moc file
// is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRejeu)
#include "test_rejeu.moc"
