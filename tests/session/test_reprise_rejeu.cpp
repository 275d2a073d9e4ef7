// Reprise du rejeu après une panne passagère du serveur : une courte indisponibilité
// (503 pendant quelques secondes) ne doit pas épuiser les cinq tentatives d'une vente en
// file, et une écriture faite pendant ce temps ne double pas la file.
#include "monde_session.h"

#include "core/outbox/outbox.h"

#include <QJsonObject>

using namespace cerulia;
using namespace cerulia::tests;
using namespace std::chrono_literals;

namespace {

const QString cheminVentes = QStringLiteral("/api/officine/ventes");
const QString cheminClients = QStringLiteral("/api/pharmacies/me/clients");

Operation venteEnFile(MondeSession &monde)
{
    Operation op;
    op.cle = QStringLiteral("cle-vente");
    op.methode = QStringLiteral("POST");
    op.chemin = QStringLiteral("/officine/ventes");
    op.corps = QJsonObject{{QStringLiteral("modePaiement"), QStringLiteral("ESPECES")},
                           {QStringLiteral("montantPaye"), 1500}};
    return monde.outbox().mettreEnFile(op);
}

// Tentatives de l'opération encore en file ; -1 quand elle n'y est plus.
int tentatives(MondeSession &monde, const Operation &op)
{
    const auto lu = monde.base->get(Magasin::Outbox, op.id);
    return lu ? Operation::depuisJson(*lu).tentatives : -1;
}

// Session ouverte, réseau absent au démarrage, une vente en file que le serveur refuse
// pour l'instant par 503 ; puis le réseau revient et la synchronisation bute sur la vente.
Operation venteEnPanne(MondeSession &monde, bool avecClientAvant = false)
{
    monde.info.definir(false);
    monde.santeMuette = true;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    monde.serveur.programmerToujours("POST", cheminVentes, ReponseScriptee::vide(503));
    if (avecClientAvant)
        monde.enFile(QStringLiteral("Awa"));
    const Operation vente = venteEnFile(monde);
    monde.santeMuette = false;
    monde.info.annoncer(true);
    return vente;
}

} // namespace

class TestRepriseRejeu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lectureAvanceNUsePasLesTentatives();
    void synchroniserNAttendPas();
    void ecritureDerriereLaFile_data();
    void ecritureDerriereLaFile();
};

// Un client accepté puis la vente en 503 : la synchronisation a envoyé quelque chose,
// donc les treize pages sont relues, chacune passant par la politique. Elles ne
// relancent pas le rejeu : une seule tentative comptée. Le délai écoulé, la lecture
// suivante retente, et compte une deuxième tentative.
void TestRepriseRejeu::lectureAvanceNUsePasLesTentatives()
{
    MondeSession monde;
    const Operation vente = venteEnPanne(monde, true);
    monde.attendrePrechargement(1);
    QTRY_VERIFY(!monde.synchro().syncing());

    QCOMPARE(monde.serveur.nombre("POST", cheminClients), 1);
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 1);
    QCOMPARE(tentatives(monde, vente), 1);
    QVERIFY(monde.synchro().echecs().isEmpty());
    QCOMPARE(monde.synchro().pending(), 1);
    QVERIFY(monde.synchro().online());

    // Encore dans le délai : la page est lue sans rejeu.
    monde.temps.avancer(29999ms);
    QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().clients()));
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 1);

    // Délai écoulé : la lecture suivante rejoue d'abord, la vente compte sa deuxième panne.
    monde.temps.avancer(1ms);
    QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().clients()));
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 2);
    QCOMPARE(tentatives(monde, vente), 2);

    // Le serveur est revenu : après le délai, la vente part enfin, une fois.
    monde.serveur.programmerToujours("POST", cheminVentes, ReponseScriptee::json(201, R"({"id":"v-1"})"));
    monde.temps.avancer(30s);
    QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().clients()));
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 3);
    QCOMPARE(tentatives(monde, vente), -1);
    QVERIFY(monde.outbox().operationsRefusees().isEmpty());
    const auto envois = monde.serveur.requetes("POST", cheminVentes);
    for (const auto &envoi : envois)
        QCOMPARE(envoi.entete("Idempotency-Key"), QByteArray("cle-vente"));
}

