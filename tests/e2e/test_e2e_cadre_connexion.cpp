// De bout en bout avec les vrais écrans : l'application démarre déconnectée devant le
// serveur de démonstration ; connexion du compte de démonstration au clavier, arrivée
// sur le tableau de bord avec l'officine de démonstration dans le bandeau ; inscription
// d'une nouvelle pharmacie puis connexion avec son téléphone.

#include "core/session/coeur.h"
#include "support/attente.h"
#include "support/capture.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/frame/cadre_application.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/page_connexion.h"
#include "ui/frame/racine_interface.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/routeur.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// The first test gives these two values to the demo server, then types them into the login form,
// so both sides must share them.
const QString telephoneDemo = QStringLiteral("+224620000077");
const QString motDePasseDemo = QStringLiteral("e2e-cadre-77");

// Le poste : réglages, base, coffre, temps et avis réseau à lui, interface dans une fenêtre.
struct Poste
{
    explicit Poste(const QString &fichierBase) : objets(fichierBase) {}

    // Members are destroyed in reverse order: the interface goes first, then the window and the
    // route registry it was given, and last the objects its core runs on. Keep this order when
    // adding a field.
    PosteDemo objets; // l'interface monte son cœur dessus
    RegistreRoutes registre;
    QWidget fenetre;
    std::unique_ptr<InterfaceApplication> interface;

    // Must run before any of the accessors below, since interface is null until then.
    void demarrer(const QString &adresseApi)
    {
        const ConfigurationCoeur config = objets.configuration(adresseApi);
        interface = std::make_unique<InterfaceApplication>(config, registre, &fenetre);
        // Ni tuiles ni géocodeur hors de la boucle locale.
        interface->servicesCarte = ServicesCarte{adresseApi + QStringLiteral("/tuiles"), adresseApi};
        fenetre.resize(1280, 820);
        fenetre.show();
        // Blocks until startup has finished, so a test can check the route as soon as this method
        // returns.
        attendre(interface->demarrer());
    }
    ~Poste() { interface.reset(); }

    PageConnexion *connexion() { return interface->racine()->pageConnexion(); }
    // Null until a login succeeds; the tests poll it to detect that moment.
    CadreApplication *cadre() { return interface->racine()->cadre(); }
    // Finds a field by its placeholder. The visibility test leaves out fields of the form not on
    // screen, so the right tab must be open first. Returns null when nothing matches.
    QLineEdit *champ(const QString &indication)
    {
        for (QLineEdit *c : connexion()->findChildren<QLineEdit *>())
            if (c->placeholderText() == indication && c->isVisible())
                return c;
        return nullptr;
    }
    void saisir(const QString &indication, const QString &texte)
    {
        QLineEdit *c = champ(indication);
        QVERIFY2(c, qPrintable(indication));
        // Clearing lets a second attempt replace the first: without it, the right password would
        // be added to the rejected one.
        c->clear();
        // QTest ne tape que l'ASCII ; le reste arrive comme un collage.
        bool ascii = true;
        // One character outside ASCII is enough to switch the whole text to insertion: "Pharmacie
        // de Kipé" contains é (233), so it is inserted, while "+224620000077" is typed key by key.
        for (QChar ch : texte)
            ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(c, texte);
        else
            c->insert(texte);
    }
    QPushButton *bouton(const char *nom) { return connexion()->findChild<QPushButton *>(QString::fromLatin1(nom)); }
    QString texte(const char *nom) { return cadre()->findChild<QLabel *>(QString::fromLatin1(nom))->text(); }
};

} // namespace

