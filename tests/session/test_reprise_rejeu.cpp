// Reprise du rejeu après une panne passagère du serveur : une courte indisponibilité
// (503 pendant quelques secondes) ne doit pas épuiser les cinq tentatives d'une vente en
// file, et une écriture faite pendant ce temps part directement (elle ne disparaît pas
// de sa page), sauf si elle nomme un id local que le serveur n'a pas encore remplacé.
#include "monde_session.h"

#include "core/outbox/outbox.h"

#include <QJsonArray>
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
    monde.temps.avancer(9999ms);
    QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().clients()));
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 1);

    // Délai écoulé : la lecture suivante rejoue d'abord, la vente compte sa deuxième panne.
    monde.temps.avancer(1ms);
    QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().clients()));
    QCOMPARE(monde.serveur.nombre("POST", cheminVentes), 2);
    QCOMPARE(tentatives(monde, vente), 2);

    // Le serveur est revenu : après le délai, la vente part enfin, une fois.
    monde.serveur.programmerToujours("POST", cheminVentes, ReponseScriptee::json(201, R"({"id":"v-1"})"));
    monde.temps.avancer(10s);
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

// Une écriture pendant la panne : la file est d'abord retentée (rien ne passe devant
// elle sans qu'elle ait eu sa chance), puis l'écriture part directement, avec ou sans
// applicateur. Seule celle qui nomme un id local encore inconnu du serveur (la vente
// d'un client créé hors ligne, en file derrière la vente) attend derrière la file.
void TestRepriseRejeu::ecritureDerriereLaFile_data()
{
    QTest::addColumn<QString>("ecriture");
    QTest::newRow("client créé : envoyé directement") << "client";
    QTest::newRow("commande : envoyée directement") << "commande";
    QTest::newRow("vente d'un client encore local : en file derrière") << "vente";
}
void TestRepriseRejeu::ecritureDerriereLaFile()
{
    QFETCH(QString, ecriture);
    MondeSession monde;
    const Operation vente = venteEnPanne(monde);
    QTRY_COMPARE(monde.serveur.nombre("POST", cheminVentes), 1);
    QTRY_VERIFY(!monde.synchro().syncing());
    Operation creation;
    creation.cle = QStringLiteral("cle-client");
    creation.methode = QStringLiteral("POST");
    creation.chemin = QStringLiteral("/pharmacies/me/clients");
    creation.corps = QJsonObject{{QStringLiteral("nom"), QStringLiteral("Awa")}};
    creation.localId = QStringLiteral("off-0b4e7c1a-5d2f-4e8a-9c3b-7f6a5e4d3c2b");
    if (ecriture == u"vente")
        creation = monde.outbox().mettreEnFile(creation);
    monde.serveur.effacerRequetes();

    if (ecriture == u"commande") {
        QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().confirmerCommande(QStringLiteral("o1"))));
        QCOMPARE(monde.cheminsHorsSondage(), QStringList({QStringLiteral("POST ") + cheminVentes,
                                                          QStringLiteral("POST /api/routage/commandes/o1/confirmer")}));
        QCOMPARE(monde.synchro().pending(), 1);
        return;
    }
    if (ecriture == u"client") {
        const Client client = attendre(monde.api().creerClient(QJsonObject{{QStringLiteral("nom"), QStringLiteral("Binta")}}));
        QVERIFY(!client.id.startsWith(QLatin1String("off-")));
        QCOMPARE(monde.cheminsHorsSondage(),
                 QStringList({QStringLiteral("POST ") + cheminVentes, QStringLiteral("POST ") + cheminClients}));
        QVERIFY(!monde.serveur.requetes("POST", cheminClients).constFirst().aEntete("X-Hors-Ligne"));
        QCOMPARE(monde.synchro().pending(), 1);
        QCOMPARE(tentatives(monde, vente), 2);
        return;
    }

    const QJsonObject corps{{QStringLiteral("modePaiement"), QStringLiteral("ESPECES")},
                            {QStringLiteral("clientId"), *creation.localId},
                            {QStringLiteral("lignes"), QJsonArray()}};
    const Vente nouvelle = attendre(monde.api().creerVente(corps));
    QVERIFY(nouvelle.id.startsWith(QLatin1String("off-")));
    QCOMPARE(monde.cheminsHorsSondage(), QStringList({QStringLiteral("POST ") + cheminVentes}));
    const QList<Operation> file = monde.outbox().operationsEnAttente();
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[0].id, vente.id);
    QCOMPARE(file[1].id, creation.id);

    // Le serveur revenu, la file part dans l'ordre, la nouvelle vente avec l'id du client.
    monde.serveur.programmerToujours("POST", cheminVentes, ReponseScriptee::json(201, R"({"id":"v-1"})"));
    QCOMPARE(attendre(monde.synchro().synchroniser()), 3);
    const QStringList envois = monde.cheminsHorsSondage();
    QVERIFY(envois.size() >= 4);
    QCOMPARE(envois.mid(1, 3), QStringList({QStringLiteral("POST ") + cheminVentes, QStringLiteral("POST ") + cheminClients,
                                            QStringLiteral("POST ") + cheminVentes}));
    const QJsonObject envoyee = QJsonDocument::fromJson(monde.serveur.requetes("POST", cheminVentes).constLast().corps).object();
    QVERIFY(envoyee.value(u"clientId").toString().startsWith(QLatin1String("srv-")));
    QCOMPARE(monde.synchro().pending(), 0);
}

QTEST_GUILESS_MAIN(TestRepriseRejeu)
#include "test_reprise_rejeu.moc"
