#include "monde_session.h"

#include "core/api/politique_requetes.h"
#include "core/horodatage.h"
#include "core/transport/erreurs.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJsonArray>
#include <QSignalSpy>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString cheminRapport = pagesPrechargees().constLast();
const QString cheminClients = QStringLiteral("/api/pharmacies/me/clients");

QStringList enGet(const QStringList &chemins)
{
    QStringList liste;
    for (const auto &c : chemins)
        liste << QStringLiteral("GET ") + c;
    return liste;
}

} // namespace

class TestOfflineProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retourDuReseauAvecTroisEnFile();
    void retourDuReseauSansRienEnFile();
    void reseauPerduAnnonce();
    void sondageMalgreLAvis_data();
    void sondageMalgreLAvis();
    void retourDuReseauSansAvis();
    void horsLigneForce();
    void deconnecte();
    void lectureAvanceMinutee();
    void lectureAvanceHorsDuFilEtProgression();
    void migrationAvantLesCompteurs();
    void syncingRetombeApresEchec();
    void destructionPendantSynchro_data();
    void destructionPendantSynchro();
};

// Le réseau revient avec trois opérations en file : sondage, drapeau levé, trois envois
// dans l'ordre, lastSync posé à ce moment, puis les treize pages relues d'avance.
void TestOfflineProvider::retourDuReseauAvecTroisEnFile()
{
    MondeSession monde;
    monde.info.definir(false);
    monde.santeMuette = true;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    QVERIFY(monde.synchro().offline());
    QTRY_VERIFY(monde.sondages() >= 1);
    const QList<Operation> ops{monde.enFile(QStringLiteral("A")), monde.enFile(QStringLiteral("B")),
                               monde.enFile(QStringLiteral("C"))};
    QCOMPARE(monde.synchro().pending(), 3);
    QVERIFY(!monde.synchro().lastSync());
    bool vuSyncing = false;
    QObject::connect(&monde.synchro(), &OfflineProvider::etatChange,
                     [&] { vuSyncing = vuSyncing || monde.synchro().syncing(); });
    QCOMPARE(monde.cheminsHorsSondage().size(), 0);
    QVERIFY(monde.synchro().offline());

    monde.santeMuette = false;
    monde.serveur.effacerRequetes();
    monde.info.annoncer(true);
    monde.attendrePrechargement(1);
    QTRY_VERIFY(!monde.synchro().syncing());

    QVERIFY(monde.synchro().online());
    QVERIFY(vuSyncing);
    QCOMPARE(monde.chemins().value(0), QStringLiteral("/api/health"));
    QStringList attendu{QStringLiteral("POST /api/pharmacies/me/clients"),
                        QStringLiteral("POST /api/pharmacies/me/clients"),
                        QStringLiteral("POST /api/pharmacies/me/clients")};
    attendu << enGet(pagesPrechargees());
    QCOMPARE(monde.cheminsHorsSondage(), attendu);
    const auto envois = monde.serveur.requetes("POST", cheminClients);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(envois[i].entete("Idempotency-Key"), ops[i].cle.toUtf8());
        QCOMPARE(envois[i].entete("X-Hors-Ligne"), QByteArray("1"));
    }
    const QString moment = QStringLiteral("2024-03-01T23:30:00.000Z");
    QCOMPARE(monde.synchro().lastSync(), std::optional<QString>(moment));
    QCOMPARE(monde.base->get(Magasin::Meta, QStringLiteral("lastSync"))->value("at").toString(), moment);
    QCOMPARE(monde.synchro().pending(), 0);

    // Hors ligne ensuite, la page des rapports trouve sa période par défaut en cache.
    monde.synchro().forcerHorsLigne(true);
    QVERIFY_THROWS_NO_EXCEPTION(attendre(monde.api().rapports(QDate(2024, 2, 1), QDate(2024, 3, 1))));

    // lastSync survit au redémarrage.
    monde.redemarrer();
    QCOMPARE(monde.synchro().lastSync(), std::optional<QString>(moment));
}

