// La page des paramètres du poste : format, options du ticket, logo, aperçu, impression
// d'essai, « Vérifier » par le flux de mise à jour et son serveur HTTPS d'essai.
#include "core/session/coeur.h"
#include "host/flux_mise_a_jour.h"
#include "host/monde_maj.h"
#include "receipt/imprimante_pdf.h"
#include "support/capture.h"
#include "support/monde_test.h"
#include "support/reponses_boites.h"
#include "ui/admin/logo_ticket.h"
#include "ui/admin/page_parametres.h"
#include "ui/widgets/theme.h"
#include "ui/receipt/apercu_facture.h"
#include "ui/receipt/contenu_facture.h"
#include "ui/receipt/document_facture.h"
#include "ui/receipt/style_impression.h"
#include "ui/receipt/vue_facture.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <new>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// The side is a parameter so that a test can ask for an image larger than what the ticket may
// store, as logoDuTicket does with 1200 pixels.
QByteArray imagePng(int cote, QColor couleur = QColor(2, 128, 144))
{
    QImage image(cote, cote, QImage::Format_ARGB32);
    image.fill(couleur);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

// Holds everything the page borrows. The page receives references and raw pointers to these
// members, so it is declared last and, as members are destroyed in reverse order, it would be the
// first to go.
struct BancParametres
{
    MondeTest monde;
    std::unique_ptr<Coeur> coeur;
    QNetworkAccessManager reseau;
    std::unique_ptr<test::MondeMaj> maj;
    // Built on the service owned by maj, so it must stay declared after maj in order to be
    // destroyed before it.
    std::unique_ptr<FluxMiseAJour> flux;
    QTemporaryDir dossier;
    std::unique_ptr<ImprimantePdf> imprimante;
    std::unique_ptr<PageParametres> page;
    // Read by ouvrir() alone. The constructor has already opened a page on the settings of monde,
    // so a test that sets this pointer must call ouvrir() again for it to count.
    Parametres *parametresPage = nullptr; // sinon ceux du monde

    // Prepares the remembered admin session before creating the core, and opens the page last,
    // once all it depends on exists. Without avecMisesAJour, flux stays null and the page is given
    // no update flow.
    explicit BancParametres(bool avecMisesAJour = false)
    {
        appliquerTheme(*qApp);
        monde.sessionMemorisee(QStringLiteral("admin"));
        coeur = monde.creerCoeur();
        imprimante = std::make_unique<ImprimantePdf>(dossier.filePath(QStringLiteral("essai.pdf")));
        if (avecMisesAJour) {
            maj = std::make_unique<test::MondeMaj>();
            flux = std::make_unique<FluxMiseAJour>(*maj->service, [](const QString &) {});
        }
        ouvrir();
    }
    // The page goes first because it uses the core's API, then the core, while the network
    // manager, the update flow and the printer still exist.
    ~BancParametres()
    {
        page.reset();
        coeur.reset();
    }
    // May be called again to replace the page. The new page is built before the assignment
    // destroys the old one, so for a moment both exist on the same core.
    void ouvrir(int largeur = 1280)
    {
        page = std::make_unique<PageParametres>(DependancesParametres{
            .api = coeur->api(),
            .parametres = parametresPage ? *parametresPage : monde.parametres,
            .adresse = coeur->adresse(),
            .reseau = reseau,
            .redemarrerInterface = [] {},
            .misesAJour = flux.get(),
            .imprimante = imprimante.get()});
        page->resize(largeur, 820);
        page->show();
        // The tests send mouse clicks and check isVisible(), which needs a window that is really
        // on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    template <typename T>
    T *enfant(const QString &nom) const
    {
        // Looks a widget up by type and object name, and gives null if either does not match. The
        // object names are thus a contract between the page and these tests: renaming one in the
        // page breaks the lookups here.
        return page->findChild<T *>(nom);
    }
    QWidget *boite() const { return enfant<QWidget>(QStringLiteral("boiteApercu")); }
    QLabel *enregistre() const { return enfant<QLabel>(QStringLiteral("parametresEnregistre")); }
    QLabel *message() const { return enfant<QLabel>(QStringLiteral("messageParametres")); }
    // Searched again at each call rather than kept, so a test that changes a setting reads the
    // preview as it stands now.
    VueFacture *vue() const { return boite()->findChild<VueFacture *>(); }
    // Reads the settings of monde, even when the page was opened on others through parametresPage.
    OptionsTicket stockees() const { return lireOptionsTicket(monde.parametres); }
};

} // namespace

// Each test builds its own bench, so stored settings, recorded requests and printed titles do not
// pass from one test or row to the next.
class TestPageParametres : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts from a store where no setting was written, so what the page shows are the defaults:
    // 80 mm, the standard footer, a preview 300 pixels wide and no confirmation message.
    void valeursParDefaut()
    {
        BancParametres b;
        QCOMPARE(b.page->format(), QStringLiteral("80mm"));
        QVERIFY(b.enfant<QPushButton>(QStringLiteral("format-80mm"))->property("actif").toBool());
        QCOMPARE(b.enfant<QPlainTextEdit>(QStringLiteral("champPied"))->toPlainText(),
                 QStringLiteral("Merci de votre visite !"));
        QCOMPARE(b.boite()->width(), 300);
        QVERIFY(!b.enregistre()->isVisible());
        QVERIFY(b.vue());
        QCOMPARE(b.vue()->vente()->numeroFacture, QStringLiteral("FACT-000123"));
        // Sans flux de mise à jour fourni, « Vérifier » ne fait rien.
        QVERIFY(!b.enfant<QPushButton>(QStringLiteral("boutonVerifier"))->isEnabled());
    }

    void choisirUnFormat_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("largeur"); // -1 : toute la largeur du panneau
        QTest::newRow("58 mm") << "58mm" << 230;
        QTest::newRow("80 mm") << "80mm" << 300;
        QTest::newRow("A4") << "A4" << -1;
        QTest::newRow("A5") << "A5" << -1;
    }
    // The code serves both as the suffix of the button's object name and as the value expected in
    // the store, so a new format needs matching names on both sides.
    void choisirUnFormat()
    {
        QFETCH(QString, code);
        QFETCH(int, largeur);
        BancParametres b;
        const int version = b.page->versionApercu();
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("format-") + code), Qt::LeftButton);
        // The 80 mm row clicks the format that is already active. It must still be written,
        // refresh the preview and show the confirmation, so the page may not skip a choice equal
        // to the current one.
        QCOMPARE(b.monde.parametres.lire(QStringLiteral("pharma.factureFormat")), std::optional<QString>(code));
        QVERIFY(b.page->versionApercu() > version);
        QVERIFY(b.enregistre()->isVisible());
        QVERIFY(b.enfant<QPushButton>(QStringLiteral("format-") + code)->property("actif").toBool());
        QWidget *panneau = b.enfant<QWidget>(QStringLiteral("panneauApercu"));
        if (largeur > 0) {
            QTRY_COMPARE(b.boite()->width(), largeur);
        } else {
            // A page starts at 80 mm with a box 300 pixels wide. Going past 300 shows that the
            // sheet formats drop the fixed width, and the next check that they stay within the
            // panel.
            QTRY_VERIFY(b.boite()->width() > 300);
            QVERIFY(b.boite()->width() <= panneau->width());
        }
        // Le message disparaît de lui-même (2 s).
        QTRY_VERIFY_WITH_TIMEOUT(!b.enregistre()->isVisible(), 4000);
    }

    // The confirmation is hidden by a timer that the first choice starts. A second choice made
    // while it runs must be applied without starting it again.
    void secondChoixNeProlongePasLeMessage()
    {
        BancParametres b;
        auto *fin = b.page->findChild<QTimer *>(QStringLiteral("finEnregistre"));
        QVERIFY(fin);
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("format-58mm")), Qt::LeftButton);
        QVERIFY(fin->isActive());
        // Waits until about 200 ms of the 2 s have passed. A restarted timer would go back to
        // nearly 2000 ms, clearly above the value below 1800 noted next, so the comparison after
        // the second click can tell the two cases apart.
        QVERIFY(QTest::qWaitFor([fin] { return fin->remainingTime() < 1800; }, 2000));
        const int restant = fin->remainingTime();
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("format-A4")), Qt::LeftButton);
        QVERIFY(fin->remainingTime() <= restant); // pas relancé à 2 s
        QCOMPARE(b.page->format(), QStringLiteral("A4"));
    }

    void texteDuTicketTelQueTape()
    {
        BancParametres b;
        auto *entete = b.enfant<QLineEdit>(QStringLiteral("champEntete"));
        const int version = b.page->versionApercu();
        entete->setFocus();
        QTest::keyClicks(entete, QStringLiteral("  Votre sante "));
        QCOMPARE(b.stockees().entete, QStringLiteral("  Votre sante ")); // non rogné
        // The text typed has 14 characters, outer spaces included (2 + 5 + 1 + 5 + 1), and every
        // key press writes the setting and moves the version on by one.
        QCOMPARE(b.page->versionApercu(), version + 14); // un aperçu neuf par frappe
        // Typing saves silently, unlike a choice of format, which shows the confirmation.
        QVERIFY(!b.enregistre()->isVisible());
        auto *pied = b.enfant<QPlainTextEdit>(QStringLiteral("champPied"));
        // Sets the whole text at once, which still emits textChanged. The line break and the
        // spaces around the second line must reach the store as they are.
        pied->setPlainText(QStringLiteral("Merci !\n  À bientôt  "));
        QCOMPARE(b.stockees().pied, QStringLiteral("Merci !\n  À bientôt  "));
        QVERIFY(b.vue()->contenu());
    }

    void logoDuTicket()
    {
        BancParametres b;
        b.monde.logo = imagePng(1200);
        auto *caseLogo = b.enfant<QCheckBox>(QStringLiteral("caseLogo"));
        // Clicks 8 pixels from the left edge, on the box itself. The centre, where mouseClick aims
        // by default, may fall outside the active area when the widget is wider than its label.
        QTest::mouseClick(caseLogo, Qt::LeftButton, {}, QPoint(8, caseLogo->height() / 2));
        // The box is not ticked by the click alone: the logo has to be fetched from the server and
        // stored first, hence the wait.
        QTRY_VERIFY(caseLogo->isChecked());
        OptionsTicket o = b.stockees();
        QVERIFY(o.logoSurTicket);
        QVERIFY(o.logoDataUrl && o.logoDataUrl->startsWith(QStringLiteral("data:image/png;base64,")));
        // Réduit : le fichier des réglages ne garde pas une image de 1200 px.
        const QImage stockee = imageDepuisDataUrl(*o.logoDataUrl);
        // The logo served is 1200 pixels wide, so it has to be reduced before being stored.
        // Decoding the data URL measures what was really written, not what the page holds in
        // memory.
        QVERIFY(stockee.width() <= coteMaxLogoTicket && stockee.height() <= coteMaxLogoTicket);
        QVERIFY(!b.vue()->contenu()->logo.isNull()); // l'aperçu, ticket imprimé, porte le logo
        QVERIFY(b.monde.requetesHorsSante().contains(QStringLiteral("GET /api/pharmacies/ph-1/logo")));

        // Décoché : l'option s'éteint, la copie reste.
        QTest::mouseClick(caseLogo, Qt::LeftButton, {}, QPoint(8, caseLogo->height() / 2));
        // stockees() returns a copy, so it must be read again. No wait is needed this time, since
        // unticking asks nothing of the server.
        o = b.stockees();
        QVERIFY(!o.logoSurTicket);
        QVERIFY(o.logoDataUrl);
        QVERIFY(b.vue()->contenu()->logo.isNull());
        // Recoché : le logo est relu.
        const int lectures = b.monde.requetesHorsSante().filter(QStringLiteral("/logo")).size();
        QTest::mouseClick(caseLogo, Qt::LeftButton, {}, QPoint(8, caseLogo->height() / 2));
        QTRY_VERIFY(caseLogo->isChecked());
        // Exactly one more request: the stored copy is still there, yet ticking again fetches the
        // logo anew, so a logo changed in the meantime is picked up.
        QCOMPARE(b.monde.requetesHorsSante().filter(QStringLiteral("/logo")).size(), lectures + 1);
    }

    // A logo that is not there and a reply that is not an image must look the same to the user, so
    // both rows expect the same message.
    void logoIntrouvable_data()
    {
        QTest::addColumn<QByteArray>("logo");
        QTest::newRow("pas de logo (404)") << QByteArray();
        QTest::newRow("pas une image") << QByteArray("<html>pas une image</html>");
    }
    void logoIntrouvable()
    {
        QFETCH(QByteArray, logo);
        BancParametres b;
        b.monde.logo = logo;
        auto *caseLogo = b.enfant<QCheckBox>(QStringLiteral("caseLogo"));
        QTest::mouseClick(caseLogo, Qt::LeftButton, {}, QPoint(8, caseLogo->height() / 2));
        QTRY_VERIFY(b.message()->isVisible());
        QCOMPARE(b.message()->text(), texteLogoIntrouvable);
        QVERIFY(!caseLogo->isChecked());
        QVERIFY(caseLogo->isEnabled());
        // The options key must not exist at all. A failed retrieval writes nothing, not even the
        // defaults with the logo switched off.
        QVERIFY(!b.monde.parametres.contient(QStringLiteral("pharma.ticketOptions")));
    }

    // Follows a refused write through to recovery: the format stays on its old value and the error
    // shows, typing while the store is still failing keeps the error, and the first write that
    // succeeds replaces it with the confirmation.
    void ecritureRefusee()
    {
        BancParametres b;
        b.monde.parametres.definirEnPanne(true);
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("format-58mm")), Qt::LeftButton);
        QVERIFY(b.message()->isVisible());
        QCOMPARE(b.message()->text(), QStringLiteral("Réglages illisibles.")); // le texte du magasin en panne
        QVERIFY(!b.enregistre()->isVisible()); // pas de « Enregistré. » sur un échec
        QCOMPARE(b.page->format(), QStringLiteral("80mm"));
        QTest::keyClicks(b.enfant<QLineEdit>(QStringLiteral("champEntete")), QStringLiteral("x"));
        QVERIFY(b.message()->isVisible());
        b.monde.parametres.definirEnPanne(false);
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("format-58mm")), Qt::LeftButton);
        QVERIFY(!b.message()->isVisible());
        QVERIFY(b.enregistre()->isVisible());
    }

    // Une panne interne (mémoire épuisée) ne montre jamais son détail technique.
    void panneInterneSansDetail()
    {
        struct Epuises : ParametresMemoire
        {
            // Writing alone is replaced; reading still works as in the memory store, so the page
            // opens normally and fails at the first change.
            void ecrire(const QString &, const QString &) override { throw std::bad_alloc(); }
        } epuises;
        BancParametres b;
        // The bench has already opened a page on its own settings. The pointer takes effect with
        // the call to ouvrir() that follows, which replaces that page.
        b.parametresPage = &epuises;
        b.ouvrir();
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("format-58mm")), Qt::LeftButton);
        QCOMPARE(b.message()->text(), QStringLiteral("Réglages : écriture impossible."));
        QTest::keyClicks(b.enfant<QLineEdit>(QStringLiteral("champEntete")), QStringLiteral("x"));
        QCOMPARE(b.message()->text(), QStringLiteral("Réglages : écriture impossible."));
        QVERIFY(!b.enregistre()->isVisible());
        b.page.reset(); // avant epuises
    }

    void impressionDEssai()
    {
        BancParametres b;
        auto *tester = b.enfant<QPushButton>(QStringLiteral("boutonTesterImpression"));
        auto *carte = b.enfant<QPushButton>(QStringLiteral("format-58mm"));
        // Positions are noted in page coordinates before the confirmation appears, so that they
        // can be compared after it has taken its place in the layout.
        const QPoint avant = tester->mapTo(b.page.get(), QPoint());
        const QPoint carteAvant = carte->mapTo(b.page.get(), QPoint());
        QTest::mouseClick(carte, Qt::LeftButton);
        QVERIFY(b.enregistre()->isVisible());
        // « Enregistré. » a sa place réservée : rien ne bouge sous le pointeur.
        QCoreApplication::processEvents();
        QCOMPARE(tester->mapTo(b.page.get(), QPoint()), avant);
        QCOMPARE(carte->mapTo(b.page.get(), QPoint()), carteAvant);
        // L'aperçu est le ticket imprimé, au format choisi.
        QVERIFY(b.boite()->findChild<ApercuFacture *>());
        QCOMPARE(b.boite()->findChild<ApercuFacture *>()->document().style().format, QStringLiteral("58mm"));
        // Le premier clic, au point où était le bouton, imprime.
        const QPoint vise = avant + tester->rect().center();
        // Looks for whatever now lies at the old centre of the button, as a user's pointer would,
        // instead of clicking the button directly. A button that had moved would otherwise still
        // receive its click and hide the shift.
        QWidget *sous = b.page->childAt(vise);
        QCOMPARE(sous, tester);
        QTest::mouseClick(sous, Qt::LeftButton, {}, sous->mapFrom(b.page.get(), vise));
        // Comparing whole lists also proves that a single document was printed. Its title bears
        // the number of the sample sale shown in the preview.
        QTRY_COMPARE(b.imprimante->titres, QStringList{QStringLiteral("Facture FACT-000123")});
        QCOMPARE(b.imprimante->formats, QStringList{QStringLiteral("58mm")});
        QVERIFY(QFileInfo(b.imprimante->chemin()).size() > 0);
    }

    // Le bas de la colonne, bâti après l'ouverture, garde sa place au clavier : après « Vérifier ».
    void basDeColonneALaSuiteAuClavier()
    {
        BancParametres b;
        // The server panel is not there when the page opens, so the test waits for it before
        // walking the focus chain.
        QTRY_VERIFY(b.enfant<QWidget>(QStringLiteral("panneauServeur")));
        QWidget *suivant = b.enfant<QPushButton>(QStringLiteral("boutonVerifier"))->nextInFocusChain();
        // The focus chain links widgets of all kinds, labels and containers included. Those that
        // the Tab key does not stop at are skipped to reach what the user would really land on.
        while (!(suivant->focusPolicy() & Qt::TabFocus))
            suivant = suivant->nextInFocusChain();
        QVERIFY(b.enfant<QWidget>(QStringLiteral("panneauServeur"))->isAncestorOf(suivant));
    }

    void verifier_data()
    {
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("texte");
        QTest::newRow("à jour (204)") << 204 << QStringLiteral("Cerulia est à jour.");
        QTest::newRow("échec (500)") << 500
                                      << QStringLiteral("Impossible de vérifier les mises à jour pour le moment. "
                                                        "Réessayez plus tard.");
    }
    void verifier()
    {
        QFETCH(int, statut);
        QFETCH(QString, texte);
        // The argument gives the page an update flow; without one the button stays inactive and
        // there would be nothing to click.
        BancParametres b(true);
        b.maj->serveur.definir(test::cheminManifeste, outils::ReponseMaj{statut, "text/plain", "", 0, 20});
        auto *bouton = b.enfant<QPushButton>(QStringLiteral("boutonVerifier"));
        QVERIFY(bouton->isEnabled());
        QTest::mouseClick(bouton, Qt::LeftButton);
        // Checked right after the click, before waiting for any reply, so that a second click
        // cannot start another check.
        QVERIFY(!bouton->isEnabled()); // une vérification à la fois
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteMessage"), 10000);
        QVERIFY(boite);
        QCOMPARE(test::texteBoite(boite), texte);
        // The button is active again while the message box is still open, since the box is
        // answered on the next line.
        QVERIFY(bouton->isEnabled());
        QVERIFY(test::repondreBoite(QStringLiteral("boiteMessage"), true));
    }

    // Au clavier, « Vérifier » inactif le temps de la vérification ne passe pas le focus au
    // champ d'adresse du serveur (dont le texte sélectionné serait remplacé à la frappe suivante).
    void verifierGardeLeFocus()
    {
        BancParametres b(true);
        b.maj->serveur.definir(test::cheminManifeste, outils::ReponseMaj{500, "text/plain", "", 0, 20});
        // Keyboard focus exists only in an active window, so the focus checks below would mean
        // nothing without this wait.
        QVERIFY(QTest::qWaitForWindowActive(b.page.get()));
        QTRY_VERIFY(b.enfant<QWidget>(QStringLiteral("panneauServeur")));
        auto *bouton = b.enfant<QPushButton>(QStringLiteral("boutonVerifier"));
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        QVERIFY(!bouton->isEnabled());
        // When the focused widget is disabled, Qt hands the focus to the next one in the chain. As
        // basDeColonneALaSuiteAuClavier shows, that is a field of the server panel, so the page
        // has to prevent the handover.
        QVERIFY(!b.enfant<QWidget>(QStringLiteral("panneauServeur"))->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(test::boiteOuverte(QStringLiteral("boiteMessage"), 10000));
        QVERIFY(test::repondreBoite(QStringLiteral("boiteMessage"), true));
        // La fenêtre reprise (la plateforme hors écran ne la réactive pas d'elle-même).
        b.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.page.get()));
        QTRY_VERIFY(bouton->hasFocus());
    }

    void captures()
    {
        BancParametres b;
        enregistrerCapture(b.page.get(), QStringLiteral("parametres-large"));
        b.page->resize(900, 1000);
        QTRY_VERIFY(b.boite()->y() > 0);
        QCoreApplication::processEvents();
        enregistrerCapture(b.page.get(), QStringLiteral("parametres-etroit"));
        // Étroit : l'aperçu passe sous les réglages.
        QWidget *apercu = b.enfant<QWidget>(QStringLiteral("panneauApercu"));
        QWidget *reglages = b.enfant<QWidget>(QStringLiteral("defilementReglages"));
        // Compares vertical positions: side by side, the two panels would start at about the same
        // height, while stacked the preview has the larger y. The wait leaves the layout time to
        // follow the new width of 900.
        QTRY_VERIFY(apercu->y() > reglages->y());
    }
};

QTEST_MAIN(TestPageParametres)
#include "test_page_parametres.moc"
