// La racine de composition réelle : réglages INI, base dans le dossier de données,
// trousseau du système ; la fenêtre montre l'écran de connexion, puis le cadre.
#include "core/session/auth_provider.h"
#include "core/transport/jetons.h"
#include "host/application_hote.h"
#include "host/fenetre_principale.h"
#include "support/faux_serveur.h"
#include "support/monde_test.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/page_connexion.h"
#include "ui/frame/cadre_application.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

class TestCadreHote : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configurerApplication(*qApp); }

    void demarrageSurLEcranDeConnexion()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        serveur.definirGestionnaire([](const RequeteRecue &r) {
            if (r.chemin == QLatin1String("/api/auth/login"))
                return MondeTest::connexion(QStringLiteral("admin1"));
            if (r.chemin == QLatin1String("/api/pharmacies/me"))
                return ReponseScriptee::json(200, R"({"id":"ph-1","nom":"Pharmacie du Port"})");
            return ReponseScriptee::json(200, "{}");
        });
        // Le poste pointe sur le faux serveur : aucune requête ne quitte la boucle locale.
        {
            QSettings reglages(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvalis"),
                               QStringLiteral("Cerulia"));
            reglages.setValue(QStringLiteral("pharma.apiUrl"), serveur.adresse(QStringLiteral("/api")));
        }

        ApplicationHote hote;
        hote.demarrer();
        FenetrePrincipale &fenetre = hote.fenetre();
        QVERIFY(fenetre.isVisible());
        QCOMPARE(fenetre.windowTitle(), QStringLiteral("Cerulia — Gestion de pharmacie"));
        QTRY_VERIFY(fenetre.findChild<PageConnexion *>());
        // Sans trousseau qui réponde, un avis discret au pied de la fenêtre, une seule fois.
        QTRY_VERIFY(hote.interface().demarree());
        const auto avis = fenetre.findChildren<QLabel *>(QStringLiteral("avisDiscret"));
        QCOMPARE(avis.size(), hote.interface().coeur()->jetons().sessionMemorisee() ? 0 : 1);
        QVERIFY(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                              + QStringLiteral("/cerulia-local.sqlite")));

        attendre(hote.interface().coeur()->session().login(QStringLiteral("admin1"), QStringLiteral("secret")));
        QTRY_VERIFY(fenetre.findChild<CadreApplication *>());
        QTRY_VERIFY(!fenetre.findChild<PageConnexion *>());
        QCOMPARE(serveur.nombre("POST", QStringLiteral("/api/auth/login")), 1);

        // Le trousseau du système est partagé par la passe de tests : on n'y laisse rien.
        hote.interface().coeur()->session().logout();
        attendre(hote.interface().coeur()->jetons().attendreEnregistrement());
        QTRY_VERIFY(fenetre.findChild<PageConnexion *>());
    }
};

QTEST_MAIN(TestCadreHote)
#include "test_cadre_hote.moc"