// Rien en file : la synchronisation n'envoie rien, lastSync ne bouge pas et aucune page
// n'est relue par elle.
void TestOfflineProvider::retourDuReseauSansRienEnFile()
{
    MondeSession monde;
    monde.info.definir(false);
    monde.sessionMemorisee(QStringLiteral("u1"));
    const QJsonObject ancien{{"cle", "lastSync"}, {"at", "2024-01-01T00:00:00.000Z"}};
    monde.base->put(Magasin::Meta, ancien);
    monde.demarrer();
    QCOMPARE(monde.synchro().lastSync(), std::optional<QString>(QStringLiteral("2024-01-01T00:00:00.000Z")));

    monde.info.annoncer(true);
    QTRY_VERIFY(monde.synchro().online());
    QCOMPARE(attendre(monde.synchro().synchroniser()), 0);
    monde.laisserTourner();

    QCOMPARE(monde.cheminsHorsSondage(), QStringList());
    QCOMPARE(monde.synchro().lastSync(), std::optional<QString>(QStringLiteral("2024-01-01T00:00:00.000Z")));
    QCOMPARE(*monde.base->get(Magasin::Meta, QStringLiteral("lastSync")), ancien);
}

// La plateforme annonce le réseau perdu : drapeau baissé tout de suite, sans sonder. Son
// avis n'est qu'un indice : le sondage des 20 s suivant part quand même et relève le
// drapeau quand le serveur répond. Une perte annoncée pendant un ping l'emporte sur lui.
void TestOfflineProvider::reseauPerduAnnonce()
{
    MondeSession monde;
    monde.info.definir(true);
    monde.demarrer();
    QTRY_COMPARE(monde.sondages(), 1);
    QTRY_VERIFY(monde.synchro().online());

    monde.info.annoncer(false);
    QVERIFY(!monde.synchro().online());
    QVERIFY(monde.synchro().offline());
    QCOMPARE(monde.sondages(), 1);
    monde.temps.avancer(periodeSondage);
    QTRY_COMPARE(monde.sondages(), 2);
    QTRY_VERIFY(monde.synchro().online());

    // Ping lent, perte annoncée pendant qu'il attend : le drapeau reste baissé.
    ReponseScriptee lente = ReponseScriptee::json(200, R"({"status":"ok"})");
    lente.delaiMs = 300;
    monde.serveur.programmer("GET", QStringLiteral("/api/health"), lente);
    monde.temps.avancer(periodeSondage);
    QTRY_COMPARE(monde.sondages(), 3);
    monde.info.annoncer(false);
    monde.laisserTourner(); // la réponse lente est arrivée
    QVERIFY(!monde.synchro().online());

    monde.info.annoncer(true);
    QTRY_VERIFY(monde.synchro().online());
    QCOMPARE(monde.sondages(), 4);
}

void TestOfflineProvider::sondageMalgreLAvis_data()
{
    QTest::addColumn<QString>("avis"); // réseau vu par la plateforme : aucun, inconnu, connecté
    QTest::addColumn<bool>("repond"); // le serveur répond à « /health »
    QTest::newRow("aucun réseau, serveur qui répond (boucle locale)") << "aucun" << true;
    QTest::newRow("aucun réseau, serveur muet") << "aucun" << false;
    QTest::newRow("avis inconnu, serveur qui répond") << "inconnu" << true;
    QTest::newRow("avis inconnu, serveur muet") << "inconnu" << false;
    QTest::newRow("réseau connecté, serveur qui répond") << "connecté" << true;
    QTest::newRow("réseau connecté, serveur muet") << "connecté" << false;
}

// Quel que soit l'avis de la plateforme, le sondage part au démarrage puis toutes les
// 20 s, et seul le serveur décide du drapeau réseau.
void TestOfflineProvider::sondageMalgreLAvis()
{
    QFETCH(QString, avis);
    QFETCH(bool, repond);
    const std::optional<bool> vu = avis == QLatin1String("inconnu") ? std::nullopt
                                                                     : std::optional<bool>(avis != QLatin1String("aucun"));
    MondeSession monde;
    monde.info.definir(vu);
    monde.santeMuette = !repond;
    monde.demarrer();
    // Au démarrage, le drapeau suit l'avis (sans attendre de requête)…
    QCOMPARE(monde.synchro().online(), vu.value_or(true));
    QTRY_VERIFY(monde.sondages() >= 1);
    // … puis la réponse du serveur.
    QTRY_COMPARE(monde.synchro().online(), repond);
    const int avant = monde.sondages();
    monde.temps.avancer(periodeSondage);
    QTRY_VERIFY(monde.sondages() > avant);
    QCOMPARE(attendre(monde.synchro().sonder()), repond);
    QCOMPARE(monde.synchro().online(), repond);
}

