// Panneau de l'adresse du serveur : « Enregistrer » selon la normalisation, test de 70 s,
// enregistrement, rétablissement et redémarrage de l'interface 700 ms plus tard.
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/transport/adresse_serveur.h"
#include "support/capture.h"
#include "support/faux_serveur.h"
#include "ui/widgets/panneau_adresse.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Drives the server address panel through its real widgets, with a settings store of its own and a
// callback that counts restarts instead of performing them. Each slot builds a Banc, opens the
// panel, types and clicks, then reads the outcome from the message label, the panel status and the
// store. Saving and restoring schedule a delayed restart, so those slots check the immediate
// effects first and wait for the counter afterwards. The constant is the address shown when none
// is stored.
const QString adresseOrigine = QStringLiteral("https://api.orvalis.com/api");

// The order of the members matters. adresse is built from parametres, and members are destroyed in
// reverse order, so the panel goes first while the address, the network manager and the counter it
// was given still exist. Keep panneau last.
struct Banc
{
    ParametresMemoire parametres;
    AdresseServeur adresse{parametres, adresseOrigine};
    QNetworkAccessManager reseau;
    int redemarrages = 0;
    std::unique_ptr<PanneauAdresseServeur> panneau;

    void ouvrir()
    {
        // The panel is built here and not with the struct, so that a slot can write settings
        // beforehand, as retablirLAdresseDOrigine does. The callback captures this, so the Banc
        // must still exist when a scheduled restart fires.
        panneau = std::make_unique<PanneauAdresseServeur>(adresse, reseau, [this] { ++redemarrages; });
        panneau->resize(480, 260);
        // isVisible() is false for a child of a window that was never shown, so without this call
        // visible() would answer false for each widget.
        panneau->show();
    }
    // Widgets are found by object name, at any depth. The names are thus a contract with the
    // panel: after a renaming there, findChild gives null here.
    QLineEdit *champ() const { return panneau->findChild<QLineEdit *>(QStringLiteral("champAdresse")); }
    QPushButton *bouton(const char *nom) const { return panneau->findChild<QPushButton *>(QString::fromLatin1(nom)); }
    QLabel *message() const { return panneau->findChild<QLabel *>(QStringLiteral("messageAdresse")); }
    bool visible(const char *nom) const
    {
        auto *w = panneau->findChild<QWidget *>(QString::fromLatin1(nom));
        // A widget that is not found counts as not visible, so one call covers a widget that was
        // never created and one that is merely hidden.
        return w && w->isVisible();
    }
    void saisir(const QString &texte)
    {
        // Key events are used because QLineEdit emits textEdited for them and not for setText().
        // Selecting all and pressing Delete empties the field first, so an empty text simply
        // leaves it empty.
        champ()->selectAll();
        QTest::keyClick(champ(), Qt::Key_Delete);
        if (!texte.isEmpty())
            QTest::keyClicks(champ(), texte);
    }
};

} // namespace

