// Le comptoir à l'écran, devant le vrai cœur et un faux serveur : liste et marques,
// codes-barres (local, serveur, inconnu, hors ligne), quantités, client, encaissement en
// ligne et hors ligne, facture et impression, caméra, départ de la page en pleine attente.
#include "sales/images_codes.h"
#include "receipt/imprimante_pdf.h"
#include "sales/monde_vente.h"
#include "sales/source_factice.h"
#include "support/capture.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/frame/registre_routes.h"
#include "ui/widgets/theme.h"
#include "ui/sales/dialogue_facture.h"
#include "ui/sales/liste_produits.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/sales/pages_vente.h"
#include "ui/receipt/vue_facture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Stands for "nothing there" in the tests: a label that is absent or not shown, a product with no
// cart line, an optional without a value. It differs from an empty string on purpose, so a label
// that is visible but blank cannot pass for a hidden one.
const QString aucun = QStringLiteral("<aucun>");

// Une fenêtre qui porte le comptoir, branché sur le monde ; impression vers un PDF.
struct Comptoir
{
    // Held by reference, so the world must outlive the counter. departEnPleineAttente relies on
    // this order: it destroys a Comptoir while the world's core still has an answer on its way.
    MondeVente &monde;
    // Must stay declared before imprimante, whose initialiser reads it: members are built in
    // declaration order, so swapping the two would hand the printer a string that does not exist
    // yet.
    QString pdf;
    ImprimantePdf imprimante{pdf};
    // Owns the page through Qt parenting. Declared after imprimante, it is destroyed first, so the
    // printer the page points to is still alive while the page is being torn down.
    QWidget fenetre;
    PagePointDeVente *page = nullptr;
    // A QPointer turns null by itself when its object is deleted. The camera test uses that to
    // prove the source was released, without owning it.
    QPointer<SourceFactice> source; // la dernière source donnée à une lecture caméra
    // Read when the page asks for a source, not when the counter is built, so a test may still
    // change it after construction, up to the click on the camera button.
    bool sourceOuvrable = true;

    // In milliseconds, starting at 0. It moves only when taper or the paste step of
    // douchetteSurLaPage adds a gap; keys sent straight through QTest leave it still, which to a
    // page listening for the scanner would look like no time at all between two keys.
    qint64 horloge = 0; // heure vue par la douchette, avancée par le test

    // douchette : lue sur toute la page, à l'heure de horloge. Sans elle, QTest tape si vite
    // que chaque saisie serait prise pour une lecture.
    Comptoir(MondeVente &m, const QString &cheminPdf, bool decodage = true,
             std::chrono::milliseconds delaiCamera = LecteurCamera::delaiParDefaut, bool douchette = false)
        : monde(m), pdf(cheminPdf)
    {
        // Wide enough for the products and the cart to sit side by side. listeEtRecherche starts
        // from this width and then shrinks the window to 700 to see them stack.
        fenetre.resize(1280, 900);
        auto *v = new QVBoxLayout(&fenetre);
        v->setContentsMargins(16, 24, 16, 24);
        DependancesPointDeVente d{.api = monde.api(), .synchro = monde.synchro(), .parametres = monde.parametres};
        d.imprimante = &imprimante;
        // The raw pointer is noted before ownership leaves with the returned unique_ptr. From then
        // on the caller decides how long the source lives, and the fixture only watches it.
        d.sourceCamera = [this]() -> std::unique_ptr<SourceImages> {
            auto s = std::make_unique<SourceFactice>(sourceOuvrable);
            source = s.get();
            return s;
        };
        d.decodageDisponible = decodage;
        d.delaiCamera = delaiCamera;
        // Off by default, because with the clock at a standstill plain QTest typing would be taken
        // for a scan. Tests that turn it on type through taper, which moves the clock.
        d.douchetteSurLaPage = douchette;
        d.horloge = [this] { return horloge; };
        // A fixed day keeps the expiry checks stable: a lot dated 2025-12-17 is expired and one
        // dated 2026-01-10 still good, whatever day the tests run.
        d.temps = &monde.monde.temps; // aujourd'hui : le 18/12/2025
        page = new PagePointDeVente(d, &fenetre);
        v->addWidget(page);
        fenetre.show();
        // Activation is only requested here and the window system grants it later. Tests that
        // depend on keyboard focus therefore still wait with qWaitForWindowActive before they
        // type.
        fenetre.activateWindow();
    }

    // Runs the event loop until the page has no load in progress, and returns false after ten
    // seconds. Callers wrap it in QVERIFY, so a stuck load stops the test before it touches a
    // half-filled list.
    bool attendreChargement() const
    {
        return QTest::qWaitFor([this] { return !page->chargementEnCours(); }, 10000);
    }

    // Searches the whole tree under the window, so buttons inside an open dialogue are found as
    // well as those of the page. Returns null when nothing has that name and type; helpers and
    // tests that dereference the result count on the widget existing.
    template <typename T>
    T *enfant(const QString &nom) const
    {
        return fenetre.findChild<T *>(nom);
    }
    // Visibility counts as much as the text: a label that was hidden may still hold its last
    // message, and reading that would make an erased error look current. isVisible is also false
    // when a parent is hidden.
    QString texte(const QString &nomEtiquette) const
    {
        const QLabel *l = enfant<QLabel>(nomEtiquette);
        return l && l->isVisible() ? l->text() : aucun;
    }
    QString erreur() const { return texte(QStringLiteral("erreurVente")); }
    QString info() const { return texte(QStringLiteral("infoVente")); }
    QPushButton *encaisser() const { return enfant<QPushButton>(QStringLiteral("boutonEncaisser")); }

    // Reads the ids from the model in row order, so both the filtering and the order are checked
    // without depending on what is scrolled into view.
    QStringList listes() const
    {
        QStringList ids;
        for (int i = 0; i < page->modeleProduits()->rowCount(); ++i)
            ids << page->modeleProduits()->index(i).data(ModeleProduits::RoleId).toString();
        return ids;
    }
    // Gives an invalid index when the product is not listed. Reading data from it yields an empty
    // string, so a comparison on a missing product fails instead of crashing.
    QModelIndex entree(const QString &id) const
    {
        for (int i = 0; i < page->modeleProduits()->rowCount(); ++i) {
            const QModelIndex index = page->modeleProduits()->index(i);
            if (index.data(ModeleProduits::RoleId).toString() == id)
                return index;
        }
        return {};
    }
    // Sends a real mouse click to the product's row, so the list's own rules apply, such as
    // ignoring a product that is out of stock. The product has to be listed: p4, withdrawn from
    // sale, can be reached only by its barcode.
    void cliquerProduit(const QString &id)
    {
        auto *liste = enfant<ListeProduits>(QStringLiteral("listeProduits"));
        const QModelIndex index = entree(id);
        // Without this, a row below the visible part would have its rectangle outside the viewport
        // and the click would land on nothing.
        liste->scrollTo(index);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(index).center());
    }
    // Returns the quantity as text so that "no line in the cart" can be told from any number. It
    // reads the page's logic, not the input field, which may be empty or half typed.
    QString quantite(const QString &id) const
    {
        const LignePanier *l = page->logique().ligne(id);
        return l ? QString::number(l->qte) : aucun;
    }
    // Types into the dedicated barcode field and confirms with Enter. This is not the page-wide
    // scanner path, which taper exercises. The code goes in exactly as given, surrounding spaces
    // included, so trimming is left to the page.
    void scanner(const QString &code)
    {
        auto *champ = enfant<QLineEdit>(QStringLiteral("champCodeBarre"));
        champ->setFocus();
        QTest::keyClicks(champ, code);
        QTest::keyClick(champ, Qt::Key_Return);
    }
    // What Enter does depends on the text. A fragment that matches a client selects it, as "mari"
    // selects c1; a name that matches nobody opens the new client dialogue, as "Kadiatou" does.
    void choisirClient(const QString &texte)
    {
        auto *combo = enfant<ComboCreation>(QStringLiteral("choixClient"));
        combo->champ()->setFocus();
        QTest::keyClicks(combo->champ(), texte);
        QTest::keyClick(combo->champ(), Qt::Key_Return);
    }
    void cliquer(const QString &bouton) { QTest::mouseClick(enfant<QPushButton>(bouton), Qt::LeftButton); }

    // Tape au widget qui a le focus, comme le clavier : ecartMs entre deux touches ;
    // « ~ » vaut Entrée, « \t » Tab, « _ » Espace.
    void taper(const QString &touches, int ecartMs)
    {
        for (const QChar c : touches) {
            // The clock moves before the key is sent, so the page sees this gap in front of each
            // key, the first one included. A gap of 3 or 4 plays a scanner, 70 or more a person.
            horloge += ecartMs;
            // Looked up again for each key because a key can move the focus. In "\t~", Tab changes
            // the focused button and Enter must then reach the new one.
            QWidget *cible = QApplication::focusWidget();
            // With no focused widget the key goes to the window, so the page-wide listening still
            // gets a chance to see it.
            if (!cible)
                cible = &fenetre;
            if (c == QLatin1Char('~'))
                QTest::keyClick(cible, Qt::Key_Return);
            else if (c == QLatin1Char('\t'))
                QTest::keyClick(cible, Qt::Key_Tab);
            else if (c == QLatin1Char('_'))
                QTest::keyClick(cible, Qt::Key_Space);
            else
                QTest::keyClick(cible, c.toLatin1());
        }
    }
    QLineEdit *recherche() const { return enfant<QLineEdit>(QStringLiteral("rechercheProduit")); }
};

// Capture après le tour de boucle qui montre les lignes ajoutées et dispose la liste.
bool capturer(QWidget *w, const QString &nom)
{
    QTest::qWait(100);
    // False when no capture name comes back, so that callers can put the call in QVERIFY and a
    // screenshot that was not saved fails the test.
    return !enregistrerCapture(w, nom).isEmpty();
}

// A body that is not a JSON object gives an empty object, so a malformed request shows up as a
// failed comparison rather than a crash.
QJsonObject corpsDe(const RequeteRecue &r)
{
    return QJsonDocument::fromJson(r.corps).object();
}

} // namespace