// Réseau coupé au démarrage, puis une route revient sans que la plateforme le dise : le
// sondage des 20 s retrouve le serveur, la file part. Rien ne reste bloqué hors ligne.
void TestOfflineProvider::retourDuReseauSansAvis()
{
    MondeSession monde;
    monde.info.definir(false);
    monde.santeMuette = true;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    monde.enFile(QStringLiteral("A"));
    monde.temps.avancer(periodeSondage);
    QTRY_VERIFY(monde.sondages() >= 2);
    monde.laisserTourner();
    QVERIFY(monde.synchro().offline());
    QCOMPARE(monde.synchro().pending(), 1);

    monde.santeMuette = false; // la route revient ; aucun avis n'arrive
    monde.temps.avancer(periodeSondage);
    QTRY_VERIFY(monde.synchro().online());
    QTRY_COMPARE(monde.synchro().pending(), 0);
    QCOMPARE(monde.serveur.nombre("POST", cheminClients), 1);
    QCOMPARE(monde.info.reseauDisponible(), std::optional<bool>(false));
}

// Hors ligne forcé : ni rejeu ni lecture d'avance, mais le sondage suit toujours le
// réseau ; le quitter pendant que le serveur répond lance la synchronisation.
void TestOfflineProvider::horsLigneForce()
{
    MondeSession monde;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    monde.attendrePrechargement(1);
    monde.synchro().forcerHorsLigne(true);
    QVERIFY(monde.synchro().forced());
    QVERIFY(monde.synchro().offline());
    monde.enFile(QStringLiteral("A"));
    monde.enFile(QStringLiteral("B"));
    monde.serveur.effacerRequetes();

    monde.serveur.programmer("GET", QStringLiteral("/api/health"), ReponseScriptee::json(503, "{}"));
    monde.temps.avancer(periodeSondage);
    QTRY_VERIFY(!monde.synchro().online());
    monde.temps.avancer(periodeSondage);
    QTRY_VERIFY(monde.synchro().online());
    QVERIFY(monde.synchro().offline());
    monde.temps.avancer(periodePrechargement);
    QCOMPARE(attendre(monde.synchro().synchroniser()), 0);
    monde.laisserTourner();
    QTRY_VERIFY(monde.sondages() >= 2 + 15);
    QCOMPARE(monde.cheminsHorsSondage(), QStringList());
    QCOMPARE(monde.synchro().pending(), 2);

    monde.synchro().forcerHorsLigne(false);
    QTRY_COMPARE(monde.synchro().pending(), 0);
    monde.attendrePrechargement(1);
    QStringList attendu{QStringLiteral("POST /api/pharmacies/me/clients"),
                        QStringLiteral("POST /api/pharmacies/me/clients")};
    attendu << enGet(pagesPrechargees());
    QCOMPARE(monde.cheminsHorsSondage().mid(0, attendu.size()), attendu);
}

// Déconnecté : synchroniser rend 0 sans rejouer la file de l'ancien compte, et la
// lecture d'avance est arrêtée.
void TestOfflineProvider::deconnecte()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    monde.attendrePrechargement(1);
    monde.synchro().forcerHorsLigne(true);
    monde.enFile(QStringLiteral("A"));
    monde.session().logout();
    monde.synchro().forcerHorsLigne(false);
    monde.serveur.effacerRequetes();

    QCOMPARE(attendre(monde.synchro().synchroniser()), 0);
    monde.temps.avancer(periodePrechargement * 2);
    monde.laisserTourner();

    QCOMPARE(monde.cheminsHorsSondage(), QStringList());
    QCOMPARE(monde.synchro().pending(), 1);
    QCOMPARE(monde.temps.minuteursActifs(), 1); // le sondage seul
    QVERIFY(!monde.synchro().syncing());
}