class TestE2eCadreConnexion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void connexionDuCompteDeDemonstration()
    {
        // Declared before the Poste so that it outlives it: the interface is torn down while the
        // demo world still exists.
        MondeDemo demo(telephoneDemo, motDePasseDemo);
        QVERIFY2(demo.lancer(), demo.raison());

        Poste poste(demo.fichier(QStringLiteral("local.sqlite")));
        poste.demarrer(demo.adresseApi());
        QVERIFY(poste.connexion());
        QCOMPARE(poste.interface->routeur()->chemin(), QStringLiteral("/login"));

        // Un mauvais mot de passe : le message du serveur, et l'on reste sur l'écran.
        poste.saisir(QStringLiteral("Téléphone ou email"), telephoneDemo);
        poste.saisir(QStringLiteral("Mot de passe"), QStringLiteral("pas-le-bon"));
        QTest::keyClick(poste.champ(QStringLiteral("Mot de passe")), Qt::Key_Return);
        // The reply is asynchronous, so the error message is read only once the page is no longer
        // busy.
        QTRY_VERIFY_WITH_TIMEOUT(!poste.connexion()->occupee(), 15000);
        QVERIFY(!poste.connexion()->messageErreur().isEmpty());
        QVERIFY(!poste.interface->coeur()->session().isAuthed());

        // Only the password is entered again; the phone number must have survived the refusal.
        poste.saisir(QStringLiteral("Mot de passe"), motDePasseDemo);
        QTest::keyClick(poste.champ(QStringLiteral("Mot de passe")), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(poste.interface->racine()->cadre(), 15000);
        QCOMPARE(poste.interface->routeur()->chemin(), QStringLiteral("/"));
        QCOMPARE(poste.cadre()->entreesActives(), QStringList{QStringLiteral("Tableau de bord")});
        // The name may arrive after the frame appears, hence the polling. The address is then
        // compared without waiting, which relies on it being filled in by the time the name is.
        QTRY_COMPARE_WITH_TIMEOUT(poste.texte("nomOfficine"), QStringLiteral("Pharmacie de la Corniche (démo)"), 15000);
        QCOMPARE(poste.texte("adresseOfficine"), QStringLiteral("Boulevard du Commerce, Kaloum, Conakry"));
        QTest::qWait(200);
        enregistrerCapture(&poste.fenetre, QStringLiteral("e2e-cadre-demo"));
    }

    void inscriptionPuisConnexion()
    {
        // No account is passed here; the test creates its own through the form.
        MondeDemo demo({QStringLiteral("--hachage-leger")});
        QVERIFY2(demo.lancer(), demo.raison());

        Poste poste(demo.fichier(QStringLiteral("local.sqlite")));
        poste.demarrer(demo.adresseApi());
        // The sign-up fields must be visible before champ can find them.
        QTest::mouseClick(poste.bouton("ongletInscription"), Qt::LeftButton);
        poste.saisir(QStringLiteral("Nom du responsable"), QStringLiteral("Fatoumata Camara"));
        poste.saisir(QStringLiteral("Nom de la pharmacie"), QStringLiteral("Pharmacie de Kipé"));
        // Typed directly because saisir would first clear whatever the field holds. The nine
        // digits 622334455 are expected back as +224622334455 on the login form.
        QTest::keyClicks(poste.champ(QStringLiteral("Téléphone (+224…)")), QStringLiteral("622334455"));
        poste.saisir(QStringLiteral("Mot de passe (min. 6)"), QStringLiteral("kipe-2025"));
        poste.saisir(QStringLiteral("Adresse (quartier, ville)"), QStringLiteral("Kipé, Ratoma"));
        poste.bouton("boutonCreerPharmacie")->click();
        // Waiting for either message makes a refusal fail at once with its own text, rather than
        // at the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!poste.connexion()->messageSucces().isEmpty() || !poste.connexion()->messageErreur().isEmpty(),
                                 15000);
        QVERIFY2(poste.connexion()->messageErreur().isEmpty(), qPrintable(poste.connexion()->messageErreur()));
        QCOMPARE(poste.connexion()->mode(), PageConnexion::Mode::Connexion);
        QCOMPARE(poste.champ(QStringLiteral("Téléphone ou email"))->text(), QStringLiteral("+224622334455"));

        // Nothing is typed before this click, so the login form must have kept both the phone
        // number and the password from the sign-up.
        QTest::mouseClick(poste.bouton("boutonSeConnecter"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(poste.interface->racine()->cadre(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(poste.texte("nomOfficine"), QStringLiteral("Pharmacie de Kipé"), 15000);
        QCOMPARE(poste.texte("adresseOfficine"), QStringLiteral("Kipé, Ratoma"));
    }
};

QTEST_MAIN(TestE2eCadreConnexion)
#include "test_e2e_cadre_connexion.moc"
