// Redémarrage de toute l'interface après un changement d'adresse : cœur, session,
// synchronisation et écrans recréés sur la nouvelle adresse, fenêtre gardée ; avis du
// coffre de secrets donné une seule fois ; contrôle des mises à jour à chaque démarrage.
#include "banc_cadre.h"

#include "core/transport/adresse_serveur.h"
#include "core/transport/jetons.h"
#include "ui/widgets/panneau_adresse.h"

#include <QPointer>
#include <QSignalSpy>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Un second serveur : santé et connexion, et une officine à lui.
struct AutreServeur
{
    FauxServeur serveur;
    AutreServeur()
    {
        if (!serveur.demarrer())
            qFatal("faux serveur : aucun port libre");
        serveur.definirGestionnaire([](const RequeteRecue &r) {
            if (r.chemin == QLatin1String("/api/auth/login"))
                return MondeTest::connexion(QStringLiteral("admin2"));
            if (r.chemin == QLatin1String("/api/pharmacies/me"))
                return ReponseScriptee::json(200, R"({"id":"ph-2","nom":"Pharmacie de Kipé"})");
            if (r.chemin == QLatin1String("/api/health"))
                return ReponseScriptee::json(200, "{}");
            return ReponseScriptee::json(200, "[]");
        });
    }
};

} // namespace

class TestCadreRedemarrage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enregistrerUneAdresseDepuisLaConnexion()
    {
        AutreServeur autre;
        BancCadre b;
        int controles = 0;
        b.demarrer();
        b.interface->controleMiseAJourSilencieux = [&controles] { ++controles; };
        QPointer<PageConnexion> ancienne = b.connexion();

        b.cliquer(ancienne->findChild<QPushButton *>(QStringLiteral("basculeServeur")));
        auto *champ = ancienne->panneauAdresse()->findChild<QLineEdit *>(QStringLiteral("champAdresse"));
        champ->clear();
        QTest::keyClicks(champ, autre.serveur.adresse(QStringLiteral("/api/")));
        b.cliquer(ancienne->panneauAdresse()->findChild<QPushButton *>(QStringLiteral("boutonEnregistrerAdresse")));
        QCOMPARE(b.monde.parametres.lire(QStringLiteral("pharma.apiUrl")), autre.serveur.adresse(QStringLiteral("/api")));
        QCOMPARE(b.interface->demarrages(), 1);

        QTRY_COMPARE(b.interface->demarrages(), 2);
        QTRY_VERIFY(b.connexion());
        QVERIFY(!ancienne);
        QCOMPARE(controles, 1);
        // Écran neuf, section repliée ; la fenêtre est la même.
        QVERIFY(!b.connexion()->panneauAdresse());
        QCOMPARE(b.connexion()->window(), &b.fenetre);
        QCOMPARE(b.coeur().adresse().adresseServeur(), autre.serveur.adresse(QStringLiteral("/api")));

        // La connexion part vers le nouveau serveur et le bandeau lit son officine.
        attendre(b.session().login(QStringLiteral("admin2"), QStringLiteral("secret")));
        QTRY_VERIFY(b.cadre());
        QTRY_COMPARE(b.cadre()->findChild<QLabel *>(QStringLiteral("nomOfficine"))->text(),
                     QStringLiteral("Pharmacie de Kipé"));
        QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/auth/login")), 0);
        QCOMPARE(autre.serveur.nombre("POST", QStringLiteral("/api/auth/login")), 1);
    }

    void redemarrerConnecteQuitteLeHorsLigneForce()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("admin1"));
        b.demarrer();
        b.attendreLectureDAvance();
        b.synchro().forcerHorsLigne(true);
        b.routeur().naviguer(QStringLiteral("/clients"));
        QPointer<CadreApplication> ancien = b.cadre();
        const int lectures = b.monde.serveur.nombre("GET", QStringLiteral("/api/pharmacies/me"));

        b.interface->services()->redemarrerInterface();
        QTRY_VERIFY(b.cadre());
        QVERIFY(!ancien);
        // Comme à l'ouverture : en ligne, au tableau de bord, l'officine relue.
        QVERIFY(!b.synchro().forced());
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/"));
        QTRY_VERIFY(b.monde.serveur.nombre("GET", QStringLiteral("/api/pharmacies/me")) > lectures);
        QVERIFY(b.session().isAuthed());
    }

    void redemarrerPendantUneConnexionEnCours()
    {
        BancCadre b;
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin == QLatin1String("/api/auth/login"))
                return ReponseScriptee::blocage();
            return std::nullopt;
        };
        b.demarrer();
        PageConnexion *page = b.connexion();
        b.cliquer(page->findChild<QPushButton *>(QStringLiteral("boutonSeConnecter")));
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/auth/login")), 1);
        QVERIFY(page->occupee());
        // La réponse n'arrivera jamais : le cœur qui l'attend est détruit sous elle.
        b.interface->services()->redemarrerInterface();
        QTRY_VERIFY(b.connexion());
        QVERIFY(!b.connexion()->occupee());
        QVERIFY(coeurAuRepos(b.coeur())); // le cœur neuf n'attend rien : aucune session ne viendra
        QVERIFY(!b.session().isAuthed());
    }

    void redemarrerPendantUnRejeu()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("admin1"));
        b.demarrer();
        b.attendreLectureDAvance();
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "POST")
                return ReponseScriptee::blocage();
            return std::nullopt;
        };
        b.enFile(QStringLiteral("Awa"));
        b.cliquer(b.visible<QPushButton>(QStringLiteral("boutonSynchroniser")));
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 1);
        QVERIFY(b.synchro().syncing());
        b.interface->services()->redemarrerInterface();
        QTRY_VERIFY(b.cadre());
        // Le cœur neuf reprend la file : l'opération repart (et reste sans réponse).
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 2);
        // L'opération n'a pas eu de réponse : elle attend toujours, rien n'est perdu.
        QCOMPARE(b.synchro().pending(), 1);
    }

    void avisDuCoffreUneSeuleFois()
    {
        BancCadre b;
        b.monde.coffre.definirIndisponible(true);
        b.interface = std::make_unique<InterfaceApplication>(b.monde.configuration(), b.registre, &b.fenetre);
        b.interface->servicesCarte = b.carte;
        QSignalSpy avis(b.interface.get(), &InterfaceApplication::sessionNonMemorisee);
        b.fenetre.show();
        attendre(b.interface->demarrer());
        QVERIFY(!b.coeur().jetons().sessionMemorisee());
        QCOMPARE(avis.count(), 1);
        // La connexion marche pour la durée de l'exécution ; l'avis ne se répète pas.
        attendre(b.session().login(QStringLiteral("admin1"), QStringLiteral("secret")));
        QVERIFY(b.session().isAuthed());
        attendre(b.coeur().jetons().attendreEnregistrement());
        b.interface->services()->redemarrerInterface();
        QTRY_COMPARE(b.interface->demarrages(), 2);
        QTRY_VERIFY(b.interface->demarree());
        QCOMPARE(avis.count(), 1);
    }
};

QTEST_MAIN(TestCadreRedemarrage)
#include "test_cadre_redemarrage.moc"