// Toutes les 5 minutes pendant la session : relecture quand rien n'attend, jamais deux
// relectures de la minuterie à la fois, aucune tant qu'une opération est en file.
void TestOfflineProvider::lectureAvanceMinutee()
{
    MondeSession monde;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    monde.attendrePrechargement(1); // immédiate au démarrage en session
    QCOMPARE(monde.cheminsHorsSondage(), enGet(pagesPrechargees()));

    monde.temps.avancer(periodePrechargement);
    monde.attendrePrechargement(2);

    // Une relecture lente : l'échéance suivante tombe pendant qu'elle court.
    ReponseScriptee lente = monde.repondre(RequeteRecue{"GET", "/api/pharmacies/me", {}, {}});
    lente.delaiMs = 300;
    monde.serveur.programmer("GET", QStringLiteral("/api/pharmacies/me"), lente);
    monde.temps.avancer(periodePrechargement);
    QTRY_COMPARE(monde.serveur.nombre("GET", QStringLiteral("/api/pharmacies/me")), 3);
    monde.temps.avancer(periodePrechargement);
    monde.attendrePrechargement(3);
    monde.laisserTourner();
    QCOMPARE(monde.serveur.nombre("GET", QStringLiteral("/api/pharmacies/me")), 3);

    // Une opération en file (sans changement de connexion, donc sans rejeu) : sautée.
    monde.enFile(QStringLiteral("A"));
    monde.serveur.effacerRequetes();
    monde.temps.avancer(periodePrechargement);
    monde.laisserTourner();
    QCOMPARE(monde.cheminsHorsSondage(), QStringList());
}

// Les ventes hors ligne d'une version antérieure passent en file avant les premiers
// Une grande page de la lecture d'avance s'analyse hors du fil de l'interface : un
// événement posté à l'arrivée de sa réponse passe avant la fin de son étape (l'analyse
// faite sur place finirait l'étape dans le même tour). La barre lit l'avancement étape par
// étape, de 0 à 13 sur 13, puis plus rien.
void TestOfflineProvider::lectureAvanceHorsDuFilEtProgression()
{
    MondeSession monde;
    QJsonArray catalogue;
    for (int i = 0; i < 20000; ++i)
        catalogue.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"libelle", QStringLiteral("Produit %1").arg(i)},
                                     {"prix", "2500.00"}, {"stock", i % 50}, {"seuilAlerte", 10}});
    monde.serveur.programmerToujours("GET", QStringLiteral("/api/pharmacies/me/catalogue"),
                                     ReponseScriptee::json(200, QJsonDocument(catalogue).toJson(QJsonDocument::Compact)));
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer(); // la lecture d'avance part aussitôt, la page de la pharmacie d'abord

    bool bouclePassee = false;
    std::optional<bool> passeeAvantEtape2;
    QList<int> etapes;
    QObject::connect(&monde.coeur->transport().reseau(), &QNetworkAccessManager::finished, &monde.serveur,
                     [&](QNetworkReply *r) {
                         if (r->url().path().endsWith(QLatin1String("/catalogue")))
                             QMetaObject::invokeMethod(
                                 &monde.serveur, [&] { bouclePassee = true; }, Qt::QueuedConnection);
                     });
    QObject::connect(&monde.synchro(), &OfflineProvider::prechargementChange, &monde.serveur, [&] {
        const auto &p = monde.synchro().prechargement();
        if (!p || (!etapes.isEmpty() && etapes.constLast() == p->faites))
            return;
        QCOMPARE(p->total, 13);
        etapes.append(p->faites);
        if (p->faites == 2)
            passeeAvantEtape2 = bouclePassee;
    });
    monde.attendrePrechargement(1);
    QTRY_VERIFY(!monde.synchro().prechargement().has_value());

    QCOMPARE(passeeAvantEtape2, std::optional<bool>(true));
    QCOMPARE(etapes.constLast(), 13);
    for (qsizetype i = 1; i < etapes.size(); ++i)
        QCOMPARE(etapes.at(i), etapes.at(i - 1) + 1);
    QCOMPARE(monde.coeur->cache().lire(QStringLiteral("/pharmacies/me/catalogue"))->data.toArray().size(), 20000);
}