class TestConnectiviteAdresse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so each panel is created with the theme already applied.
    void initTestCase() { appliquerTheme(*qApp); }

    void etatInitialSansAdresseEnregistree()
    {
        Banc b;
        b.ouvrir();
        QCOMPARE(b.champ()->text(), adresseOrigine);
        // With nothing stored, the field holds the original address: saving would change nothing
        // and there is nothing to restore, hence the disabled button and the hidden widgets.
        QVERIFY(!b.bouton("boutonEnregistrerAdresse")->isEnabled());
        QVERIFY(!b.visible("boutonRetablirAdresse"));
        QVERIFY(!b.visible("ligneAdresseOrigine"));
        QVERIFY(!b.visible("messageAdresse"));
        QVERIFY(!b.visible("noteTest"));
    }

    void enregistrerSelonLaNormalisation_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<bool>("actif");
        // The button compares normalised addresses, not texts: once the final slash is dropped
        // this is the current address again, so there is nothing to save.
        QTest::newRow("adresse courante et barre finale") << adresseOrigine + "/" << false;
        QTest::newRow("blancs autour, schéma en capitales") << "  HTTPS://api.orvalis.com/api/  " << false;
        QTest::newRow("autre serveur") << "demo.exemple.org" << true;
        // Blanks alone leave the button active. The refusal comes at the click, with a message, as
        // blancsRefuses checks.
        QTest::newRow("blancs") << "   " << true;
    }

    void enregistrerSelonLaNormalisation()
    {
        QFETCH(QString, saisie);
        Banc b;
        b.ouvrir();
        b.saisir(saisie);
        QTEST(b.bouton("boutonEnregistrerAdresse")->isEnabled(), "actif");
    }

    void blancsRefuses()
    {
        Banc b;
        b.ouvrir();
        b.saisir(QStringLiteral("   "));
        QTest::mouseClick(b.bouton("boutonEnregistrerAdresse"), Qt::LeftButton);
        QCOMPARE(b.message()->text(), QStringLiteral("Adresse du serveur vide."));
        QCOMPARE(b.message()->property("role").toString(), QStringLiteral("erreur"));
        QCOMPARE(b.panneau->statut(), PanneauAdresseServeur::Statut::Echec);
        QVERIFY(!b.parametres.contient(QString::fromLatin1(cles::adresseServeur)));
        // The counter proves little right after the click, since a scheduled restart would leave
        // it at 0 for a while. Asking the panel whether one is pending closes that gap.
        QVERIFY(!b.panneau->redemarrageProgramme()); // rien ne viendra plus tard
        QCOMPARE(b.redemarrages, 0);
        // Une nouvelle saisie efface le message et revient au repos.
        QTest::keyClicks(b.champ(), QStringLiteral("x"));
        QVERIFY(!b.visible("messageAdresse"));
        QCOMPARE(b.panneau->statut(), PanneauAdresseServeur::Statut::Repos);
    }

    void adresseMalFormee_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("bouton");
        // Each bad text is tried with both buttons, because testing and saving must refuse it in
        // the same way.
        QTest::newRow("espace dans le nom, tester") << "demo exemple.org" << "boutonTester";
        QTest::newRow("espace dans le nom, enregistrer") << "demo exemple.org" << "boutonEnregistrerAdresse";
        // A port and a path are present, but nothing stands between the scheme and the colon, so
        // no host can be read.
        QTest::newRow("sans nom d'hôte, tester") << "https://:3000/api" << "boutonTester";
        QTest::newRow("sans nom d'hôte, enregistrer") << "https://:3000/api" << "boutonEnregistrerAdresse";
    }

    // Un texte qui ne donne aucune adresse est dit mal formé (pas « injoignable »), sans
    // requête, et n'est pas enregistré : le poste resterait coupé du serveur.
    void adresseMalFormee()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, bouton);
        Banc b;
        b.ouvrir();
        b.saisir(saisie);
        // The temporary from toLatin1() lives until the end of the full expression, so the pointer
        // stays valid while bouton() uses it.
        QTest::mouseClick(b.bouton(bouton.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(b.panneau->statut(), PanneauAdresseServeur::Statut::Echec);
        // Only the start of the message is fixed. On failure, QVERIFY2 prints the text actually
        // shown.
        QVERIFY2(b.message()->text().startsWith(QStringLiteral("Adresse mal formée")), qPrintable(b.message()->text()));
        QCOMPARE(b.message()->property("role").toString(), QStringLiteral("erreur"));
        QVERIFY(!b.parametres.contient(QString::fromLatin1(cles::adresseServeur)));
        QVERIFY(!b.panneau->redemarrageProgramme()); // rien ne viendra plus tard
        QCOMPARE(b.redemarrages, 0);
    }

    void testerUnServeurJoignable()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        auto lent = ReponseScriptee::json(200, R"({"ok":true})");
        // The 300 ms delay leaves time to check and capture the running state (changed label,
        // disabled button, visible note) before the reply ends it.
        lent.delaiMs = 300;
        serveur.programmer("GET", QStringLiteral("/api/health"), lent);
        Banc b;
        b.ouvrir();
        b.saisir(serveur.adresse(QStringLiteral("/api")));
        QTest::mouseClick(b.bouton("boutonTester"), Qt::LeftButton);
        QCOMPARE(b.bouton("boutonTester")->text(), QStringLiteral("Test…"));
        QVERIFY(!b.bouton("boutonTester")->isEnabled());
        QVERIFY(b.visible("noteTest"));
        enregistrerCapture(b.panneau.get(), QStringLiteral("adresse-serveur-test"));
        QTRY_COMPARE(b.panneau->statut(), PanneauAdresseServeur::Statut::Ok);
        QCOMPARE(b.message()->text(), QStringLiteral("Serveur joignable."));
        QCOMPARE(b.message()->property("role").toString(), QStringLiteral("info"));
        QCOMPARE(b.bouton("boutonTester")->text(), QStringLiteral("Tester"));
        QVERIFY(!b.visible("noteTest"));
        // One click makes one request, to "/health" under the base that was typed, which already
        // ends in "/api".
        QCOMPARE(serveur.requetes().size(), 1);
        QCOMPARE(serveur.requetes().first().chemin, QStringLiteral("/api/health"));
        // The address is only being tried at this stage, so the request must carry no
        // authorization header.
        QVERIFY(!serveur.requetes().first().aEntete("authorization"));
        // Tester n'enregistre rien.
        QVERIFY(!b.parametres.contient(QString::fromLatin1(cles::adresseServeur)));
    }

    void testerUnServeurQuiRefuse()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        // This server does answer, but a 503 counts as a failure and gives the same message as a
        // server that cannot be reached.
        serveur.programmer("GET", QStringLiteral("/api/health"), ReponseScriptee::json(503, "{}"));
        Banc b;
        b.ouvrir();
        b.saisir(serveur.adresse(QStringLiteral("/api")));
        QTest::mouseClick(b.bouton("boutonTester"), Qt::LeftButton);
        QTRY_COMPARE(b.panneau->statut(), PanneauAdresseServeur::Statut::Echec);
        QCOMPARE(b.message()->text(),
                 QStringLiteral("Serveur injoignable. Vérifiez l'adresse et votre connexion Internet."));
        QCOMPARE(b.message()->property("role").toString(), QStringLiteral("erreur"));
    }

    void enregistrerPuisRedemarrer()
    {
        Banc b;
        b.ouvrir();
        // Normalisation trims the blanks, lowers the scheme and the host, keeps port 3000, drops
        // the final slash and adds "/api". The stored value and the field must both show that
        // result.
        b.saisir(QStringLiteral("  HTTP://Demo.Exemple.org:3000/  "));
        QElapsedTimer chrono;
        // Started before the click, so the measured time includes the whole delay and the lower
        // bound at the end cannot fail by a late start.
        chrono.start();
        QTest::mouseClick(b.bouton("boutonEnregistrerAdresse"), Qt::LeftButton);
        QCOMPARE(b.parametres.lire(QString::fromLatin1(cles::adresseServeur)),
                 QStringLiteral("http://demo.exemple.org:3000/api"));
        QCOMPARE(b.champ()->text(), QStringLiteral("http://demo.exemple.org:3000/api"));
        QCOMPARE(b.message()->text(), QStringLiteral("Adresse enregistrée. Rechargement…"));
        QCOMPARE(b.message()->property("role").toString(), QStringLiteral("discret"));
        // The saved address has become the current one, so the button is disabled again by the
        // same comparison as at opening.
        QVERIFY(!b.bouton("boutonEnregistrerAdresse")->isEnabled());
        QVERIFY(b.visible("boutonRetablirAdresse"));
        // The restart is only scheduled at this point. QTRY_COMPARE then runs the event loop until
        // the counter reaches 1, which a plain comparison would not do.
        QCOMPARE(b.redemarrages, 0);
        QTRY_COMPARE(b.redemarrages, 1);
        QVERIFY(chrono.elapsed() >= delaiRedemarrage);
    }

    void retablirLAdresseDOrigine()
    {
        Banc b;
        // Written before ouvrir(), since the panel must already show the stored address when it
        // opens.
        b.parametres.ecrire(QString::fromLatin1(cles::adresseServeur), QStringLiteral("http://127.0.0.1:9/api"));
        b.ouvrir();
        QCOMPARE(b.champ()->text(), QStringLiteral("http://127.0.0.1:9/api"));
        QVERIFY(b.visible("boutonRetablirAdresse"));
        QVERIFY(b.visible("ligneAdresseOrigine"));
        QCOMPARE(b.panneau->findChild<QLabel *>(QStringLiteral("adresseOrigine"))->text(), adresseOrigine);
        enregistrerCapture(b.panneau.get(), QStringLiteral("adresse-serveur-enregistree"));
        QTest::mouseClick(b.bouton("boutonRetablirAdresse"), Qt::LeftButton);
        // Restoring removes the key and does not store the original address under it, so the poste
        // is back in the state of one where nothing was ever saved.
        QVERIFY(!b.parametres.contient(QString::fromLatin1(cles::adresseServeur)));
        QCOMPARE(b.champ()->text(), adresseOrigine);
        QCOMPARE(b.message()->text(), QStringLiteral("Adresse d'origine rétablie. Rechargement…"));
        QTRY_COMPARE(b.redemarrages, 1);
    }

    void redemarrageMemeSiLePanneauAPeriDentreTemps()
    {
        // The panel is destroyed while the restart is pending, and the counter must still reach 1:
        // the delayed call may not depend on the lifetime of the panel. The Banc stays alive to
        // the end of the slot, because the callback increments its counter.
        Banc b;
        b.ouvrir();
        b.saisir(QStringLiteral("demo.exemple.org"));
        QTest::mouseClick(b.bouton("boutonEnregistrerAdresse"), Qt::LeftButton);
        b.panneau.reset();
        QTRY_COMPARE(b.redemarrages, 1);
    }
};

// Widgets need a QApplication, which this macro creates; the GUI-less variant would not do here.
QTEST_MAIN(TestConnectiviteAdresse)
#include "test_connectivite_adresse.moc"