// « Synchroniser maintenant » n'attend pas la fin du délai : la passe part et compte.
void TestRepriseRejeu::synchroniserNAttendPas()
{
    MondeSession monde;
    const Operation vente = venteEnPanne(monde);
    QTRY_COMPARE(monde.serveur.nombre("POST", cheminVentes), 1);
    QTRY_VERIFY(!monde.synchro().syncing());
    QCOMPARE(tentatives(monde, vente), 1);

    QCOMPARE(attendre(monde.synchro().synchroniser()), 0);
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 2);
    QCOMPARE(tentatives(monde, vente), 2);

    monde.serveur.programmerToujours("POST", cheminVentes, ReponseScriptee::json(201, R"({"id":"v-1"})"));
    QCOMPARE(attendre(monde.synchro().synchroniser()), 1);
    QCOMPARE(monde.synchro().pending(), 0);
}

// Une écriture pendant le délai : avec un applicateur, elle passe hors ligne derrière la
// vente en attente (rien n'est envoyé avant elle) ; sans applicateur (commandes en
// ligne, hors de la file), elle part directement comme avant.
void TestRepriseRejeu::ecritureDerriereLaFile_data()
{
    QTest::addColumn<bool>("applicateur");
    QTest::newRow("client créé : en file derrière la vente") << true;
    QTest::newRow("commande : envoyée, aucune file possible") << false;
}
void TestRepriseRejeu::ecritureDerriereLaFile()
{
    QFETCH(bool, applicateur);
    MondeSession monde;
    const Operation vente = venteEnPanne(monde);
    QTRY_COMPARE(monde.serveur.nombre("POST", cheminVentes), 1);
    QTRY_VERIFY(!monde.synchro().syncing());
    monde.serveur.effacerRequetes();

    if (!applicateur) {
        QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().confirmerCommande(QStringLiteral("o1"))));
        QCOMPARE(monde.cheminsHorsSondage().size(), 1);
        QCOMPARE(monde.cheminsHorsSondage().constFirst(), QStringLiteral("POST /api/routage/commandes/o1/confirmer"));
        QCOMPARE(monde.synchro().pending(), 1);
        return;
    }

    const Client client = attendre(monde.api().creerClient(QJsonObject{{QStringLiteral("nom"), QStringLiteral("Awa")}}));
    QVERIFY(client.id.startsWith(QLatin1String("off-")));
    MondeSession::laisserTourner();
    QCOMPARE(monde.cheminsHorsSondage(), QStringList());
    const QList<Operation> file = monde.outbox().operationsEnAttente();
    QCOMPARE(file.size(), 2);
    QCOMPARE(file[0].id, vente.id);
    QCOMPARE(file[1].chemin, QStringLiteral("/pharmacies/me/clients"));
    QCOMPARE(file[1].localId, std::optional<QString>(client.id));

    // Le serveur revenu, la file part dans l'ordre : la vente, puis le client.
    monde.serveur.programmerToujours("POST", cheminVentes, ReponseScriptee::json(201, R"({"id":"v-1"})"));
    QCOMPARE(attendre(monde.synchro().synchroniser()), 2);
    const QStringList envois = monde.cheminsHorsSondage();
    QVERIFY(envois.size() >= 2);
    QCOMPARE(envois[0], QStringLiteral("POST ") + cheminVentes);
    QCOMPARE(envois[1], QStringLiteral("POST ") + cheminClients);
    QCOMPARE(monde.serveur.requetes("POST", cheminClients).constFirst().entete("Idempotency-Key"),
             file[1].cle.toUtf8());
    QCOMPARE(monde.synchro().pending(), 0);
}

QTEST_GUILESS_MAIN(TestRepriseRejeu)
#include "test_reprise_rejeu.moc"