// compteurs.
void TestOfflineProvider::migrationAvantLesCompteurs()
{
    MondeSession monde;
    monde.info.definir(false);
    monde.santeMuette = true;
    const QJsonObject vente{{"lignes", QJsonArray{QJsonObject{{"medicamentId", "m1"}, {"quantite", 2}}}},
                            {"modePaiement", "ESPECES"},
                            {"montantPaye", 0},
                            {"clientNom", "Awa"},
                            {"clientTelephone", "+224620000000"},
                            {"createdAt", "2024-02-28T10:00:00.000Z"}};
    monde.parametres.ecrire(QString::fromLatin1(cles::ventesHorsLigneAnciennes),
                            QString::fromUtf8(QJsonDocument(QJsonArray{vente, vente}).toJson()));
    monde.demarrer();

    QCOMPARE(monde.synchro().pending(), 2);
    QVERIFY(!monde.parametres.contient(QString::fromLatin1(cles::ventesHorsLigneAnciennes)));
    QCOMPARE(monde.outbox().operationsEnAttente().value(0).chemin, QStringLiteral("/officine/ventes"));
}

// Le rejeu échoue (base locale en panne au milieu) : l'échec remonte et syncing retombe.
void TestOfflineProvider::syncingRetombeApresEchec()
{
    MondeSession monde;
    monde.info.definir(false);
    monde.santeMuette = true;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    monde.enFile(QStringLiteral("A"));
    monde.connectivite().setReseau(true);
    // La synchronisation lancée par le retour du réseau et celle-ci partagent la passe.
    monde.base->echouerEcriture(1);
    QVERIFY_THROWS_EXCEPTION(std::exception, attendre(monde.synchro().synchroniser()));
    QTRY_VERIFY(!monde.synchro().syncing());
    QVERIFY(!monde.synchro().lastSync());
}

void TestOfflineProvider::destructionPendantSynchro_data()
{
    QTest::addColumn<QString>("chemin"); // la requête qui attend quand le cœur disparaît
    QTest::newRow("pendant le rejeu") << cheminClients;
    QTest::newRow("pendant la lecture d'avance") << QStringLiteral("/api/officine/dashboard");
}

// L'adresse du serveur change : le cadre détruit le cœur pendant qu'une synchronisation
// attend le serveur. Rien ne doit toucher aux objets détruits.
void TestOfflineProvider::destructionPendantSynchro()
{
    QFETCH(QString, chemin);
    MondeSession monde;
    monde.info.definir(false);
    monde.santeMuette = true;
    monde.sessionMemorisee(QStringLiteral("u1"));
    monde.demarrer();
    monde.enFile(QStringLiteral("A"));
    const QByteArray methode = chemin == cheminClients ? "POST" : "GET";
    ReponseScriptee lente = monde.repondre(RequeteRecue{methode, chemin, {}, {}});
    lente.delaiMs = 200;
    monde.serveur.programmer(methode, chemin, lente);

    monde.santeMuette = false;
    monde.info.annoncer(true); // sondage, puis synchronisation détachée
    QTRY_COMPARE(monde.serveur.nombre(methode, chemin), 1);
    const int servies = monde.serveur.reponsesTraitees();
    monde.coeur.reset();
    QTRY_VERIFY(monde.serveur.reponsesTraitees() > servies); // son tour est venu, après la destruction
    QCoreApplication::processEvents();
    // Et un cœur neuf repart sur la même base.
    monde.demarrer();
    QVERIFY(monde.session().isAuthed());
}

int main(int argc, char **argv)
{
    // Fuseau très en avance sur UTC : une date locale prise pour une date UTC se voit.
    qputenv("TZ", "Pacific/Kiritimati");
    QCoreApplication app(argc, argv);
    TestOfflineProvider test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_offline_provider.moc"
