// Le comptoir monté sur « /vente » dans le vrai cadre : entrée de navigation, chargement,
// focus, douchette ; une boîte ouverte part avec la page, le panier reste pour le retour
// et disparaît à la déconnexion.
#include "frame/banc_cadre.h"
#include "sales/monde_vente.h"
#include "support/reponses_boites.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/modale.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/sales/pages_vente.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Drives the sales counter mounted at /vente in the real window frame, against a scripted server.
// Each test registers the sales pages, restores a remembered session, hooks the catalogue request
// and starts the bench before it navigates. Input then goes through widget events, and results are
// read both from the widgets and from the page's logic object. Leaving /vente destroys the page,
// so the page and its fields are looked up again after each return, and a QPointer tells when the
// former page is gone.
class TestComptoirDansCadre : public QObject
{
    Q_OBJECT

    static QList<Modale *> boitesVisibles(QWidget *fenetre)
    {
        // findChildren searches the whole tree, so boxes nested in a page count too. Boxes that
        // exist but are hidden are left out.
        QList<Modale *> visibles;
        for (Modale *m : fenetre->findChildren<Modale *>())
            if (m->isVisible())
                visibles << m;
        return visibles;
    }

private Q_SLOTS:
    void montageEtDepart()
    {
        BancCadre b;
        enregistrerPagesVente(b.registre);
        b.monde.sessionMemorisee(QStringLiteral("admin"));
        // Only p1 carries a bar code, so a scan of 3400930000014 can add nothing but Doliprane.
        // Its stock of 3 covers the quantity of 2 reached further down.
        const QJsonArray catalogue{produitJson("p1", "Doliprane", 3, "2500", {{"codeBarre", "3400930000014"}}),
                                   produitJson("p2", "Amoxicilline", 40, "12000")};
        // The catalogue is captured by value, so the hook holds its own copy. Returning nullopt
        // leaves a request without a scripted answer from this hook.
        b.monde.avant = [catalogue](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "GET" && r.chemin == QLatin1String("/api/pharmacies/me/catalogue"))
                return ReponseScriptee::json(200, QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
            return std::nullopt;
        };
        b.demarrer();
        b.attendreLectureDAvance();
        // Qt reports hasFocus() only in an active window, so the focus checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));

        // The navigation entries share one object name; only their text tells them apart.
        QPushButton *entree = nullptr;
        for (QPushButton *e : b.fenetre.findChildren<QPushButton *>(QStringLiteral("entreeNavigation")))
            if (e->text() == QLatin1String("Point de vente"))
                entree = e;
        b.cliquer(entree);
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/vente"));
        QCOMPARE(b.cadre()->entreesActives(), QStringList{"Point de vente"});
        auto *page = b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente"));
        QVERIFY(page);
        // The products arrive through the event loop, hence the retrying check. The scan below
        // needs them loaded to find the code.
        QTRY_COMPARE(page->logique().produits().size(), 2);
        QTRY_VERIFY(b.visible<QLineEdit>(QStringLiteral("rechercheProduit"))->hasFocus());

        // La douchette tape dans le champ du code puis Entrée.
        auto *code = b.visible<QLineEdit>(QStringLiteral("champCodeBarre"));
        b.cliquer(code);
        QTest::keyClicks(code, "3400930000014");
        QTest::keyClick(code, Qt::Key_Return);
        // No retry here: the line must be in the cart as soon as Return has been handled.
        QCOMPARE(page->logique().lignes().size(), 1);
        QVERIFY(!b.capture(QStringLiteral("point_de_vente_cadre")).isEmpty());

        // Une boîte ouverte au moment du départ part avec la page.
        auto *choix = b.visible<ComboCreation>(QStringLiteral("choixClient"));
        // A name that matches no known client, confirmed with Return, opens the client creation
        // box. It is left open on purpose for the navigation that follows.
        b.cliquer(choix->champ());
        QTest::keyClicks(choix->champ(), "Fatou Bah");
        QTest::keyClick(choix->champ(), Qt::Key_Return);
        QVERIFY(page->dialogueClient() && page->dialogueClient()->isVisible());
        // The raw pointer would dangle once the page is deleted, whereas the QPointer turns null,
        // and that is what the wait below observes.
        QPointer<PagePointDeVente> ancienne(page);
        b.routeur().naviguer(QStringLiteral("/"));
        QTRY_VERIFY(!ancienne);
        // The search starts from the window, so a box attached outside the page would be caught as
        // well.
        QVERIFY(boitesVisibles(&b.fenetre).isEmpty());

        // De retour : le panier est là, les messages sont partis.
        b.routeur().naviguer(QStringLiteral("/vente"));
        page = b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente"));
        QVERIFY(page);
        QTRY_COMPARE(page->logique().produits().size(), 2);
        // This is a new page object, so the line can only come from a cart kept outside the page.
        // The logic and the displayed labels must agree on it.
        QCOMPARE(page->logique().lignes().size(), 1);
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("libelleLigne")).size(), 1);
        QVERIFY(!page->logique().info());
        QVERIFY(!page->dialogueClient());

        // Une douchette lue hors du champ du code : le produit s'ajoute, la recherche reste vide.
        auto *recherche = b.visible<QLineEdit>(QStringLiteral("rechercheProduit"));
        QTRY_VERIFY(recherche->hasFocus());
        // Keys sent without a delay imitate the burst of a scanner; the other focus test types at
        // 70 ms per key to pass for a person.
        QTest::keyClicks(recherche, "3400930000014");
        QTest::keyClick(recherche, Qt::Key_Return);
        // The second scan raises the existing line from 1 to 2. value(0) gives a default line if
        // the cart is empty, so a failure shows as a mismatch, not a crash.
        QTRY_COMPARE(page->logique().lignes().value(0).qte, 2);
        QCOMPARE(recherche->text(), QString());

        // Un clic sur le fond de la page rend le curseur à la recherche (pas au cadre qui défile).
        auto *colonne = b.visible<QWidget>(QStringLiteral("colonnePanier"));
        // Clicking a payment mode first takes the focus away from the search; otherwise the check
        // after the background click would prove nothing.
        b.cliquer(b.visible<QWidget>(QStringLiteral("mode_CARTE")));
        QVERIFY(!recherche->hasFocus());
        // The point is halfway across and 4 pixels above the bottom edge, to hit the column itself
        // and not one of its children.
        QTest::mouseClick(colonne, Qt::LeftButton, {}, QPoint(colonne->width() / 2, colonne->height() - 4));
        QTRY_VERIFY(recherche->hasFocus());

        // Déconnexion puis reconnexion : le panier est oublié.
        ancienne = page;
        b.session().logout();
        QTRY_VERIFY(!ancienne);
        // The login must be finished before navigating, so the call is waited for here.
        attendre(b.session().login(QStringLiteral("admin1"), QStringLiteral("secret")));
        b.routeur().naviguer(QStringLiteral("/vente"));
        QTRY_VERIFY(b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente")));
        page = b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente"));
        QVERIFY(page->logique().lignes().isEmpty());
    }

    // Hors ligne comme en ligne, la page ouverte depuis la navigation met le curseur dans la
    // recherche (une douchette ne tape pas dans le bouton de navigation) ; au retour, le texte
    // d'avant est sélectionné, et la frappe le remplace.
    void focusHorsLigneEtRetour()
    {
        BancCadre b;
        enregistrerPagesVente(b.registre);
        b.monde.sessionMemorisee(QStringLiteral("admin"));
        const QJsonArray catalogue{produitJson("p1", "Doliprane", 3, "2500"), produitJson("p2", "Amoxicilline", 40, "12000")};
        b.monde.avant = [catalogue](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "GET" && r.chemin == QLatin1String("/api/pharmacies/me/catalogue"))
                return ReponseScriptee::json(200, QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
            return std::nullopt;
        };
        b.demarrer();
        b.attendreLectureDAvance();
        QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
        // Going offline comes after the read-ahead has finished; the two products expected below
        // must then appear without a connection.
        b.synchro().forcerHorsLigne(true);
        QPushButton *entree = nullptr;
        for (QPushButton *e : b.fenetre.findChildren<QPushButton *>(QStringLiteral("entreeNavigation")))
            if (e->text() == QLatin1String("Point de vente"))
                entree = e;
        b.cliquer(entree);
        auto *page = b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente"));
        QVERIFY(page);
        QTRY_COMPARE(page->logique().produits().size(), 2);
        auto *recherche = b.visible<QLineEdit>(QStringLiteral("rechercheProduit"));
        // The keys that follow go to whichever widget has the focus, not to the search field by
        // name, so a misplaced cursor would lose the text.
        QTRY_VERIFY(recherche->hasFocus());
        // Frappe humaine (plus lente qu'une douchette).
        QTest::keyClicks(QApplication::focusWidget(), "Doli", Qt::NoModifier, 70);
        QTRY_COMPARE(recherche->text(), QStringLiteral("Doli"));

        QCOMPARE(page->logique().recherche(), QStringLiteral("Doli"));
        b.routeur().naviguer(QStringLiteral("/"));
        b.routeur().naviguer(QStringLiteral("/vente"));
        recherche = b.visible<QLineEdit>(QStringLiteral("rechercheProduit"));
        QVERIFY(recherche);
        QTRY_VERIFY(recherche->hasFocus());
        // The whole text has to be selected: without that, typing "Amox" would give "DoliAmox" or
        // similar instead of replacing it.
        QCOMPARE(recherche->selectedText(), QStringLiteral("Doli"));
        QTest::keyClicks(recherche, "Amox", Qt::NoModifier, 70);
        QTRY_COMPARE(recherche->text(), QStringLiteral("Amox"));
    }

    // Une vente encore en route quand le vendeur quitte le comptoir, puis refusée : l'issue
    // lui parvient dans la fenêtre (la vente nommée, le message du serveur) et le panier
    // l'attend au retour ; rien n'est jeté en silence.
    void venteRefuseePendantLAbsence()
    {
        BancCadre b;
        enregistrerPagesVente(b.registre);
        b.monde.sessionMemorisee(QStringLiteral("admin"));
        // A stock of 30 is ample for the two boxes sold, so the refusal comes from the scripted
        // server alone.
        const QJsonArray catalogue{produitJson("p1", "Doliprane", 30, "2500"), produitJson("p2", "Amoxicilline", 40, "12000")};
        b.monde.avant = [catalogue](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "GET" && r.chemin == QLatin1String("/api/pharmacies/me/catalogue"))
                return ReponseScriptee::json(200, QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
            if (r.methode == "POST" && r.chemin == QLatin1String("/api/officine/ventes")) {
                ReponseScriptee refus = ReponseScriptee::json(409, R"({"message":"Stock insuffisant pour Doliprane."})");
                // The 300 ms delay leaves time to quit the page between the arrival of the request
                // and its refusal.
                refus.delaiMs = 300;
                return refus;
            }
            return std::nullopt;
        };
        b.demarrer();
        b.attendreLectureDAvance();
        b.routeur().naviguer(QStringLiteral("/vente"));
        auto *page = b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente"));
        QVERIFY(page);
        QTRY_COMPARE(page->logique().produits().size(), 2);
        auto *liste = b.visible<QListView>(QStringLiteral("listeProduits"));
        QVERIFY(liste);
        // Row 0 is clicked twice and row 1 once: 2 × 2500 + 12000 = 17000. visualRect gives
        // viewport coordinates, which is why the viewport receives the click.
        for (int rang : {0, 0, 1}) {
            const QRect r = liste->visualRect(liste->model()->index(rang, 0));
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
        }
        QTRY_COMPARE(page->logique().total(), Montant(17000));
        QPointer<PagePointDeVente> ancienne(page);
        b.cliquer(b.visible<QPushButton>(QStringLiteral("boutonEncaisser")));
        // Navigation waits until the server has received the sale, so that the page is left with a
        // request under way.
        QTRY_COMPARE(b.monde.serveur.nombre("POST", "/api/officine/ventes"), 1);
        b.routeur().naviguer(QStringLiteral("/"));
        QTRY_VERIFY(!ancienne);

        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteMessage"), 5000);
        QVERIFY(boite);
        // The message counts units, not cart lines: 2 + 1 = 3 articles on two lines.
        QCOMPARE(test::texteBoite(boite),
                 QStringLiteral("La vente de 3 articles (%1) n’a pas été enregistrée : Stock insuffisant pour Doliprane.\n"
                                "Son panier vous attend au Point de vente.")
                     .arg(formaterMontant(2 * 2500 + 12000)));
        QVERIFY(test::repondreBoite(QStringLiteral("boiteMessage"), true));

        b.routeur().naviguer(QStringLiteral("/vente"));
        page = b.visible<PagePointDeVente>(QStringLiteral("pagePointDeVente"));
        QVERIFY(page);
        QCOMPARE(page->logique().lignes().size(), 2);
        QCOMPARE(page->logique().total(), Montant(17000));
        // The refusal must also release the busy state, though the page that sent the sale no
        // longer exists.
        QVERIFY(!page->logique().occupe());
    }
};

QTEST_MAIN(TestComptoirDansCadre)
#include "test_comptoir_dans_cadre.moc"
