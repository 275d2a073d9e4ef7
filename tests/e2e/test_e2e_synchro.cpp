// De bout en bout : connexion, lecture d'avance, serveur arrêté, vente et client faits
// hors ligne, serveur relancé sur la même base ; le contrôleur rejoue seul, et le
// serveur tient exactement une vente, à la date où elle a été faite, pour le client créé.

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/cache_lecture.h"
#include "support/attente.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000042");
const QString motDePasseDemo = QStringLiteral("e2e-synchro-42");

} // namespace

class TestE2eSynchro : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void venteHorsLigneRejoueeAuRetourDuServeur();
};

void TestE2eSynchro::venteHorsLigneRejoueeAuRetourDuServeur()
{
    MondeDemo demo(telephoneDemo, motDePasseDemo);
    QVERIFY2(demo.lancer(), demo.raison());
    // Le poste vit deux heures en retard sur le serveur : une vente datée à son arrivée
    // au lieu de son « effectueLe » se verrait.
    PosteDemo poste(demo.fichier(QStringLiteral("cerulia-local.sqlite")),
                    QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
    TempsFactice &temps = poste.temps;

    // Connexion, puis la lecture d'avance immédiate remplit le cache.
    QVERIFY2(demo.connecter(poste), demo.raison());
    auto &coeur = poste.coeur;
    Api &api = coeur->api();
    OfflineProvider &synchro = coeur->synchro();
    QTRY_VERIFY_WITH_TIMEOUT(coeur->cache().lire(QStringLiteral("/officine/stock/mouvements")).has_value(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(coeur->cache().lire(QStringLiteral("/commandes")).has_value(), 30000);
    // Plus rien en route : une réponse de la lecture d'avance arrivée après la coupure
    // remettrait le poste en ligne.
    QVERIFY(coeurAuRepos(*coeur, 30000));

    // Le serveur s'arrête.
    demo.serveur.arreter();

    // Un client, puis une vente pour lui, faits hors ligne.
    const Client client = attendre(api.creerClient(QJsonObject{{"nom", "Mariama Soumah"},
                                                               {"telephone", "+224621111111"}}));
    QVERIFY(synchro.offline());
    QVERIFY2(client.id.startsWith(QLatin1String("off-")), qPrintable(client.id));
    const QList<Medicament> catalogue = attendre(api.catalogue());
    const auto produit = std::find_if(catalogue.begin(), catalogue.end(), [](const Medicament &m) {
        return m.stock > 0 && m.statut == QLatin1String("ACTIF") && !m.necessiteOrdonnance;
    });
    QVERIFY(produit != catalogue.end());
    const Vente venteLocale = attendre(api.creerVente(QJsonObject{
        {"lignes", QJsonArray{QJsonObject{{"medicamentId", produit->id}, {"quantite", 1}}}},
        {"modePaiement", "ESPECES"},
        {"clientId", client.id}}));
    QVERIFY(venteLocale.id.startsWith(QLatin1String("off-")));
    QTRY_COMPARE(synchro.pending(), 2);
    const QList<Operation> file = coeur->outbox().operationsEnAttente();
    const QString effectueLe = file.value(1).corps.value_or(QJsonValue()).toObject().value("effectueLe").toString();
    QVERIFY(!effectueLe.isEmpty());

    // Quarante secondes plus tard, le serveur revient sur la même base ; au sondage suivant le
    // contrôleur rejoue la file de lui-même.
    temps.avancer(std::chrono::seconds(40));
    QVERIFY2(demo.lancer(), demo.raison());
    QVERIFY(synchro.offline());
    temps.avancer(periodeSondage);
    QTRY_VERIFY_WITH_TIMEOUT(synchro.online(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(synchro.pending(), 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!synchro.syncing(), 30000);
    QVERIFY(synchro.echecs().isEmpty());
    QVERIFY(synchro.lastSync());

    // Le serveur : le client a son id, et exactement une vente porte cet id, datée du
    // moment où elle a été faite.
    const QString idServeur = coeur->outbox().lireRemap().value(client.id);
    QVERIFY(!idServeur.isEmpty());
    QVERIFY(!idServeur.startsWith(QLatin1String("off-")));
    const QList<Vente> ventes = attendre(api.ventes());
    QList<Vente> duClient;
    for (const Vente &v : ventes)
        if (v.client && v.client->id == idServeur)
            duClient << v;
    QCOMPARE(duClient.size(), 1);
    QCOMPARE(QDateTime::fromString(duClient[0].createdAt, Qt::ISODateWithMs),
             QDateTime::fromString(effectueLe, Qt::ISODateWithMs));
    QVERIFY(!duClient[0].id.startsWith(QLatin1String("off-")));
    const ClientDetail detail = attendre(api.clientDetail(idServeur));
    QCOMPARE(detail.ventes.size(), 1);
    QCOMPARE(detail.ventes[0].id, duClient[0].id);

    coeur.reset();
}

QTEST_GUILESS_MAIN(TestE2eSynchro)

#include "test_e2e_synchro.moc"