// A typical test builds its own MondeVente and a Comptoir on top, waits for the first load, drives
// the real widgets, then checks both the screen and the requests the fake server received. Nothing
// but the temporary folder, the PDF counter and the theme is shared, so tests do not depend on
// each other's sales.
class TestPagePointDeVente : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    // Raised before each use, so the first file is facture1.pdf and no two counters write to the
    // same PDF.
    int m_pdf = 0;
    QString cheminPdf() { return m_dossier.filePath(QStringLiteral("facture%1.pdf").arg(++m_pdf)); }

private Q_SLOTS:
    // Une longue vente (40 lignes) : la facture défile, ses boutons restent en vue, au pied
    // de la boîte, et « 🖨️ Imprimer la facture » se clique sans rien faire défiler.
    void boutonsDeLaFactureToujoursEnVue()
    {
        appliquerTheme(*qApp);
        QWidget fenetre;
        // Deliberately low: forty lines cannot fit in 700 pixels, which forces the body of the
        // dialogue to scroll.
        fenetre.resize(1024, 700);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QTemporaryDir dossier;
        ParametresMemoire parametres;
        ImprimantePdf imprimante(dossier.filePath(QStringLiteral("longue.pdf")));
        DialogueFacture dialogue(&fenetre, parametres, &imprimante);
        QJsonArray lignes;
        // Forty lines at 1000 with quantity 1 add up to the montantTotal of 40000 given below;
        // change both together to keep the sale consistent.
        for (int i = 1; i <= 40; ++i)
            lignes.append(QJsonObject{{"id", QStringLiteral("l%1").arg(i)}, {"libelle", QStringLiteral("Produit %1").arg(i)},
                                      {"prixUnitaire", "1000"}, {"quantite", 1}});
        dialogue.ouvrir(Vente::depuisJson(QJsonObject{{"id", "v1"}, {"numeroFacture", "FACT-000140"},
                                                      {"statut", "PAYEE"}, {"montantTotal", "40000"},
                                                      {"lignes", lignes}}));
        // The scroll range is only known once the event loop has laid the dialogue out. Without
        // this pause the maximum checked below could still be 0.
        QTest::qWait(50);
        Modale *modale = dialogue.modale();
        QVERIFY(modale->zoneCorps()->verticalScrollBar()->maximum() > 0); // la facture défile
        // Each button is checked in three ways: it is outside the scrolling body, its centre falls
        // within the window, and the widget found at that point is the button itself, so nothing
        // covers it.
        for (const char *nom : {"boutonImprimerFacture", "boutonFermerFacture"}) {
            auto *bouton = modale->findChild<QPushButton *>(QString::fromLatin1(nom));
            QVERIFY(bouton && bouton->isVisible());
            QVERIFY(!modale->zoneCorps()->isAncestorOf(bouton));
            // The centre is converted to window coordinates because both checks that follow are
            // made from the window, not from the dialogue.
            const QPoint centre = bouton->mapTo(&fenetre, bouton->rect().center());
            QVERIFY(fenetre.rect().contains(centre));
            QCOMPARE(fenetre.childAt(centre), bouton);
        }
        QTest::mouseClick(modale->findChild<QPushButton *>(QStringLiteral("boutonImprimerFacture")), Qt::LeftButton);
        // Checked with no wait: the click prints before it returns. The title is built from the
        // invoice number of the sale.
        QCOMPARE(imprimante.titres, QStringList{QStringLiteral("Facture FACT-000140")});
    }

    // Qt Test runs initTestCase before the first test whatever its place in the class, so the
    // theme is set once for the tests that follow.
    void initTestCase() { appliquerTheme(*qApp); }

    // Après une vente, la page relue ne prend pas le focus sous la facture ouverte : la
    // frappe n'atteint pas la recherche, Tab reste dans la facture, Entrée la ferme et la
    // vente suivante commence dans la recherche ; une lecture de douchette pendant la
    // facture ouverte la ferme et ajoute le produit lu.
    void focusSousLaFacture()
    {
        MondeVente monde;
        // The last argument turns on the page-wide scanner, so typed keys may be held for a moment
        // while the page works out whether they come from a scanner. The test therefore uses taper
        // with explicit gaps.
        Comptoir c(monde, cheminPdf(), true, LecteurCamera::delaiParDefaut, true);
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p2");
        // Created after the first load has finished, so a count of 1 can only mean the reload that
        // follows the sale. That reload is the moment when the page could wrongly take the focus
        // back.
        QSignalSpy charges(c.page, &PagePointDeVente::charge);
        c.cliquer("boutonEncaisser");
        QTRY_VERIFY(c.page->dialogueFacture());
        QTRY_COMPARE(charges.count(), 1);
        // The close button holds the focus when the invoice opens, so a plain Enter closes it
        // rather than printing.
        QCOMPARE(QApplication::focusWidget(), c.enfant<QPushButton>("boutonFermerFacture"));
        c.taper("doli", 150);
        // Three Tabs from the close button end on the print button, still inside the invoice. If
        // Tab could escape to the page below, the two focus checks further down would fail.
        c.taper("\t\t\t", 150);
        QTRY_VERIFY(!c.page->touchesRetenues()); // le délai de la douchette passé, tout est rendu
        QCOMPARE(c.recherche()->text(), QString());
        QVERIFY(c.page->dialogueFacture()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), c.enfant<QPushButton>("boutonImprimerFacture"));
        // One more Tab leaves the print button before Enter. The empty list of printed titles then
        // proves that the invoice was closed and not sent to the printer.
        c.taper("\t~", 150);
        QTRY_VERIFY(!c.page->dialogueFacture());
        QVERIFY(c.imprimante.titres.isEmpty());
        QTRY_VERIFY(c.recherche()->hasFocus());

        // La vente suivante au clavier : recherche, Entrée sur le seul produit trouvé, F12.
        c.taper("amox~", 150);
        // The first sale emptied the cart, so p2 counts from 1 again. The quantity would read 2 if
        // the previous lines had been kept.
        QTRY_COMPARE(c.quantite("p2"), QStringLiteral("1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        QTRY_VERIFY(c.page->dialogueFacture());
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 2);
        QTRY_COMPARE(charges.count(), 2);
        // A gap of 3 ms plays the scanner while the second invoice is open. The whole code has to
        // be taken as a scan: were its final Enter treated as an ordinary key, it would only close
        // the invoice and add nothing.
        c.taper("3400930000014~", 3);
        QTRY_VERIFY(!c.page->dialogueFacture());
        QTRY_COMPARE(c.quantite("p1"), QStringLiteral("1"));
        QCOMPARE(c.info(), QStringLiteral("✔ Doliprane ajouté"));
        // The search still holds what was typed for the previous sale and none of the scanned
        // digits, so the scan did not leak into the field.
        QCOMPARE(c.recherche()->text(), QStringLiteral("amox"));
    }

    // Un changement de connexion pendant la saisie d'une quantité laisse le focus au champ.
    void focusPendantLaSaisie()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p2");
        auto *champ = c.page->findChild<QLineEdit *>("quantiteLigne");
        QTest::mouseClick(champ, Qt::LeftButton);
        // The click selects the whole field, so the "4" typed next replaces the "1". Typing before
        // the selection is in place would give 14 or 41.
        QTRY_COMPARE(champ->selectedText(), QStringLiteral("1"));
        QTest::keyClicks(champ, "4");
        QSignalSpy charges(c.page, &PagePointDeVente::charge);
        monde.synchro().forcerHorsLigne(true);
        // The connection change reloads the page. Waiting for that to end matters, because the end
        // of a load is when the focus could move to the search.
        QTRY_COMPARE(charges.count(), 1);
        QVERIFY(champ->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), '2');
        // 42 proves that the field kept both its focus and its cursor through the reload: with the
        // text selected again the result would be 2, and with the focus lost it would stay at 4.
        // The value is above the stock of 40, and the cart line holds it all the same.
        QCOMPARE(c.quantite("p2"), QStringLiteral("42"));
        QCOMPARE(c.recherche()->text(), QString());
    }

    // Une boîte du cadre (les refus, par exemple) ouverte sur la fenêtre : un changement de
    // connexion ne donne pas le focus à la recherche dessous, et rien ne s'y tape.
    void focusSousUneBoiteDuCadre()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        // Opened by the test on the window, not by the page, so the page has to notice a box that
        // it did not create itself.
        Modale boite(&c.fenetre);
        auto *bouton = new QPushButton(QStringLiteral("OK"));
        boite.setContenu(bouton);
        boite.setOpen(true);
        QVERIFY(bouton->hasFocus());
        QSignalSpy charges(c.page, &PagePointDeVente::charge);
        monde.synchro().forcerHorsLigne(true);
        QTRY_COMPARE(charges.count(), 1);
        QVERIFY(bouton->hasFocus());
        // Sent straight to the search field, which skips the focus altogether. Even then the
        // letter must not appear while the box is open.
        QTest::keyClick(c.recherche(), 'x');
        QCOMPARE(c.recherche()->text(), QString());
    }

    // Both connection states are covered because a sale leaves by different ways: a request when
    // online, an entry in the waiting queue when offline. The refusal has to come before either.
    void acompteAuDelaDuTotal_data()
    {
        QTest::addColumn<bool>("horsLigne");
        QTest::newRow("en ligne") << false;
        QTest::newRow("hors ligne") << true;
    }

    // Un acompte au-delà du total est refusé sur le poste : rien n'est envoyé ni mis en file.
    void acompteAuDelaDuTotal()
    {
        QFETCH(bool, horsLigne);
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        if (horsLigne) {
            // The spy is set before the switch so that the reload is not missed. The test then
            // works on the page as it is once offline, not on a list about to be replaced.
            QSignalSpy charges(c.page, &PagePointDeVente::charge);
            monde.synchro().forcerHorsLigne(true);
            QTRY_COMPARE(charges.count(), 1);
        }
        c.cliquerProduit("p1");
        c.cliquer("mode_CREDIT");
        c.choisirClient("mari");
        QTest::keyClicks(c.enfant<QLineEdit>("acompte"), "100000");
        // p1 costs 2500, far below the 100000 typed as a deposit. The expected text uses a curly
        // apostrophe and a narrow no-break space (U+202F) between thousands; ordinary characters
        // would make the comparison fail.
        const QString message = QStringLiteral("L’acompte ne peut pas dépasser le total de la vente (%1).")
                                    .arg(QStringLiteral("2\u202F500 GNF"));
        // The same message already stands where the remainder is normally previewed, before any
        // click on the checkout button.
        QCOMPARE(c.texte("apercuReste"), message);
        c.cliquer("boutonEncaisser");
        QCOMPARE(c.erreur(), message);
        QVERIFY(coeurAuRepos(*monde.coeur)); // un envoi parti serait arrivé
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 0);
        // Covers the offline case, where a sale that got through would leave no request but would
        // be counted here.
        QCOMPARE(monde.synchro().pending(), 0);
        QVERIFY(!c.page->dialogueFacture());
        QCOMPARE(c.quantite("p1"), QStringLiteral("1"));
    }

    // Les messages d'avant s'effacent : refus du crédit sans client une fois le client choisi,
    // annonce hors ligne une fois la vente synchronisée, annonce d'une vente au panier suivant.
    void messagesPerimes()
    {
        MondeVente monde;
        // Puts the pharmacy in the cache while still online, since the invoice of a sale made
        // offline is built on the workstation.
        attendre(monde.api().maPharmacie());
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        QSignalSpy charges(c.page, &PagePointDeVente::charge);
        monde.synchro().forcerHorsLigne(true);
        QTRY_COMPARE(charges.count(), 1);
        c.cliquerProduit("p1");
        c.cliquer("mode_CREDIT");
        c.cliquer("boutonEncaisser");
        QCOMPARE(c.erreur(), QStringLiteral("Une vente à crédit doit être associée à un client enregistré."));
        c.choisirClient("mari");
        // Nothing happens between the two checks except the choice of a client, so that choice
        // alone must clear the refusal.
        QCOMPARE(c.erreur(), aucun);

        c.cliquer("boutonEncaisser");
        QTRY_VERIFY(c.page->dialogueFacture());
        QVERIFY(c.info().startsWith(QStringLiteral("Vente enregistrée hors ligne (HL-")));
        c.cliquer("boutonFermerFacture");
        monde.synchro().forcerHorsLigne(false);
        // Back online, the queue sends the sale by itself. The test follows the steps in order:
        // the request arrives, the queue empties, and only then must the offline notice disappear.
        QTRY_COMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 1);
        QTRY_COMPARE(monde.synchro().pending(), 0);
        QTRY_COMPARE(c.info(), aucun);

        // Reconnecting also reloads the page, so the test lets that finish before clicking a
        // product in the list.
        QTRY_VERIFY(!c.page->chargementEnCours());
        c.cliquer("mode_ESPECES");
        c.cliquerProduit("p2");
        c.cliquer("boutonEncaisser");
        QTRY_VERIFY(c.page->dialogueFacture());
        QVERIFY(c.info().startsWith(QStringLiteral("Vente enregistrée — FACT-")));
        c.cliquer("boutonFermerFacture");
        QTRY_VERIFY(!c.page->chargementEnCours());
        // The first product of the next cart is what clears the notice of the previous sale;
        // closing the invoice is not the step being tested.
        c.cliquerProduit("p2");
        QCOMPARE(c.info(), aucun);
    }

    // Les raccourcis du comptoir ; « depuis » est le widget qui a le focus au départ.
    void raccourcis_data()
    {
        // Each row gives a starting focus and search text, the keys to press, then the expected
        // payment mode, number of sales, search text and cart. Keys are separated by a comma and a
        // space, and the cart is written as id:quantity in line order.
        QTest::addColumn<QString>("depuis");
        QTest::addColumn<QString>("saisie"); // texte de la recherche au départ
        QTest::addColumn<QString>("touches");
        QTest::addColumn<QString>("mode"); // au départ « CARTE »
        QTest::addColumn<int>("ventes");
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<QString>("panier"); // au départ p2:1
        const QString r = QStringLiteral("rechercheProduit");
        QTest::newRow("F1 espèces") << r << "" << "F1" << "ESPECES" << 0 << "" << "p2:1";
        QTest::newRow("F2 mobile money") << r << "" << "F2" << "MOBILE_MONEY" << 0 << "" << "p2:1";
        // The mode is already CARTE at the start, so F3 alone would prove nothing. F1 moves away
        // from it first.
        QTest::newRow("F3 carte") << r << "" << "F1, F3" << "CARTE" << 0 << "" << "p2:1";
        QTest::newRow("F4 crédit") << r << "" << "F4" << "CREDIT" << 0 << "" << "p2:1";
        QTest::newRow("F12 encaisse") << r << "" << "F12" << "CARTE" << 1 << "" << "";
        QTest::newRow("Ctrl+Entrée encaisse") << r << "" << "Ctrl+Return" << "CARTE" << 1 << "" << "";
        QTest::newRow("Ctrl+Entrée du pavé") << r << "" << "Ctrl+Enter" << "CARTE" << 1 << "" << "";
        QTest::newRow("Entrée sur Encaisser") << "boutonEncaisser" << "" << "Return" << "CARTE" << 1 << "" << "";
        QTest::newRow("Échap efface") << r << "doli" << "Esc" << "CARTE" << 0 << "" << "p2:1";
        // The word matches only p1, through its active ingredient. Enter adds it and leaves the
        // search text in place.
        QTest::newRow("Entrée : le seul trouvé") << r << "paracetamol" << "Return" << "CARTE" << 0 << "paracetamol"
                                                 << "p2:1,p1:1";
        // Several products contain "i" and none is highlighted, so Enter has no single answer and
        // must leave the cart alone.
        QTest::newRow("Entrée : plusieurs, aucun surligné") << r << "i" << "Return" << "CARTE" << 0 << "i" << "p2:1";
        // « sirop » ne trouve que Sirop toux (rupture) ; « s » trouve Sirop toux et Sérum.
        QTest::newRow("Entrée : seul trouvé en rupture") << r << "sirop" << "Return" << "CARTE" << 0 << "sirop" << "p2:1";
        QTest::newRow("Entrée : seul vendable parmi les trouvés") << r << "s" << "Return" << "CARTE" << 0 << "s"
                                                                   << "p2:1,p5:1";
        QTest::newRow("↓ puis Entrée : le premier") << r << "" << "Down, Return" << "CARTE" << 0 << "" << "p2:1,p1:1";
        // The first Down enters the list on p1 and the second moves to p2. Space then adds one to
        // the p2 line already in the cart, hence p2:2 and no second line.
        QTest::newRow("↓ ↓ puis Espace : le deuxième") << r << "" << "Down, Down, Space" << "CARTE" << 0 << ""
                                                      << "p2:2";
        // Up from the first row gives the focus back to the search. Enter there, with an empty
        // search and several products listed, adds nothing; had the list kept the focus, p1 would
        // have been added.
        QTest::newRow("↑ revient à la recherche") << r << "" << "Down, Up, Return" << "CARTE" << 0 << "" << "p2:1";
    }

    void raccourcis()
    {
        QFETCH(QString, depuis);
        QFETCH(QString, saisie);
        QFETCH(QString, touches);
        QFETCH(QString, mode);
        QFETCH(int, ventes);
        QFETCH(QString, recherche);
        QFETCH(QString, panier);
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        // Every row starts from one p2 in the cart and the CARTE mode, set through real clicks. A
        // shortcut that does nothing thus leaves a known state behind.
        c.cliquerProduit("p2");
        c.cliquer("mode_CARTE");
        c.recherche()->setText(saisie);
        c.enfant<QWidget>(depuis)->setFocus();
        for (const QString &t : touches.split(QStringLiteral(", "))) {
            // Reads the Qt name of the key with its modifiers. "Return" and "Enter" give two
            // different keys, the main one and the keypad one, which is why the table tests both.
            const QKeyCombination k = QKeySequence(t)[0];
            QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
        }
        QTRY_COMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), ventes);
        if (ventes > 0)
            QTRY_VERIFY(c.page->dialogueFacture());
        // A paid sale keeps the CARTE mode for the next customer while its cart empties, which is
        // why the F12 rows expect CARTE with an empty cart.
        QCOMPARE(c.page->logique().mode(), mode);
        QCOMPARE(c.recherche()->text(), recherche);
        QStringList lignes;
        for (const LignePanier &l : c.page->logique().lignes())
            lignes << l.med.id + QLatin1Char(':') + QString::number(l.qte);
        QCOMPARE(lignes.join(QLatin1Char(',')), panier);
    }

    // Chaque raccourci est dit dans une bulle.
    void bullesDesRaccourcis()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        // Pairs each widget with the key names its tooltip has to contain. Only the presence of
        // each word is checked, so the rest of the wording can change freely.
        const QList<std::pair<QString, QStringList>> attendues = {
            {"mode_ESPECES", {"F1"}},
            {"mode_MOBILE_MONEY", {"F2"}},
            {"mode_CARTE", {"F3"}},
            {"mode_CREDIT", {"F4"}},
            {"boutonEncaisser", {"F12", "Ctrl+Entrée"}},
            {"rechercheProduit", {"Entrée", "↓", "Échap"}},
            {"listeProduits", {"Entrée", "Espace"}},
        };
        for (const auto &[nom, mots] : attendues)
            for (const QString &mot : mots)
                QVERIFY2(c.enfant<QWidget>(nom)->toolTip().contains(mot), qPrintable(nom + QStringLiteral(" : ") + mot));
    }

    // La douchette lue où que soit le focus ; une personne qui tape, même vite, écrit dans
    // son champ ; un collage reste un collage.
    void douchetteSurLaPage_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("touches");
        QTest::addColumn<int>("ecartMs");
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<QString>("panier"); // au départ p2:1
        // The code of p1 followed by "~", which taper turns into the Enter that a scanner sends
        // after the digits.
        const QString code = QStringLiteral("3400930000014~");
        QTest::newRow("lecture, recherche au focus") << "rechercheProduit" << code << 4 << "" << "p2:1,p1:1";
        QTest::newRow("lecture, quantité au focus") << "quantiteLigne" << code << 4 << "" << "p2:1,p1:1";
        // A slow scanner: 35 ms between keys must still count as a scan, while the 70 ms of the
        // fast typist further down must not. Any limit chosen by the page has to fall between the
        // two.
        QTest::newRow("lecture lente, liste au focus") << "listeProduits" << code << 35 << "" << "p2:1,p1:1";
        QTest::newRow("lecture, client au focus") << "choixClient" << code << 4 << "" << "p2:1,p1:1";
        QTest::newRow("lecture, Encaisser au focus") << "boutonEncaisser" << code << 4 << "" << "p2:1,p1:1";
        // p4 is withdrawn from sale and so absent from the list, yet a scan adds it. The end of
        // the test checks that its cart line says so.
        QTest::newRow("produit retiré lu") << "rechercheProduit" << "3400930000045~" << 4 << "" << "p2:1,p4:1";
        QTest::newRow("dactylo rapide, recherche") << "rechercheProduit" << "amox" << 70 << "amox" << "p2:1";
        // The quantity field starts with its "1" selected, so typing "12" gives 12. These keys may
        // be held at first but must come back to the field, in order and complete.
        QTest::newRow("dactylo rapide, quantité") << "quantiteLigne" << "12" << 90 << "" << "p2:12";
        // "^" is a marker of this test alone and stands for Ctrl+V. The pasted code arrives as one
        // block of text and not key by key, so it stays in the search, and the Enter that follows
        // adds nothing to the cart.
        QTest::newRow("collage dans la recherche") << "rechercheProduit" << "^~" << 4 << "3400930000014" << "p2:1";
    }

    void douchetteSurLaPage()
    {
        QFETCH(QString, focus);
        QFETCH(QString, touches);
        QFETCH(int, ecartMs);
        QFETCH(QString, recherche);
        QFETCH(QString, panier);
        MondeVente monde;
        Comptoir c(monde, cheminPdf(), true, LecteurCamera::delaiParDefaut, true);
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p2");
        // The client selector is a compound widget whose typing happens in its inner field, so
        // that field takes the focus. The other names can be focused directly.
        QWidget *cible = focus == u"choixClient" ? c.enfant<ComboCreation>(focus)->champ() : c.enfant<QWidget>(focus);
        cible->setFocus();
        QTest::qWait(20); // la boucle tourne entre la prise de focus et la première touche
        // The selection must be in place before the first digit; otherwise "12" would be added to
        // the existing "1" instead of replacing it.
        if (auto *champ = qobject_cast<QLineEdit *>(cible); champ && focus == u"quantiteLigne")
            QTRY_COMPARE(champ->selectedText(), QStringLiteral("1"));
        QGuiApplication::clipboard()->setText(QStringLiteral("3400930000014"));
        for (const QChar t : touches) {
            if (t == QLatin1Char('^')) {
                // The paste does not go through taper, so the clock is moved here by hand to keep
                // the same rhythm as the other keys.
                c.horloge += ecartMs;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            } else {
                c.taper(QString(t), ecartMs);
            }
        }
        QStringList lignes;
        auto panierActuel = [&] {
            QStringList l;
            for (const LignePanier &ligne : c.page->logique().lignes())
                l << ligne.med.id + QLatin1Char(':') + QString::number(ligne.qte);
            return l.join(QLatin1Char(','));
        };
        // The expected state is waited for, then checked a second time once no key is held any
        // more. Keys given back late would change the cart or the search after a first check had
        // already passed.
        QTRY_COMPARE(panierActuel(), panier);
        QTRY_COMPARE(c.recherche()->text(), recherche);
        QTRY_VERIFY(!c.page->touchesRetenues()); // plus rien ne viendra de la douchette
        QCOMPARE(c.recherche()->text(), recherche);
        QCOMPARE(panierActuel(), panier);
        // None of the digits may end up in the client field, even in the row where that field had
        // the focus.
        QCOMPARE(c.enfant<ComboCreation>("choixClient")->champ()->text(), QString());
        if (panier.contains(QLatin1String("p4"))) {
            const auto libelles = c.page->findChildren<QLabel *>("libelleLigne");
            QCOMPARE(libelles.last()->text(), QStringLiteral("Vitamine C (retiré de la vente)"));
        }
    }

    // Espèces : le montant reçu donne la monnaie à rendre, et rien de plus n'est envoyé ;
    // crédit : le reste à payer sous l'acompte.
    void monnaieEtReste()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p2");
        c.cliquerProduit("p1");
        QCOMPARE(c.texte("apercuMonnaie"), aucun);
        QTest::mouseClick(c.enfant<QLineEdit>("montantRecu"), Qt::LeftButton);
        QTest::keyClicks(c.enfant<QLineEdit>("montantRecu"), "20000");
        // One p2 at 12000 and one p1 at 2500 make 14500, so 20000 received leaves 5500 to give
        // back.
        QCOMPARE(c.texte("apercuMonnaie"), QStringLiteral("Monnaie à rendre : 5\u202F500 GNF"));
        QVERIFY(capturer(&c.fenetre, QStringLiteral("comptoir_monnaie_a_rendre")));

        c.cliquer("mode_CREDIT");
        QVERIFY(!c.enfant<QLineEdit>("montantRecu")->isVisible());
        // With no deposit typed yet, the whole total of 14500 remains due. The 4500 typed further
        // down brings it to 10000.
        QCOMPARE(c.texte("apercuReste"), QStringLiteral("Reste à payer : 14\u202F500 GNF"));
        c.choisirClient("mari");
        QTest::mouseClick(c.enfant<QLineEdit>("acompte"), Qt::LeftButton);
        QTest::keyClicks(c.enfant<QLineEdit>("acompte"), "4500");
        QCOMPARE(c.texte("apercuReste"), QStringLiteral("Reste à payer : 10\u202F000 GNF"));
        QVERIFY(capturer(&c.fenetre, QStringLiteral("comptoir_credit_reste_a_payer")));

        // Going back to cash after a deposit and a client were entered is deliberate: the deposit
        // must stay out of the request while the client goes with it.
        c.cliquer("mode_ESPECES");
        c.cliquer("boutonEncaisser");
        QTRY_COMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 1);
        const QJsonObject corps = corpsDe(monde.serveur.requetes("POST", "/api/officine/ventes").first());
        // QJsonObject returns its keys in alphabetical order, so the list is written that way. An
        // exact comparison rules out both the amount received and the deposit, which are still
        // filled in at this point.
        QCOMPARE(corps.keys(), (QStringList{"clientId", "clientNom", "lignes", "modePaiement"}));
        QTRY_VERIFY(c.page->dialogueFacture());
        // Cleared once the sale is done, so the next customer's change is not worked out from this
        // one's money.
        QCOMPARE(c.enfant<QLineEdit>("montantRecu")->text(), QString());
    }

    // ↓ depuis la recherche : la rangée courante de la liste porte un anneau de la couleur
    // de la marque ; un nom coupé se lit en entier dans sa bulle.
    void anneauDeFocus()
    {
        MondeVente monde;
        // Added before the counter is built because the page loads its catalogue then. The long
        // name is what gives the delegate something to cut.
        monde.catalogue.append(produitJson("p7", "Amoxicilline acide clavulanique enfant sachet pour suspension buvable", 9,
                                           "8000", {{"dosage", "100 mg/12,5 mg"}, {"forme", "poudre"}}));
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        auto *liste = c.enfant<ListeProduits>("listeProduits");
        c.recherche()->setFocus();
        QTest::keyClick(c.recherche(), Qt::Key_Down);
        QVERIFY(liste->hasFocus());
        QCOMPARE(liste->currentIndex().data(ModeleProduits::RoleId).toString(), QStringLiteral("p1"));
        // Leaves time for the focused row to be repainted; a picture taken at once could still
        // show the list without its ring.
        QTest::qWait(50);
        const QImage image = liste->viewport()->grab().toImage();
        const QRect r = liste->visualRect(liste->currentIndex());
        // Samples a point two pixels inside the left edge, halfway down the row, where the ring
        // passes.
        const QColor bord = image.pixelColor(r.left() + 2, r.center().y());
        // The three colour differences from (2, 128, 144) are added and must stay below 90, which
        // leaves room for the blurred edge of the stroke. For example (20, 140, 150) gives 18 + 12
        // + 6 = 36 and passes, while white gives 253 + 127 + 111 = 491 and fails.
        QVERIFY2(qAbs(bord.red() - 2) + qAbs(bord.green() - 128) + qAbs(bord.blue() - 144) < 90,
                 qPrintable(bord.name()));
        // Same horizontal position on the row of p2, which is not current: a light colour there
        // shows that the ring belongs to one row and is not a border of the whole list.
        const QColor ailleurs = image.pixelColor(r.left() + 2, liste->visualRect(c.entree("p2")).center().y());
        QVERIFY2(ailleurs.green() > 200, qPrintable(ailleurs.name()));
        QVERIFY(capturer(&c.fenetre, QStringLiteral("comptoir_focus_liste")));

        QStyleOptionViewItem option;
        option.initFrom(liste);
        // The cut is worked out from a given rectangle, so a row 420 pixels wide can be tested
        // without resizing the window. At that width p7 is cut and p2 fits.
        option.rect = QRect(0, 0, 420, ListeProduits::hauteurEntree); // la liste d'une fenêtre étroite
        QVERIFY(DelegueProduit::nomCoupe(option, c.entree("p7")));
        QVERIFY(!DelegueProduit::nomCoupe(option, c.entree("p2")));
        QCOMPARE(c.entree("p7").data().toString(),
                 QStringLiteral("Amoxicilline acide clavulanique enfant sachet pour suspension buvable 100 mg/12,5 mg · poudre"));
    }


    // The table fixes the limits for an alert threshold of 5. A stock equal to the threshold is
    // already low, zero and below are both out of stock, and the prescription note is added
    // whatever the stock.
    void marques_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("ordonnance");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("ton");
        QTest::newRow("en stock") << 12 << false << "Stock : 12" << int(MarquesProduit::Normal);
        QTest::newRow("au seuil : stock bas") << 5 << false << "Stock : 5 (stock bas)" << int(MarquesProduit::Bas);
        QTest::newRow("rupture") << 0 << false << "⛔ Rupture" << int(MarquesProduit::Rupture);
        QTest::newRow("stock négatif") << -1 << true << "⛔ Rupture · sur ordonnance" << int(MarquesProduit::Rupture);
        QTest::newRow("ordonnance") << 40 << true << "Stock : 40 · sur ordonnance" << int(MarquesProduit::Normal);
        QTest::newRow("bas et ordonnance") << 1 << true << "Stock : 1 (stock bas) · sur ordonnance"
                                           << int(MarquesProduit::Bas);
    }

    void marques()
    {
        QFETCH(int, stock);
        QFETCH(bool, ordonnance);
        QFETCH(QString, texte);
        QFETCH(int, ton);
        Medicament m;
        m.stock = stock;
        m.seuilAlerte = 5;
        m.necessiteOrdonnance = ordonnance;
        QCOMPARE(marquesProduit(m).texte, texte);
        // The tone is compared as an int because the table column stores it that way.
        QCOMPARE(int(marquesProduit(m).ton), ton);
    }

    // Chargement, liste sans les retirés, recherche non rognée, rupture non cliquable,
    // focus sur la recherche ; un libellé balisé se lit tel quel dans le panier.
    void listeEtRecherche()
    {
        MondeVente monde;
        monde.catalogue.append(produitJson("p6", "<b>Gras</b> & co", 2, "100"));
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        // p4 is missing because it is withdrawn from sale, while p3 stays listed although it is
        // out of stock: the seller can see it but not add it.
        QCOMPARE(c.listes(), (QStringList{"p1", "p2", "p3", "p5", "p6"}));
        QTRY_VERIFY(c.enfant<QLineEdit>("rechercheProduit")->hasFocus());
        QCOMPARE(c.entree("p1").data().toString(), QStringLiteral("Doliprane 500 mg (Paracétamol)"));
        QCOMPARE(c.entree("p2").data(ModeleProduits::RoleMarques).toString(), QStringLiteral("Stock : 40 · sur ordonnance"));
        QCOMPARE(c.entree("p1").data(ModeleProduits::RolePrix).toString(), QStringLiteral("2\u202F500 GNF"));
        QCOMPARE(c.texte("panierVide"), QStringLiteral("Recherchez un produit ci-contre pour l'ajouter."));
        QCOMPARE(c.encaisser()->text(), QStringLiteral("Encaisser 0 GNF"));
        QVERIFY(!c.encaisser()->isEnabled());

        c.cliquerProduit("p3"); // rupture : ni clic ni message
        QCOMPARE(c.quantite("p3"), aucun);
        QCOMPARE(c.erreur(), aucun);
        c.cliquerProduit("p6");
        c.cliquerProduit("p1");
        c.cliquerProduit("p1");
        QCOMPARE(c.quantite("p1"), QStringLiteral("2"));
        // One p6 at 100 and two p1 at 2500 make 5100. The refused click on p3 must not have added
        // anything.
        QCOMPARE(c.encaisser()->text(), QStringLiteral("Encaisser 5\u202F100 GNF"));
        QVERIFY(c.encaisser()->isEnabled());
        const auto libelles = c.page->findChildren<QLabel *>("libelleLigne");
        QCOMPARE(libelles.size(), 2);
        QCOMPARE(libelles.first()->text(), QStringLiteral("<b>Gras</b> & co"));
        // With automatic text detection the label would show the name in bold and swallow the
        // tags; plain text shows them as they were entered.
        QCOMPARE(libelles.first()->textFormat(), Qt::PlainText);
        // Le dosage suit le libellé sur la ligne du panier.
        QCOMPARE(libelles.last()->text(), QStringLiteral("Doliprane 500 mg"));

        auto *recherche = c.enfant<QLineEdit>("rechercheProduit");
        QTest::keyClicks(recherche, "chlorure");
        QCOMPARE(c.listes(), QStringList{"p5"}); // par la DCI
        // The leading space is part of the search, and no name contains " doli". Trimming it would
        // bring p1 back and break the empty result expected here.
        recherche->setText(" doli"); // non rognée : rien
        QCOMPARE(c.listes(), QStringList{});
        QCOMPARE(c.texte("aucunProduit"), QStringLiteral("Aucun produit trouvé."));
        QVERIFY(!c.enfant<ListeProduits>("listeProduits")->isVisible());
        recherche->setText("serum"); // sans accent
        QCOMPARE(c.listes(), QStringList{"p5"});
        recherche->setText("VITAMINE"); // retiré : jamais listé
        QCOMPARE(c.listes(), QStringList{});

        // Deux colonnes sur une fenêtre large, l'une sous l'autre sur une étroite.
        auto *produits = c.enfant<QWidget>("colonneProduits");
        auto *panier = c.enfant<QWidget>("cartePanier");
        // Positions are compared in page coordinates, since the two blocks need not share the same
        // parent. First the cart lies to the right; in the narrow window its top has to be at or
        // below the bottom of the products.
        QVERIFY(panier->mapTo(c.page, QPoint()).x() > produits->mapTo(c.page, QPoint()).x());
        c.fenetre.resize(700, 900);
        QTRY_VERIFY(panier->mapTo(c.page, QPoint()).y() >= produits->mapTo(c.page, QPoint(0, produits->height())).y());
        recherche->clear();
        QVERIFY(capturer(&c.fenetre, QStringLiteral("point_de_vente_etroit")));
    }

    // Each row gives a code, the connection state, the product to look at, its expected quantity
    // and messages, and the number of lookups sent to the server. An empty product id means there
    // is no cart line to check.
    void codeBarre_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("horsLigne");
        QTest::addColumn<QString>("produit");
        QTest::addColumn<QString>("qte");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("demandes"); // recherches du code envoyées au serveur
        const QString inconnu = QStringLiteral("Code-barres inconnu : 999. Associez-le au produit dans le Catalogue.");
        // The spaces around the code must be ignored. The product is already loaded, so no request
        // is sent: the last column is 0.
        QTest::newRow("chargé") << " 3400930000014 " << false << "p1" << "1" << aucun << "✔ Doliprane ajouté" << 0;
        QTest::newRow("retiré mais en stock") << "3400930000045" << false << "p4" << "1" << aucun
                                              << "✔ Vitamine C ajouté" << 0;
        QTest::newRow("en rupture") << "3400930000038" << false << "p3" << aucun
                                    << "« Sirop toux » est en rupture de stock." << aucun << 0;
        // This code belongs to no loaded product, so the page asks the server once and adds the
        // product it returns, p9, which was not in the list.
        QTest::newRow("par le serveur") << "6111234567895" << false << "p9" << "1" << aucun << "✔ Quinine ajouté" << 1;
        QTest::newRow("inconnu du serveur") << "999" << false << "" << aucun << inconnu << aucun << 1;
        // Offline the page answers from what it has loaded, with the same wording as an unknown
        // code online but without trying a request.
        QTest::newRow("hors ligne, jamais cherché") << "999" << true << "" << aucun << inconnu << aucun << 0;
        QTest::newRow("hors ligne, chargé") << "3400930000014" << true << "p1" << "1" << aucun << "✔ Doliprane ajouté" << 0;
    }

    void codeBarre()
    {
        QFETCH(QString, code);
        QFETCH(bool, horsLigne);
        QFETCH(QString, produit);
        QFETCH(QString, qte);
        QFETCH(QString, erreur);
        QFETCH(QString, info);
        QFETCH(int, demandes);
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        if (horsLigne) {
            QSignalSpy charges(c.page, &PagePointDeVente::charge);
            monde.synchro().forcerHorsLigne(true);
            QTRY_COMPARE(charges.count(), 1);
        }
        // The address is built from the trimmed code. If the page sent the spaces along, the count
        // on this path would be 0 instead of 1.
        const QString chemin = QStringLiteral("/api/pharmacies/me/catalogue/code-barre/") + code.trimmed();
        c.scanner(code);
        // The answer can be an error or a notice, sooner or later depending on whether the server
        // is asked. Waiting for either one covers every row, and the exact texts are compared
        // afterwards.
        QTRY_VERIFY(c.erreur() != aucun || c.info() != aucun);
        QCOMPARE(c.enfant<QLineEdit>("champCodeBarre")->text(), QString());
        if (!produit.isEmpty())
            QCOMPARE(c.quantite(produit), qte);
        QCOMPARE(c.erreur(), erreur);
        QCOMPARE(c.info(), info);
        QCOMPARE(monde.serveur.nombre("GET", chemin), demandes);
    }

    // Trois clics sur un stock de 3, puis un de trop ; une quantité tapée au-delà du stock
    // marque la ligne et bloque l'encaissement ; un champ vidé reprend la dernière valeur.
    // Chaque ligne dit quel lot prendre en rayon : celui qui périme le plus tôt parmi les
    // lots encore bons ; un lot périmé ou sans date n'est jamais proposé.
    void lotAPrendreDAbord()
    {
        MondeVente monde;
        // Builds one lot as the server would send it. An empty number or date becomes a JSON null,
        // which is how a lot without that information is played here.
        auto lot = [](const QString &numero, const QString &date, const QJsonObject &medicament) {
            return QJsonObject{{"id", numero}, {"numeroLot", numero.isEmpty() ? QJsonValue() : QJsonValue(numero)},
                               {"datePeremption", date.isEmpty() ? QJsonValue() : QJsonValue(date)}, {"quantite", 4},
                               {"medicament", medicament}};
        };
        const QJsonObject doliprane{{"id", "p1"}, {"libelle", "Doliprane"}};
        // With today fixed at 18 December 2025, A0 expired the day before and is skipped. Of the
        // two that remain for p1, A1 (March 2027) comes before A2 (May 2027) although A2 is first
        // in the list, so the order received must not matter.
        monde.lots = QJsonArray{lot("A2", "2027-05-31", doliprane), lot("A0", "2025-12-17", doliprane),
                                lot("A1", "2027-03-31", doliprane),
                                // Lot fait hors ligne : le produit n'est nommé que par son libellé.
                                lot("", "2026-01-10", QJsonObject{{"libelle", "Amoxicilline"}}),
                                lot("S1", "", QJsonObject{{"id", "p5"}, {"libelle", "Sérum physiologique"}})};
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        for (const char *id : {"p1", "p2", "p5"})
            c.cliquerProduit(QString::fromLatin1(id));
        // Finds the cart line through its "produit" property, then reads the lot label of that
        // line. A missing line gives its own text, so it cannot be confused with a line that has
        // no lot to show.
        auto texteLot = [&](const QString &id) {
            for (QWidget *ligne : c.fenetre.findChildren<QWidget *>(QStringLiteral("lignePanier")))
                if (ligne->property("produit").toString() == id) {
                    auto *l = ligne->findChild<QLabel *>(QStringLiteral("lotLigne"));
                    return l->isHidden() ? aucun : l->text(); // la ligne neuve se montre au tour suivant
                }
            return QStringLiteral("<pas de ligne>");
        };
        QCOMPARE(texteLot("p1"), QStringLiteral("Lot A1 · exp. 03/2027"));
        // This lot has no number, so only its expiry is shown. It also proves that the match was
        // made on the product's name, as the lot carries no id.
        QCOMPARE(texteLot("p2"), QStringLiteral("exp. 01/2026"));
        // The only lot of p5 has no date, so its label stays hidden.
        QCOMPARE(texteLot("p5"), aucun);
        QVERIFY(capturer(&c.fenetre, QStringLiteral("comptoir_lot_a_prendre")));
    }

    // Follows one line of p1, with 3 in stock, through the ways its quantity can change: clicks in
    // the list, typing, an emptied field and removal. A click beyond the stock is refused
    // outright, whereas a typed quantity is kept and flagged.
    void quantites()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        for (int i = 0; i < 4; ++i)
            c.cliquerProduit("p1");
        // The fourth click changes nothing but the message: the line stays at 3, the whole stock.
        QCOMPARE(c.quantite("p1"), QStringLiteral("3"));
        QCOMPARE(c.erreur(), QStringLiteral("Stock insuffisant pour « Doliprane » : 3 disponible(s)."));

        auto *champ = c.page->findChild<QLineEdit *>("quantiteLigne");
        QCOMPARE(champ->text(), QStringLiteral("3"));
        QTest::mouseClick(champ, Qt::LeftButton); // le focus sélectionne tout le champ
        QTRY_COMPARE(champ->selectedText(), QStringLiteral("3"));
        champ->selectAll();
        // Typing above the stock is allowed to stand so the seller can correct it. The line takes
        // 5, the button shows 5 × 2500 = 12500 and is disabled until the quantity fits again.
        QTest::keyClicks(champ, "5");
        QCOMPARE(c.erreur(), QStringLiteral("⚠️ Quantité demandée (5) supérieure au stock disponible (3) pour « Doliprane »."));
        QVERIFY(champ->property("horsStock").toBool());
        QCOMPARE(c.texte("alerteStockLigne"), QStringLiteral("⚠️ max 3 en stock"));
        QVERIFY(!c.encaisser()->isEnabled());
        QCOMPARE(c.encaisser()->text(), QStringLiteral("Encaisser 12\u202F500 GNF"));
        QVERIFY(capturer(&c.fenetre, QStringLiteral("point_de_vente_quantite")));

        champ->selectAll();
        QTest::keyClicks(champ, "2");
        QCOMPARE(c.erreur(), aucun);
        QVERIFY(!champ->property("horsStock").toBool());
        QCOMPARE(c.texte("alerteStockLigne"), aucun);
        QVERIFY(c.encaisser()->isEnabled());

        // Emptying the field does not set the quantity to zero or remove the line. The cart keeps
        // 2, and the field shows it again once it loses the focus.
        QTest::keyClick(champ, Qt::Key_Backspace);
        QCOMPARE(champ->text(), QString());
        c.enfant<QLineEdit>("rechercheProduit")->setFocus(); // le champ perd le focus
        QTRY_COMPARE(champ->text(), QStringLiteral("2"));
        QCOMPARE(c.quantite("p1"), QStringLiteral("2"));

        c.cliquer("retirerLigne");
        QCOMPARE(c.quantite("p1"), aucun);
        QCOMPARE(c.texte("panierVide"), QStringLiteral("Recherchez un produit ci-contre pour l'ajouter."));
    }

    // Vente en espèces à un client choisi : corps exact, message, facture, impression,
    // liste relue avec le stock du serveur ; le mode reste, le client est vidé.
    void venteEnLigne()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        // Passes through another mode first, so that ESPECES is the result of a click and not just
        // the starting state.
        c.cliquer("mode_MOBILE_MONEY");
        c.cliquer("mode_ESPECES");
        c.cliquerProduit("p2");
        c.cliquerProduit("p1");
        // p2 is clicked a second time after p1: it must raise the first line to 2, not open a
        // third one. The request below confirms both the merge and the order of the lines.
        c.cliquerProduit("p2");
        c.choisirClient("mari");
        QCOMPARE(c.page->logique().clientChoisi().value_or(aucun), QStringLiteral("c1"));
        // Started just before the checkout, so the single load it counts is the one the sale
        // triggers.
        QSignalSpy charges(c.page, &PagePointDeVente::charge);

        c.cliquer("boutonEncaisser");
        QTRY_VERIFY(c.page->dialogueFacture());
        const auto envois = monde.serveur.requetes("POST", "/api/officine/ventes");
        QCOMPARE(envois.size(), 1);
        QCOMPARE(corpsDe(envois.first()),
                 QJsonDocument::fromJson(R"({"lignes":[{"medicamentId":"p2","quantite":2},{"medicamentId":"p1","quantite":1}],
                     "modePaiement":"ESPECES","clientId":"c1","clientNom":"Mariama Diallo"})").object());
        QCOMPARE(c.info(), QStringLiteral("Vente enregistrée — FACT-000101."));
        QCOMPARE(c.page->dialogueFacture()->titre(), QStringLiteral("Facture FACT-000101"));
        QVERIFY(c.page->dialogueFacture()->large());
        // Two p2 at 12000 and one p1 at 2500 make 26500. The body sent holds no price or total,
        // only products and quantities.
        QCOMPARE(c.page->vueFacture()->vente()->montantTotal, Montant(26500));

        QTRY_COMPARE(charges.count(), 1); // relue après la vente
        // 40 in stock less the 2 sold. The figure is read after the reload has been counted,
        // otherwise the old row could still be there.
        QCOMPARE(c.entree("p2").data(ModeleProduits::RoleMarques).toString(), QStringLiteral("Stock : 38 · sur ordonnance"));
        QCOMPARE(c.quantite("p2"), aucun);
        QCOMPARE(c.page->logique().mode(), QStringLiteral("ESPECES"));
        QVERIFY(!c.page->logique().clientChoisi());
        QCOMPARE(c.enfant<ComboCreation>("choixClient")->champ()->text(), QString());
        // La facture ouverte garde le clavier : la recherche cachée dessous ne le prend pas.
        QTRY_VERIFY(c.page->dialogueFacture()->isAncestorOf(QApplication::focusWidget()));

        c.cliquer("boutonImprimerFacture");
        QCOMPARE(c.imprimante.titres, QStringList{"Facture FACT-000101"});
        QCOMPARE(c.imprimante.formats, QStringList{"80mm"});
        // A title alone only shows that printing was asked for; a file that is not empty shows
        // that something was written.
        QVERIFY(QFileInfo(c.pdf).size() > 0);
        c.cliquer("boutonFermerFacture");
        QVERIFY(!c.page->dialogueFacture());
        QTRY_VERIFY(c.recherche()->hasFocus());
    }

    // Crédit : refusé sans client ; un client créé depuis le sélecteur est choisi, et la
    // vente part avec un acompte de 0 ; l'échec d'une création garde la boîte ouverte.
    void venteACredit()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p5");
        c.cliquer("mode_CREDIT");
        QCOMPARE(c.texte("clientObligatoire"), QStringLiteral("(obligatoire)"));
        QVERIFY(c.enfant<QLineEdit>("acompte")->isVisible());
        c.cliquer("boutonEncaisser");
        QCOMPARE(c.erreur(), QStringLiteral("Une vente à crédit doit être associée à un client enregistré."));
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 0);

        // No client matches this name, so the dialogue opens with it already filled in, without
        // the surrounding spaces.
        c.choisirClient("  Fatou Bah ");
        QVERIFY(c.page->dialogueClient());
        QCOMPARE(c.page->dialogueClient()->titre(), QStringLiteral("Nouveau client"));
        QVERIFY(!c.page->dialogueClient()->large());
        auto *nom = c.enfant<QLineEdit>("champNom");
        QCOMPARE(nom->text(), QStringLiteral("Fatou Bah"));
        auto *enregistrer = c.enfant<QPushButton>("boutonEnregistrerClient");
        nom->selectAll();
        QTest::keyClicks(nom, " F ");
        QVERIFY(!enregistrer->isEnabled()); // moins de deux caractères une fois rogné
        nom->selectAll();
        QTest::keyClicks(nom, " Fatou Bah ");
        QVERIFY(enregistrer->isEnabled());
        QTest::keyClicks(c.enfant<QLineEdit>("champTelephone"), "+224 628 00 00 00");

        // Answers only the creation of a client. Returning nullopt leaves the other requests to
        // the fake server's usual handling, so the rest of the page keeps working.
        monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "POST" && r.chemin == QLatin1String("/api/pharmacies/me/clients"))
                return ReponseScriptee::json(422, R"({"message":["Téléphone déjà utilisé."]})");
            return std::nullopt;
        };
        QTest::mouseClick(enregistrer, Qt::LeftButton);
        QTRY_COMPARE(c.erreur(), QStringLiteral("Téléphone déjà utilisé."));
        QVERIFY(c.page->dialogueClient());
        QCOMPARE(c.texte("erreurClient"), QStringLiteral("Téléphone déjà utilisé."));
        QVERIFY(enregistrer->isEnabled());

        // Removes the forced refusal. The same button, in the dialogue that stayed open, then
        // succeeds without anything being typed again.
        monde.avant = nullptr;
        QTest::mouseClick(enregistrer, Qt::LeftButton);
        QTRY_VERIFY(!c.page->dialogueClient());
        const auto creations = monde.serveur.requetes("POST", "/api/pharmacies/me/clients");
        // The last request is the one to read, as the refused attempt was received by the server
        // too. The address was left empty and is absent from the body.
        QCOMPARE(corpsDe(creations.last()),
                 QJsonDocument::fromJson(R"({"nom":"Fatou Bah","telephone":"+224 628 00 00 00"})").object());
        QCOMPARE(c.page->logique().clientChoisi().value_or(aucun), QStringLiteral("c-srv-3"));
        QCOMPARE(c.enfant<ComboCreation>("choixClient")->champ()->text(), QStringLiteral("Fatou Bah"));

        c.cliquer("boutonEncaisser");
        QTRY_COMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 1);
        // A credit sale states its deposit even when it is 0, and it names the client by the id
        // the server gave on creation, not by the typed name alone.
        QCOMPARE(corpsDe(monde.serveur.requetes("POST", "/api/officine/ventes").first()),
                 QJsonDocument::fromJson(R"({"lignes":[{"medicamentId":"p5","quantite":1}],"modePaiement":"CREDIT",
                     "montantPaye":0,"clientId":"c-srv-3","clientNom":"Fatou Bah"})").object());
        QTRY_VERIFY(c.page->dialogueFacture());
        // Le client suivant ne paie pas à crédit sans qu'on le choisisse.
        QCOMPARE(c.page->logique().mode(), QStringLiteral("ESPECES"));
        QCOMPARE(c.enfant<QPushButton>("mode_ESPECES")->property("actif").toBool(), true);
        QCOMPARE(c.enfant<QLineEdit>("acompte")->text(), QString());
    }

    void venteRefusee_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("message du serveur") << 422 << QByteArray(R"({"message":"Stock insuffisant pour Doliprane."})")
                                            << "Stock insuffisant pour Doliprane.";
        // A refusal without any message must still tell the seller something, hence the general
        // wording.
        QTest::newRow("refus sans message") << 400 << QByteArray("{}") << "Erreur serveur.";
    }

    // Un refus du serveur s'affiche ; le panier, le client, le mode et l'acompte restent.
    void venteRefusee()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(QString, erreur);
        MondeVente monde;
        // Captures the row's status and body by reference. They are declared before the world, so
        // they outlive both it and the counter.
        monde.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "POST" && r.chemin == QLatin1String("/api/officine/ventes"))
                return ReponseScriptee::json(status, corps);
            return std::nullopt;
        };
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p1");
        c.cliquer("mode_CREDIT");
        c.choisirClient("alpha");
        QTest::keyClicks(c.enfant<QLineEdit>("acompte"), "1000");
        c.cliquer("boutonEncaisser");
        // The error is what the test waits for; only then is the refusal complete and can the rest
        // of the screen be checked as it was left.
        QTRY_COMPARE(c.erreur(), erreur);
        QCOMPARE(c.encaisser()->text(), QStringLiteral("Encaisser 2\u202F500 GNF"));
        QCOMPARE(c.quantite("p1"), QStringLiteral("1"));
        QCOMPARE(c.page->logique().clientChoisi().value_or(aucun), QStringLiteral("c2"));
        QCOMPARE(c.page->logique().mode(), QStringLiteral("CREDIT"));
        QCOMPARE(c.enfant<QLineEdit>("acompte")->text(), QStringLiteral("1000"));
        QVERIFY(!c.page->dialogueFacture());
        // A refusal is a final answer: the sale must not slip into the queue and be sent again
        // later.
        QCOMPARE(monde.synchro().pending(), 0);
    }

    // « Nouveau client » au clavier : Entrée (ou celle du pavé) dans un champ enregistre,
    // comme sur la page Clients ; un nom trop court ne part pas.
    void nouveauClientALEntree_data()
    {
        QTest::addColumn<int>("touche");
        QTest::newRow("Entrée") << int(Qt::Key_Return);
        QTest::newRow("Entrée du pavé") << int(Qt::Key_Enter);
    }

    void nouveauClientALEntree()
    {
        QFETCH(int, touche);
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        // An unknown name opens the dialogue from the keyboard alone, which is how this whole test
        // proceeds.
        c.choisirClient("Kadiatou");
        QVERIFY(c.page->dialogueClient());
        auto *nom = c.enfant<QLineEdit>("champNom");
        QTRY_COMPARE(QApplication::focusWidget(), nom);
        nom->selectAll();
        // A single letter is below the two character minimum, so Enter must do nothing and leave
        // the dialogue open. The next keys complete this same letter into the full name.
        QTest::keyClicks(nom, "K");
        QTest::keyClick(nom, Qt::Key(touche));
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/clients"), 0); // rien n'est parti : aucune attente
        QVERIFY(c.page->dialogueClient());
        QTest::keyClicks(nom, "adiatou Bah");
        auto *adresse = c.enfant<QLineEdit>("champAdresse");
        QTest::keyClicks(adresse, "Ratoma");
        // Enter is pressed in the address this time, to show that it saves from a field other than
        // the name. The phone number was left empty and does not appear in the body.
        QTest::keyClick(adresse, Qt::Key(touche));
        QTRY_VERIFY(!c.page->dialogueClient());
        const auto creations = monde.serveur.requetes("POST", "/api/pharmacies/me/clients");
        QCOMPARE(creations.size(), 1);
        QCOMPARE(corpsDe(creations.first()), (QJsonObject{{"nom", "Kadiatou Bah"}, {"adresse", "Ratoma"}}));
        QCOMPARE(c.enfant<ComboCreation>("choixClient")->champ()->text(), QStringLiteral("Kadiatou Bah"));
    }

    // Hors ligne, la base locale refuse une écriture de la vente (disque plein) à chaque
    // rang tour à tour : la page dit que la vente n'est pas enregistrée et garde le panier,
    // rien n'est en file ni décompté ; puis la base répond et la vente passe une seule fois.
    void venteRefuseeParLaBaseLocale()
    {
        MondeVente monde;
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        QSignalSpy charges(c.page, &PagePointDeVente::charge);
        monde.synchro().forcerHorsLigne(true);
        QTRY_COMPARE(charges.count(), 1);
        c.cliquerProduit("p2");
        c.cliquerProduit("p1");
        int rang = 1;
        // Each turn makes a later write fail and tries the same sale again. If a sale needs n
        // writes, ranks 1 to n fail and rank n + 1 goes through. The limit of 100 only stops a
        // sale that would never succeed.
        for (; rang < 100; ++rang) {
            // The counter runs for the life of the database, so the writes of one attempt are
            // found by difference.
            const int avant = monde.monde.base->ecrituresTentees();
            monde.monde.base->echouerEcriture(rang);
            c.cliquer("boutonEncaisser");
            QTRY_VERIFY(!c.page->logique().occupe());
            // The cart is emptied only by a sale that went through, so it tells success from
            // failure without reading the message.
            const bool ecrite = c.page->logique().lignes().isEmpty();
            // Disarmed before any check, so that a rank not reached by this attempt cannot make a
            // later, unrelated write fail.
            monde.monde.base->echouerEcriture(0);
            if (ecrite) {
                // Proves that the sale passed because it had no more writes to make. A failure
                // that was reached but ignored would give a count equal to rang or more.
                QVERIFY(monde.monde.base->ecrituresTentees() - avant < rang); // la panne n'a pas été atteinte
                break;
            }
            QVERIFY2(c.erreur().startsWith(QStringLiteral("Vente non enregistrée : la base locale du poste a refusé")),
                     qPrintable(c.erreur()));
            QVERIFY(c.erreur().contains(QStringLiteral("le panier est gardé")));
            QCOMPARE(monde.synchro().pending(), 0);
            QCOMPARE(c.quantite("p2"), QStringLiteral("1"));
            QCOMPARE(c.quantite("p1"), QStringLiteral("1"));
        }
        // Success at rank 2 or before would mean a single write at most, and the loop would then
        // have tested no failure between two steps.
        QVERIFY(rang > 2); // la vente écrit en plusieurs pas : chacun a été mis en panne
        QTRY_VERIFY(c.page->dialogueFacture());
        // Exactly one sale is waiting despite all the attempts, so the failed ones left nothing
        // behind.
        QCOMPARE(monde.synchro().pending(), 1);
        QVERIFY(c.info().startsWith(QStringLiteral("Vente enregistrée hors ligne (HL-")));
    }

    // Vente en espèces : la monnaie à rendre au comptoir, puis le ticket qui imprime le reçu,
    // la monnaie rendue et chaque produit avec son dosage (pris au catalogue : cette
    // plateforme ne donne que l'id du produit sur la ligne) ; un reçu insuffisant est refusé.
    void ticketEspecesEtDosages()
    {
        MondeVente monde;
        // Changes only the reading of a single sale, whose path ends with its id. The product's id
        // is added to each line by matching its name in the catalogue, which is what lets the page
        // look up the dosage; other requests follow their usual course.
        monde.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode != "GET" || !r.chemin.startsWith(QLatin1String("/api/officine/ventes/v-")))
                return std::nullopt;
            QJsonObject v = monde.ventes.value(r.chemin.section(QLatin1Char('/'), -1));
            QJsonArray lignes;
            for (const QJsonValue &l : v[QLatin1String("lignes")].toArray()) {
                QJsonObject ligne = l.toObject();
                for (const QJsonValue &p : monde.catalogue)
                    if (p[QLatin1String("libelle")] == ligne[QLatin1String("libelle")])
                        ligne.insert(QStringLiteral("medicamentId"), p[QLatin1String("id")]);
                lignes.append(ligne);
            }
            v.insert(QStringLiteral("lignes"), lignes);
            return MondeVente::json(200, v);
        };
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        c.cliquerProduit("p2");
        c.cliquerProduit("p1");
        auto *recu = c.enfant<QLineEdit>("montantRecu");
        QTest::mouseClick(recu, Qt::LeftButton);
        // The cart is worth 14500, so 14000 is 500 short, the amount named in the refusal.
        QTest::keyClicks(recu, "14000");
        c.cliquer("boutonEncaisser");
        QCOMPARE(c.erreur(), QStringLiteral("Espèces reçues insuffisantes : il manque 500 GNF."));
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 0); // refusé sur place, sans attente
        recu->selectAll();
        // The space between thousands is accepted, and the change is worked out on 20000 exactly
        // as if it had been typed without it.
        QTest::keyClicks(recu, "20 000");
        QCOMPARE(c.texte("apercuMonnaie"), QStringLiteral("Monnaie à rendre : 5\u202F500 GNF"));
        c.cliquer("boutonEncaisser");
        QTRY_VERIFY(c.page->dialogueFacture());
        // The cash received serves the receipt only. It stays on the workstation, although the
        // ticket prints it a few lines below.
        QVERIFY(!corpsDe(monde.serveur.requetes("POST", "/api/officine/ventes").first()).contains("montantRecu"));
        const std::optional<ContenuFacture> &contenu = c.page->vueFacture()->contenu();
        QVERIFY(contenu);
        QCOMPARE(contenu->lignes.value(0).libelle, QStringLiteral("Amoxicilline 1 g"));
        QCOMPARE(contenu->lignes.value(1).libelle, QStringLiteral("Doliprane 500 mg"));
        QCOMPARE(contenu->total, QStringLiteral("14\u202F500 GNF"));
        QCOMPARE(contenu->recu.value_or(aucun), QStringLiteral("20\u202F000 GNF"));
        QCOMPARE(contenu->monnaie.value_or(aucun), QStringLiteral("5\u202F500 GNF"));
        QCOMPARE(c.texte("factureMonnaie"), QStringLiteral("5\u202F500 GNF"));
        QVERIFY(capturer(&c.fenetre, QStringLiteral("comptoir_ticket_especes")));
    }

    // Hors ligne : la page se relit depuis le cache, la vente reçoit un numéro « HL- »
    // montré dans le message puis sur la facture, et la liste relue a le stock baissé.
    void venteHorsLigne()
    {
        MondeVente monde;
        attendre(monde.api().maPharmacie()); // en cache pour la facture locale
        Comptoir c(monde, cheminPdf());
        QVERIFY(c.attendreChargement());
        QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
        // Taken before going offline as a reference. The same count after the reload shows that
        // the list came from the cache and not from the server.
        const int lectures = monde.serveur.nombre("GET", "/api/pharmacies/me/catalogue");
        QSignalSpy charges(c.page, &PagePointDeVente::charge);
        monde.synchro().forcerHorsLigne(true);
        QTRY_COMPARE(charges.count(), 1); // le drapeau a relancé la lecture
        QCOMPARE(monde.serveur.nombre("GET", "/api/pharmacies/me/catalogue"), lectures);
        QCOMPARE(c.listes(), (QStringList{"p1", "p2", "p3", "p5"}));

        c.cliquerProduit("p1");
        c.cliquerProduit("p1");
        c.cliquerProduit("p5");
        c.choisirClient("mari");
        // Two p1 at 2500 and one p5 at 1500 make 6500. The locally built invoice must show the
        // same total further down.
        QCOMPARE(c.encaisser()->text(), QStringLiteral("Encaisser 6\u202F500 GNF"));
        QVERIFY(capturer(&c.fenetre, QStringLiteral("point_de_vente_panier")));

        c.cliquer("boutonEncaisser");
        QTRY_VERIFY(c.page->dialogueFacture());
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 0);
        // The absence of a request is not enough, as the sale could have been lost; one entry in
        // the queue shows it was kept.
        QCOMPARE(monde.synchro().pending(), 1);
        const QString numero = c.page->vueFacture()->vente()->numeroFacture.value_or(QString());
        QVERIFY2(numero.startsWith("HL-"), qPrintable(numero));
        QCOMPARE(c.info(), QStringLiteral("Vente enregistrée hors ligne (%1) — elle sera synchronisée au retour de la connexion.")
                               .arg(numero));
        QCOMPARE(c.page->dialogueFacture()->titre(), QStringLiteral("Facture ") + numero);
        QCOMPARE(c.page->vueFacture()->vente()->montantTotal, Montant(6500));

        QTRY_VERIFY(!c.page->chargementEnCours());
        // The 3 in stock less the 2 sold leave 1, and p5 goes from 5 to 4. The server knows
        // nothing of the sale yet, so these figures come from the workstation's own data.
        QCOMPARE(c.entree("p1").data(ModeleProduits::RoleMarques).toString(), QStringLiteral("Stock : 1 (stock bas)"));
        QCOMPARE(c.entree("p5").data(ModeleProduits::RoleMarques).toString(), QStringLiteral("Stock : 4 (stock bas)"));
        QCOMPARE(c.page->logique().lignes().size(), 0);
        QVERIFY(capturer(&c.fenetre, QStringLiteral("point_de_vente_facture")));

        c.cliquer("boutonImprimerFacture");
        QCOMPARE(c.imprimante.titres, QStringList{QStringLiteral("Facture ") + numero});
    }

    // Each row ends the reading in a different way: a code found, the delay running out, a source
    // that cannot be opened, no decoding at all. The 20000 ms delay is longer than the 15 seconds
    // the test waits, so those rows cannot pass just because time ran out.
    void camera_data()
    {
        QTest::addColumn<bool>("decodage");
        QTest::addColumn<bool>("ouvrable");
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("delaiMs");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("info");
        QTest::newRow("code lu") << true << true << true << 20000 << aucun << "✔ Doliprane ajouté";
        QTest::newRow("rien en vue : fin du délai, sans message") << true << true << false << 200 << aucun << aucun;
        QTest::newRow("accès refusé") << true << false << false << 20000 << "Accès caméra refusé." << aucun;
        QTest::newRow("sans détection")
            << false << true << false << 20000
            << "Scan caméra non supporté par ce navigateur. Utilisez une douchette USB ou saisissez le code." << aucun;
    }

    void camera()
    {
        QFETCH(bool, decodage);
        QFETCH(bool, ouvrable);
        QFETCH(bool, image);
        QFETCH(int, delaiMs);
        QFETCH(QString, erreur);
        QFETCH(QString, info);
        MondeVente monde;
        Comptoir c(monde, cheminPdf(), decodage, std::chrono::milliseconds(delaiMs));
        // Set after the counter is built, which works because the value is read only when the
        // camera button is clicked.
        c.sourceOuvrable = ouvrable;
        QVERIFY(c.attendreChargement());
        c.cliquer("boutonCamera");
        QCOMPARE(bool(c.source), decodage); // sans détection, aucune caméra n'est ouverte
        // The image is handed over after the click, once a source exists. It shows p1's code,
        // deliberately damaged, so the decoding has to cope with more than a perfect picture.
        if (image)
            c.source->fournir(imageCodeAbimee(imageCode(ZXing::BarcodeFormat::EAN13, "3400930000014", 300, 120)));
        // La lecture finie est détruite, sa source avec : la caméra est libérée.
        QTRY_VERIFY_WITH_TIMEOUT(!c.page->findChild<LecteurCamera *>(), 15000);
        // The pointer has emptied itself, which shows that the source was destroyed along with the
        // reader. In the row without decoding it was never set.
        QVERIFY(!c.source);
        QCOMPARE(c.erreur(), erreur);
        QCOMPARE(c.info(), info);
    }

    // La page quittée pendant un chargement ou une vente : les réponses tardives ne
    // touchent plus rien.
    void departEnPleineAttente()
    {
        MondeVente monde;
        {
            // This counter lives only to the end of the block: its first load is started and the
            // page is gone before the answer, delayed by 200 ms, can arrive.
            Comptoir c(monde, cheminPdf());
            monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
                if (r.chemin == QLatin1String("/api/pharmacies/me/catalogue")) {
                    ReponseScriptee lente = ReponseScriptee::json(200, "[]");
                    lente.delaiMs = 200;
                    return lente;
                }
                return std::nullopt;
            };
        }
        // Lets the late answer arrive before going on. If it still reached the destroyed page, the
        // failure would happen here and not in some later test.
        QVERIFY(coeurAuRepos(*monde.coeur)); // la lecture lente a fini sur un comptoir disparu
        monde.avant = nullptr;
        // Held by pointer so the test can destroy it at a chosen moment, in the middle of the
        // sale.
        auto c = std::make_unique<Comptoir>(monde, cheminPdf());
        QVERIFY(c->attendreChargement());
        c->cliquerProduit("p1");
        monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "POST" && r.chemin == QLatin1String("/api/officine/ventes")) {
                ReponseScriptee lente = ReponseScriptee::json(201, R"({"id":"v-9","numeroFacture":"FACT-9"})");
                lente.delaiMs = 200;
                return lente;
            }
            return std::nullopt;
        };
        c->cliquer("boutonEncaisser");
        // The button changes as soon as it is clicked, before any answer, and being disabled it
        // prevents a second click from sending the sale twice.
        QCOMPARE(c->encaisser()->text(), QStringLiteral("…"));
        QVERIFY(!c->encaisser()->isEnabled());
        c.reset();
        // The sale outlives the page: the request belongs to the world's core, so the server still
        // receives it, once, after the counter has been destroyed.
        QTRY_COMPARE(monde.serveur.nombre("POST", "/api/officine/ventes"), 1);
        QVERIFY(coeurAuRepos(*monde.coeur)); // la réponse est arrivée sur un comptoir disparu
    }

    // Le comptoir est monté sur « /vente ».
    void route()
    {
        // Starts from an empty registry and calls the registration function alone, so the route
        // can only come from there.
        RegistreRoutes registre;
        enregistrerPagesVente(registre);
        QVERIFY(registre.contient(QStringLiteral("/vente")));
    }
};

// Provides the main function along with the application object that the widgets need. The include
// that follows brings in the generated meta-object code, required because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestPagePointDeVente)
#include "test_page_point_de_vente.moc"
