// Le catalogue devant le vrai cœur et une officine factice : recherche, fiche (création,
// modification, champs vidés), retrait et remise en vente, photo (fiche et carte, fichiers
// refusés, envoi bloqué, création puis photo en échec sans seconde création), hors ligne,
// chargeur d'images (repli, jamais deux requêtes pour une image).
#include "stock/monde_stock.h"
#include "support/capture.h"
#include "ui/widgets/chargeur_images.h"
#include "ui/widgets/theme.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/page_catalogue.h"
#include "ui/stock/vue_cartes.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// A window holding the catalogue page, with shortcuts to type, click and save as a user would. The
// window is declared after the temporary folder, so it is destroyed first and takes the page with
// it while the folder still exists. The MondeStock is only referenced and must outlive the bench.
struct Catalogue
{
    MondeStock &monde;
    QTemporaryDir dossier;
    QWidget fenetre;
    PageCatalogue *page = nullptr;
    QString fichierChoisi; // ce que le sélecteur « choisit » ; vide : annulé

    explicit Catalogue(MondeStock &m, QString cache = {}) : monde(m)
    {
        // The width matters: grilleEtTextes expects three columns at this size.
        fenetre.resize(1280, 900);
        auto *v = new QVBoxLayout(&fenetre);
        // Without a given path, the image cache goes into this bench's own temporary folder, so no
        // image is left over from another test.
        DependancesCatalogue d{.api = monde.api(), .reseau = monde.coeur->transport().reseau(),
                               .dossierImages = cache.isEmpty() ? dossier.filePath(QStringLiteral("images")) : cache};
        // Stands in for the file dialog and answers before returning, so a click on the photo
        // button has its effect by the time mouseClick comes back. For a cancelled choice the
        // continuation is simply not called.
        d.choisirImage = [this](QWidget *, std::function<void(const QString &)> suite) {
            if (!fichierChoisi.isEmpty())
                suite(fichierChoisi);
        };
        page = new PageCatalogue(std::move(d), &fenetre);
        v->addWidget(page);
        fenetre.show();
    }
    // Runs the event loop until the page has finished loading; false after ten seconds, which the
    // callers turn into a failure with QVERIFY.
    bool attendreChargement() const
    {
        return QTest::qWaitFor([this] { return !page->chargementEnCours(); }, 10000);
    }
    // The file is closed when f goes out of scope, so its content is on disk by the time the
    // caller uses the returned path.
    QString fichier(const QString &nom, const QByteArray &octets)
    {
        QFile f(dossier.filePath(nom));
        f.open(QIODevice::WriteOnly);
        f.write(octets);
        return f.fileName();
    }
    // Rank among the rows currently shown, so it depends on the search and on the last load; -1
    // when the product is not there.
    int ligne(const QString &id) const
    {
        for (int i = 0; i < page->modele().rowCount(); ++i)
            if (page->modele().produit(i).id == id)
                return i;
        return -1;
    }
    // The click goes to the viewport, the widget that receives mouse events in an item view. Zone
    // 0 is the thumbnail and zone 2 the status link.
    void cliquerZone(int rang, int zone)
    {
        QTest::mouseClick(page->grille()->viewport(), Qt::LeftButton, {}, page->grille()->zone(rang, zone).center());
    }
    VueFormulaireProduit *form() const { return page->formulaire(); }
    // Selecting first makes the insertion replace the old text, and an empty text clears the
    // field. The field must exist in the open form: champ gives null for one that is absent, such
    // as the stock when modifying.
    void saisir(const QString &cle, const QString &texte)
    {
        QLineEdit *c = form()->champ(cle);
        c->selectAll();
        c->insert(texte);
    }
    bool enregistrer()
    {
        // The spy is set up before the click and its count is read before waiting: an action that
        // ended during the click would otherwise be missed, and wait would sit there for a second
        // signal. True means that the action ended, not that it succeeded.
        QSignalSpy fin(page, &PageCatalogue::actionTerminee);
        QTest::mouseClick(form()->bouton(), Qt::LeftButton);
        return fin.count() > 0 || fin.wait(10000);
    }
};

} // namespace

// Most tests build their own MondeStock, then a Catalogue on top of it, so nothing passes from one
// to the next. A slot ending in _data fills the rows for the test of the same name, which then
// runs once per row.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so that widgets are measured and captured with the theme
    // applied.
    void initTestCase() { appliquerTheme(*qApp); }

    void recherche_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("attendus");
        // An empty search hides nothing, not even p4, which has been withdrawn from sale.
        QTest::newRow("vide : tout") << "" << QStringList{"p1", "p2", "p3", "p4"};
        QTest::newRow("minuscules, nom en capitales et DCI") << "amox" << QStringList{"p2"};
        QTest::newRow("DCI, autre casse") << "PARACÉTAMOL" << QStringList{"p1"};
        QTest::newRow("DCI sans accents") << "paracetamol" << QStringList{"p1"};
        QTest::newRow("partie du code-barres") << "093000" << QStringList{"p1"};
        // The search text is not trimmed: « Sirop toux » ends right after the x, so the trailing
        // space finds nothing.
        QTest::newRow("espace gardée") << "toux " << QStringList{};
        QTest::newRow("rien") << "zzz" << QStringList{};
    }
    void recherche()
    {
        QFETCH(QString, texte);
        QFETCH(QStringList, attendus);
        // Serves here as a source of products; the model is tried without a page. The comparison
        // covers the order of the ids as well as their presence.
        MondeStock monde;
        QList<Medicament> produits;
        for (const QJsonValue &v : monde.catalogue)
            produits.append(Medicament::depuisJson(v));
        ModeleCatalogue modele;
        modele.definirProduits(produits);
        modele.definirRecherche(texte);
        QStringList obtenus;
        for (int i = 0; i < modele.rowCount(); ++i)
            obtenus << modele.produit(i).id;
        QCOMPARE(obtenus, attendus);
    }

    // Taper, effacer, retaper : chaque recherche donne ce que donne la même recherche sur une
    // liste neuve, quel que soit le chemin (résultats précédents réutilisés).
    void rechercheFrappeParFrappe()
    {
        MondeStock monde;
        QList<Medicament> produits;
        for (const QJsonValue &v : monde.catalogue)
            produits.append(Medicament::depuisJson(v));
        auto ids = [](const ModeleCatalogue &m) {
            QStringList l;
            for (int i = 0; i < m.rowCount(); ++i)
                l << m.produit(i).id;
            return l;
        };
        // This model keeps its state through the whole sequence, whereas the one built in the loop
        // starts from the full list at each step and gives the expected result.
        ModeleCatalogue suivi;
        suivi.definirProduits(produits);
        // The steps mix longer, shorter, emptied and differently cased texts. The delicate ones
        // widen the search: no product contains « ér », so going on to « e » must bring Doliprane
        // back, which is impossible if the model only filters its previous, empty result. « 34 »
        // then « 3 » then « 30 » does the same kind of thing with the barcode.
        const QStringList frappes{"p", "pa", "par", "para", "parac", "para", "pa", "pA", "pAr", "",
                                  "3", "34", "3", "30", "", "é", "ér", "e", "", "toux", "tou", "to"};
        for (const QString &texte : frappes) {
            suivi.definirRecherche(texte);
            ModeleCatalogue neuf;
            neuf.definirProduits(produits);
            neuf.definirRecherche(texte);
            QCOMPARE(ids(suivi), ids(neuf));
        }
    }

    // Names ignore case, the barcode does not: « B-12x » is a part of « AB-12x », while « b-12X »
    // differs by its case alone and must not match. The label « Test » contains neither, so the
    // barcode decides by itself.
    void codeBarreSensibleALaCasse()
    {
        Medicament m;
        m.libelle = QStringLiteral("Test");
        m.codeBarre = QStringLiteral("AB-12x");
        QVERIFY(correspondRecherche(m, QStringLiteral("B-12x")));
        QVERIFY(!correspondRecherche(m, QStringLiteral("b-12X")));
    }

    void grilleEtTextes()
    {
        MondeStock monde;
        Catalogue c(monde);
        // Read before the event loop has run, while the load started by the page is still pending.
        // After attendreChargement this text would no longer be there to check.
        QCOMPARE(c.fenetre.findChild<QLabel *>(QStringLiteral("catalogueVide"))->text(),
                 QStringLiteral("Chargement du catalogue…"));
        QVERIFY(c.attendreChargement());
        QCOMPARE(c.page->modele().rowCount(), 4);
        QCOMPARE(c.page->grille()->colonnes(), 3);
        const QAbstractItemModel &m = c.page->modele();
        // With three columns, rank 2 closes the first row and rank 3 opens the second; comparing
        // the tops of the rectangles checks the real layout, not just the number of columns.
        QCOMPARE(c.page->grille()->visualRect(m.index(2, 0)).top(), c.page->grille()->visualRect(m.index(0, 0)).top());
        QVERIFY(c.page->grille()->visualRect(m.index(3, 0)).top() > c.page->grille()->visualRect(m.index(0, 0)).top());
        auto *recherche = c.fenetre.findChild<QLineEdit *>(QStringLiteral("rechercheCatalogue"));
        QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher (nom, DCI, code-barres)…"));
        enregistrerCapture(&c.fenetre, QStringLiteral("catalogue-page"));
        recherche->setText(QStringLiteral("zzz"));
        auto *vide = c.fenetre.findChild<QLabel *>(QStringLiteral("catalogueVide"));
        // The message takes the place of the grid and quotes the search as typed.
        QVERIFY(vide->isVisible());
        QCOMPARE(vide->text(), QStringLiteral("Aucun produit ne correspond à « zzz »."));
        QVERIFY(!c.page->grille()->isVisible());
    }

    void nomTropCourt()
    {
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        c.page->ouvrirNouveau();
        // Three characters typed, but one once the spaces are removed, and one is too short. The
        // price is valid, so the label is the cause of the refusal.
        c.saisir(QStringLiteral("libelle"), QStringLiteral(" D "));
        c.saisir(QStringLiteral("prix"), QStringLiteral("100"));
        // The button stays active: the refusal comes at the click, with a message that says why.
        QVERIFY(c.form()->bouton()->isEnabled());
        QTest::mouseClick(c.form()->bouton(), Qt::LeftButton);
        QCOMPARE(c.page->message(), QStringLiteral("Le libellé et le prix de vente sont obligatoires."));
        // Leaves a request sent by mistake the time to reach the server; counting at once could
        // give 0 for the wrong reason.
        QTest::qWait(50);
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/catalogue"), 0);
    }

    // Un prix refusé s'écrit sous son champ, qui prend le curseur ; rien n'est envoyé.
    void refusSousLeChamp_data()
    {
        // The key names the field to fill and also ends the name of its error label, erreur_prix
        // for example.
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("message");
        QTest::newRow("prix 0") << "prix" << "0" << messagesStock::prixVente;
        // Readable as a number in scientific notation, yet refused as a price.
        QTest::newRow("prix 1e20") << "prix" << "1e20" << messagesStock::prixVente;
        QTest::newRow("achat négatif") << "prixAchat" << "-5" << messagesStock::prixAchat;
        // The threshold is a whole number, so a decimal comma is refused rather than rounded.
        QTest::newRow("seuil fractionnaire") << "seuilAlerte" << "2,5" << messagesStock::seuilAlerte;
    }
    void refusSousLeChamp()
    {
        QFETCH(QString, cle);
        QFETCH(QString, saisie);
        QFETCH(QString, message);
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        c.page->ouvrirNouveau();
        // The two required fields are filled correctly first, so the row's value is the one fault
        // left. For the price rows, the next entry replaces 2500.
        c.saisir(QStringLiteral("libelle"), QStringLiteral("Efferalgan"));
        c.saisir(QStringLiteral("prix"), QStringLiteral("2500"));
        c.saisir(cle, saisie);
        QTest::mouseClick(c.form()->bouton(), Qt::LeftButton);
        auto *sous = c.form()->findChild<QLabel *>(QStringLiteral("erreur_") + cle);
        QVERIFY(sous);
        QCOMPARE(sous->text(), message);
        // Asks whether the label would show inside the form, whatever the state of the window
        // around it.
        QVERIFY(sous->isVisibleTo(c.form()));
        // Focus can arrive a little later, with the activation of the window, hence the repeated
        // check.
        QTRY_VERIFY(c.form()->champ(cle)->hasFocus());
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/catalogue"), 0);
    }

    void creationStockVide()
    {
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        c.page->ouvrirNouveau();
        QCOMPARE(c.page->dialogue()->titre(), QStringLiteral("Nouveau médicament"));
        // A new form proposes a stock of 0 and a threshold of 10. The threshold is left alone
        // below and must be found again in the body sent.
        QCOMPARE(c.form()->champ(QStringLiteral("stock"))->text(), QStringLiteral("0"));
        QCOMPARE(c.form()->champ(QStringLiteral("seuilAlerte"))->text(), QStringLiteral("10"));
        c.saisir(QStringLiteral("libelle"), QStringLiteral("  Efferalgan "));
        // The space separates the thousands: the body must carry the number 12500, not a text.
        c.saisir(QStringLiteral("prix"), QStringLiteral("12 500"));
        c.saisir(QStringLiteral("stock"), QString());
        c.saisir(QStringLiteral("dosage"), QStringLiteral(" 1 g"));
        c.form()->findChild<QCheckBox *>(QStringLiteral("caseOrdonnance"))->setChecked(true);
        enregistrerCapture(&c.fenetre, QStringLiteral("catalogue-dialogue-nouveau"));
        QVERIFY(c.enregistrer());
        // The whole body is compared, so one key too many fails as well. The label loses its
        // spaces but the dosage keeps its own, the emptied stock becomes 0, and fields left blank,
        // such as the DCI, are absent rather than sent empty.
        QCOMPARE(monde.corps("POST", QStringLiteral("/api/pharmacies/me/catalogue")),
                 (QList<QJsonObject>{QJsonObject{{"libelle", "Efferalgan"}, {"prix", 12500}, {"dosage", " 1 g"},
                                                 {"seuilAlerte", 10}, {"necessiteOrdonnance", true}, {"stock", 0}}}));
        QVERIFY(!c.page->dialogue()->isOpen());
        // Four products at the start, plus the new one that the fake server has added to its list.
        QCOMPARE(c.page->modele().rowCount(), 5);
    }

    void modificationChampVide()
    {
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        // p4 has a purchase price of 1234567.00, shown without its zero decimals. The form then
        // moves to p1 without being closed, and must show the values of p1.
        c.page->ouvrirModification(c.ligne(QStringLiteral("p4")));
        QCOMPARE(c.page->dialogue()->titre(), QStringLiteral("Modifier le médicament"));
        QVERIFY(!c.form()->champ(QStringLiteral("stock"))); // pas de stock initial
        QCOMPARE(c.form()->champ(QStringLiteral("prixAchat"))->text(), QStringLiteral("1234567"));
        c.page->ouvrirModification(c.ligne(QStringLiteral("p1")));
        QCOMPARE(c.form()->champ(QStringLiteral("dci"))->text(), QStringLiteral("Paracétamol"));
        // A cleared field is left out of the request. The fake server merges what it receives, so
        // it keeps the old DCI here; the test is about the body sent.
        c.saisir(QStringLiteral("dci"), QString());
        enregistrerCapture(&c.fenetre, QStringLiteral("catalogue-dialogue-modifier"));
        QVERIFY(c.enregistrer());
        // With no request received, value(0) gives an empty object, which passes the three absence
        // checks below. The barcode comparison is the one that proves a PATCH really arrived.
        const QJsonObject corps = monde.corps("PATCH", QStringLiteral("/api/pharmacies/me/catalogue/p1")).value(0);
        QVERIFY(!corps.contains("dci"));
        QVERIFY(!corps.contains("stock"));
        QVERIFY(!corps.contains("statut"));
        QCOMPARE(corps.value("codeBarre"), QJsonValue(QStringLiteral("3400930000014")));
    }

    void retirerEtReactiver_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("lien");
        QTest::addColumn<QString>("envoye");
        QTest::newRow("actif") << "p1" << "Retirer" << "RETIRE";
        // Out of stock counts as not active: the product is offered reactivation, not withdrawal.
        QTest::newRow("rupture") << "p3" << "Réactiver" << "ACTIF";
        QTest::newRow("retiré") << "p4" << "Réactiver" << "ACTIF";
    }
    void retirerEtReactiver()
    {
        QFETCH(QString, id);
        QFETCH(QString, lien);
        QFETCH(QString, envoye);
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        const int rang = c.ligne(id);
        // ACTIF gives « Retirer », any other status gives « Réactiver ».
        QCOMPARE(c.page->modele().produit(rang).statut == QLatin1String("ACTIF") ? QStringLiteral("Retirer")
                                                                                  : QStringLiteral("Réactiver"),
                 lien);
        QSignalSpy fin(c.page, &PageCatalogue::actionTerminee);
        if (id == QLatin1String("p4")) {
            // Au clavier : la carte choisie, la touche Menu, l'action de statut.
            c.page->grille()->setCurrentIndex(c.page->modele().index(rang, 0));
            c.page->grille()->setFocus();
            // Opened from the keyboard, the event carries no useful position, so the menu has to
            // apply to the current card. That is why the index is set beforehand.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QApplication::sendEvent(c.page->grille(), &menu);
            // The menu can be looked up here because sendEvent has already returned: the page must
            // show it without blocking until it closes.
            QMenu *m = c.fenetre.findChild<QMenu *>(QStringLiteral("menuCarte"));
            QVERIFY(m);
            QCOMPARE(m->actions().at(2)->text(), lien);
            m->actions().at(2)->trigger();
            m->close();
        } else {
            // p1 and p3 go through the mouse, so the rows together cover both ways to change a
            // status.
            c.cliquerZone(rang, 2);
        }
        QVERIFY(fin.wait(5000));
        // The status travels alone: resending the rest of the product could overwrite a change
        // made elsewhere in the meantime.
        QCOMPARE(monde.corps("PATCH", QStringLiteral("/api/pharmacies/me/catalogue/") + id),
                 (QList<QJsonObject>{QJsonObject{{"statut", envoye}}}));
        // The rank is looked up again, since the list may have been read anew after the action.
        QCOMPARE(c.page->modele().produit(c.ligne(id)).statut, envoye);
    }

    void creeePuisPhotoEchoueSansSecondeCreation()
    {
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        // Scripted for a single answer: the first upload fails with 500, the second falls through
        // to the fake server, which accepts it. The id is known in advance because the first
        // product created is srv-p1.
        monde.serveur.programmer("POST", QStringLiteral("/api/pharmacies/me/catalogue/srv-p1/photo"),
                                 ReponseScriptee::json(500, R"({"message":"Stockage des photos indisponible."})"));
        c.fichierChoisi = c.fichier(QStringLiteral("photo.png"), imagePng(Qt::red));
        c.page->ouvrirNouveau();
        QTest::mouseClick(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto")), Qt::LeftButton);
        QCOMPARE(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto"))->text(), QStringLiteral("Changer la photo"));
        c.saisir(QStringLiteral("libelle"), QStringLiteral("Smecta"));
        c.saisir(QStringLiteral("prix"), QStringLiteral("4000"));
        // The creation succeeds, then the photo fails; the action ends all the same, so this
        // returns true and the failure is read in the message.
        QVERIFY(c.enregistrer());
        QCOMPARE(c.page->message(), QStringLiteral("Stockage des photos indisponible."));
        QVERIFY(c.page->dialogue()->isOpen());
        // The page has kept the id of the product it created. The dialog stays open as a
        // modification of that product, which is what stops the next click from creating it twice.
        QCOMPARE(c.page->produitEdite(), std::optional<QString>(QStringLiteral("srv-p1")));
        QCOMPARE(c.page->dialogue()->titre(), QStringLiteral("Modifier le médicament"));
        // Nouvel essai : la photo seule part, le produit n'est pas recréé.
        QVERIFY(c.enregistrer());
        QCOMPARE(c.page->message(), std::nullopt);
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/catalogue"), 1);
        // Nothing but the photo was missing, so no modification is sent either.
        QCOMPARE(monde.serveur.nombre("PATCH", "/api/pharmacies/me/catalogue/srv-p1"), 0);
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/catalogue/srv-p1/photo"), 2);
        QVERIFY(!c.page->dialogue()->isOpen());
        // Counts the upload that succeeded, not the failed one. The version is part of the photo's
        // address, so a new number makes the image be fetched again.
        QCOMPARE(c.page->versionPhoto(), 1);
    }

    void fichiersPhotoRefuses_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("message");
        // The extension says PNG, but the content decides.
        QTest::newRow("texte nommé .png") << QByteArray("ceci n'est pas une image")
                                          << QStringLiteral("Ce fichier n’est pas une image (PNG, JPEG, WebP ou GIF).");
        // A real image followed by as many bytes as the limit allows: it goes over by the size of
        // the PNG itself, so weight is the reason for the refusal, not the format.
        QTest::newRow("trop lourde") << imagePng(Qt::green) + QByteArray(tailleMaxImage, '\0')
                                     << QStringLiteral("La photo est trop lourde (10 Mo au plus).");
    }
    void fichiersPhotoRefuses()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, message);
        MondeStock monde;
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        c.fichierChoisi = c.fichier(QStringLiteral("photo.png"), contenu);
        // First way in, the thumbnail of p1, which would send the file at once. The form is the
        // second way and must refuse with the same words.
        c.cliquerZone(0, 0); // la vignette de la carte
        QCOMPARE(c.page->message(), message);
        c.page->ouvrirModification(0);
        QTest::mouseClick(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto")), Qt::LeftButton);
        QCOMPARE(c.form()->erreur()->text(), message);
        // The label has not changed, a sign that the refused file was not kept for the next save.
        QCOMPARE(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto"))->text(), QStringLiteral("Ajouter une photo"));
        QCOMPARE(c.page->message(), message);
        // Same pause as in nomTropCourt, so that a count of 0 means something.
        QTest::qWait(50);
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/catalogue/p1/photo"), 0);
        // Une photo valide ensuite : le bandeau du refus s'en va avec l'erreur de la fiche.
        c.fichierChoisi = c.fichier(QStringLiteral("bonne.png"), imagePng(Qt::red));
        QTest::mouseClick(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto")), Qt::LeftButton);
        QCOMPARE(c.page->message(), std::nullopt);
        QVERIFY(c.form()->erreur()->text().isEmpty());
        QCOMPARE(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto"))->text(), QStringLiteral("Changer la photo"));
    }

    // Une photo de 6000×6000 dépasse, entière, le plafond d'allocation de Qt : elle doit
    // quand même se montrer sur la carte et dans l'aperçu, lue à la taille affichée.
    void grandesPhotos_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("PNG");
        QTest::newRow("JPEG") << QByteArray("JPEG");
    }
    void grandesPhotos()
    {
        QFETCH(QByteArray, format);
        QByteArray octets;
        {
            // 6000 × 6000 pixels at 4 bytes make 144,000,000 bytes, about 137 MiB, over the 128
            // MiB that Qt 6 grants by default when reading an image. Building one directly is not
            // subject to that limit. The block frees this large image as soon as it is encoded.
            QImage image(6000, 6000, QImage::Format_RGB888);
            image.fill(QColor(2, 128, 144));
            QBuffer tampon(&octets);
            tampon.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&tampon, format.constData()));
        }
        MondeStock monde;
        // Put in place before the page exists, because the grid asks for its thumbnails as soon as
        // it is drawn, and a first refusal would be remembered.
        monde.photos.insert(QStringLiteral("p2"), octets);
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        // La carte : la vignette de la grille, par le chargeur et son cache disque.
        ChargeurImages &chargeur = c.page->chargeur();
        const QString p2 = c.page->adressePhoto(QStringLiteral("p2"));
        const QSize vignette(VueCartes::tailleVignette, VueCartes::tailleVignette);
        // image returns an empty pixmap while the photo is on its way, so it is called again until
        // there is something to show.
        QVERIFY(QTest::qWaitFor([&] { return !chargeur.image(p2, vignette).isNull(); }, 10000));
        QVERIFY(!chargeur.enEchec(p2));
        QCOMPARE(chargeur.image(p2, vignette).size(), vignette);
        // A pixel away from the edges shows that the photo itself was decoded, not just an area of
        // the right size. The tolerance adds up the three channels: a reading of 3, 127, 145 is
        // off by 3 and passes.
        const QColor pixel = chargeur.image(p2, vignette).toImage().pixelColor(10, 10);
        QVERIFY(std::abs(pixel.red() - 2) + std::abs(pixel.green() - 128) + std::abs(pixel.blue() - 144) <= 6); // JPEG à peu près
        // L'aperçu d'un produit qui l'a déjà, puis celui d'une photo choisie dans la fiche.
        c.page->ouvrirModification(c.ligne(QStringLiteral("p2")));
        auto *apercu = c.form()->findChild<QLabel *>(QStringLiteral("apercuPhoto"));
        // Décodée sur un worker à la taille de l'aperçu, puis montrée.
        QVERIFY(QTest::qWaitFor([&] { return apercu->isVisible() && !apercu->pixmap().isNull(); }, 10000));
        c.page->dialogue()->onClose();
        c.page->ouvrirModification(c.ligne(QStringLiteral("p1")));
        c.fichierChoisi = c.fichier(QStringLiteral("grande.") + QString::fromLatin1(format.toLower()), octets);
        QTest::mouseClick(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto")), Qt::LeftButton);
        // Looked up again, because the form has been opened for another product since.
        apercu = c.form()->findChild<QLabel *>(QStringLiteral("apercuPhoto"));
        QVERIFY(apercu->isVisible());
        // No waiting this time: for a photo chosen in the form, the preview must be ready when the
        // click returns.
        QVERIFY(!apercu->pixmap().isNull());
        // The pixmap is measured in physical pixels and the label in logical ones: on a screen
        // with a ratio of 2, a label 100 wide accepts up to 200.
        QVERIFY(apercu->pixmap().width() <= apercu->width() * apercu->devicePixelRatioF());
        QCOMPARE(c.page->message(), std::nullopt);
    }

    // La fiche rouverte après avoir défilé jusqu'à « Enregistrer » repart du haut, son
    // premier champ (qui a le focus) en vue.
    void ficheRouverteEnHaut()
    {
        MondeStock monde;
        Catalogue c(monde);
        c.fenetre.resize(1000, 420); // la fiche défile
        QVERIFY(c.attendreChargement());
        c.page->ouvrirModification(c.ligne(QStringLiteral("p1")));
        QScrollBar *barre = c.page->dialogue()->zoneCorps()->verticalScrollBar();
        // The scroll range is known only after the layout; before that the maximum is 0 and the
        // next line would not move anything.
        QVERIFY(QTest::qWaitFor([&] { return barre->maximum() > 0; }, 3000));
        barre->setValue(barre->maximum());
        c.page->dialogue()->onClose();
        c.page->ouvrirModification(c.ligne(QStringLiteral("p2")));
        QLineEdit *libelle = c.form()->champ(QStringLiteral("libelle"));
        QVERIFY(QTest::qWaitFor([&] { return libelle->isVisible(); }, 3000));
        // The same scroll bar as before the closing, since the dialog is reused. Its position
        // would therefore carry over if it were not reset.
        QCOMPARE(barre->value(), 0);
        QVERIFY(libelle->hasFocus());
        QWidget *vue = c.page->dialogue()->zoneCorps()->viewport();
        // The field is brought into the coordinates of the visible area, then must fit in it
        // entirely: having the focus does not prove that it can be seen.
        const QRect dansLaVue(libelle->mapTo(vue, QPoint(0, 0)), libelle->size());
        QVERIFY(vue->rect().contains(dansLaVue));
    }

    void envoiBloqueFinit()
    {
        MondeStock monde;
        // Shortens the send timeout to 400 ms, so the blocked upload ends well within the ten
        // seconds allowed below.
        monde.coeur->transport().definirDelaiEnvoi(400);
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        monde.serveur.programmer("POST", QStringLiteral("/api/pharmacies/me/catalogue/p1/photo"), ReponseScriptee::blocage());
        c.fichierChoisi = c.fichier(QStringLiteral("photo.png"), imagePng(Qt::red));
        QSignalSpy fin(c.page, &PageCatalogue::actionTerminee);
        c.cliquerZone(0, 0);
        // Checked right after the click, before the event loop can end the action. The page must
        // then become available again, even though the upload failed.
        QVERIFY(c.page->occupe());
        QVERIFY(fin.wait(10000));
        QCOMPARE(c.page->message(), QStringLiteral("Envoi impossible : le serveur est injoignable."));
        QVERIFY(!c.page->occupe());
    }

    void horsLigne()
    {
        MondeStock monde;
        {
            // A first bench loads the catalogue online, which fills the cache of the core, then
            // goes away. The second, offline, shares that core and finds its four products there.
            Catalogue enLigne(monde);
            QVERIFY(enLigne.attendreChargement());
        }
        monde.synchro().forcerHorsLigne(true);
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        // Sans photo : mis en file, ajouté au catalogue en cache, montré après relecture.
        c.page->ouvrirNouveau();
        c.saisir(QStringLiteral("libelle"), QStringLiteral("Spasfon"));
        c.saisir(QStringLiteral("prix"), QStringLiteral("3000"));
        QVERIFY(c.enregistrer());
        QCOMPARE(c.page->message(), std::nullopt);
        // Four products from the cache plus Spasfon, present although the server has not received
        // it yet.
        QCOMPARE(c.page->modele().rowCount(), 5);
        // Avec une photo : le produit part en file, la photo échoue, la liste n'est pas relue.
        c.fichierChoisi = c.fichier(QStringLiteral("photo.png"), imagePng(Qt::red));
        c.page->ouvrirNouveau();
        c.saisir(QStringLiteral("libelle"), QStringLiteral("Gaviscon"));
        c.saisir(QStringLiteral("prix"), QStringLiteral("5000"));
        QTest::mouseClick(c.form()->findChild<QPushButton *>(QStringLiteral("boutonPhoto")), Qt::LeftButton);
        // Set up after the reload caused by Spasfon, so that it counts what Gaviscon causes and
        // nothing else.
        QSignalSpy chargements(c.page, &PageCatalogue::charge);
        QVERIFY(c.enregistrer());
        QCOMPARE(c.page->message(), QStringLiteral("L'envoi d'une photo nécessite une connexion à Internet."));
        QVERIFY(c.page->dialogue()->isOpen());
        QCOMPARE(chargements.count(), 0);
        // A local id, given while waiting for the server's. The page holds on to it like a real
        // one, so that the next attempt concerns the photo alone.
        QVERIFY(c.page->produitEdite()->startsWith(QLatin1String("off-")));
        // The two creations. The photo is not queued: it needs a connection and fails at once.
        QCOMPARE(monde.synchro().pending(), 2);
        // Nouvel essai, toujours hors ligne : rien n'est remis en file.
        QVERIFY(c.enregistrer());
        QCOMPARE(monde.synchro().pending(), 2);
    }

    void chargeurImages()
    {
        MondeStock monde;
        // 120 pixels wide, larger than the 64 asked for below, so the loader really has to reduce
        // it.
        monde.photos.insert(QStringLiteral("p2"), imagePng(Qt::darkGreen, 120));
        monde.photos.insert(QStringLiteral("p4"), QByteArray("pas une image"));
        Catalogue c(monde);
        QVERIFY(c.attendreChargement());
        ChargeurImages &chargeur = c.page->chargeur();
        const QString p2 = c.page->adressePhoto(QStringLiteral("p2"));
        QVERIFY(QTest::qWaitFor([&] { return !chargeur.image(p2, QSize(64, 64)).isNull(); }, 5000));
        // Two roads to the same state: p4 receives bytes that cannot be decoded, p1 receives a
        // 404.
        QVERIFY(QTest::qWaitFor([&] { return chargeur.enEchec(c.page->adressePhoto(QStringLiteral("p4"))); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return chargeur.enEchec(c.page->adressePhoto(QStringLiteral("p1"))); }, 5000));
        // Réduite aux proportions, puis redessinée sans nouvelle requête.
        QCOMPARE(chargeur.image(p2, QSize(64, 64)).size(), QSize(64, 64));
        // Draws immediately, without waiting for the event loop. The cards ask for their images
        // again, including those that failed.
        c.page->grille()->viewport()->repaint();
        c.page->ouvrirModification(c.ligne(QStringLiteral("p2")));
        QVERIFY(QTest::qWaitFor([&] { return c.form()->findChild<QLabel *>(QStringLiteral("apercuPhoto"))->isVisible(); }, 5000));
        enregistrerCapture(&c.fenetre, QStringLiteral("catalogue-dialogue-photo"));
        // Produit sans photo lisible : aperçu caché, jamais de message.
        c.page->ouvrirModification(c.ligne(QStringLiteral("p4")));
        QVERIFY(!c.form()->findChild<QLabel *>(QStringLiteral("apercuPhoto"))->isVisible());
        QCOMPARE(c.page->message(), std::nullopt);
        QTest::qWait(50);
        // One request per address, although the grid, the preview and this test ask for different
        // sizes. It holds for failures too: without remembering them, each redraw would ask the
        // server again. The version is still 0, as no photo was sent.
        for (const QString &id : {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p4")})
            QCOMPARE(monde.serveur.nombre("GET", QStringLiteral("/api/medicaments/%1/photo?v=0").arg(id)), 1);
    }

    void chargeurPlafonne()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        QNetworkAccessManager reseau;
        // The last argument is the number of requests allowed at the same time.
        ChargeurImages chargeur(reseau, QString(), 2);
        int enCours = 0, maximum = 0;
        serveur.definirGestionnaire([&](const RequeteRecue &) {
            // A request counts from its arrival at the server until the loader announces its
            // image, which is when the slot below takes it off.
            maximum = std::max(maximum, ++enCours);
            ReponseScriptee r;
            // Holds the answers back long enough for requests to overlap; with immediate answers
            // the maximum could stay at 1 and prove nothing.
            r.delaiMs = 50;
            r.entetes = {{"Content-Type", "image/png"}};
            r.corps = imagePng(Qt::gray);
            return r;
        });
        QObject::connect(&chargeur, &ChargeurImages::chargee, [&] { --enCours; });
        // Six different addresses asked for in a row: two leave and four have to wait their turn.
        for (int i = 0; i < 6; ++i)
            chargeur.image(serveur.adresse(QStringLiteral("/img/%1").arg(i)), QSize(8, 8));
        chargeur.image(serveur.adresse(QStringLiteral("/img/0")), QSize(8, 8)); // déjà demandée
        // Both conditions are needed: the count can drop to 0 between two requests, and the sixth
        // can be received before its image is ready.
        QVERIFY(QTest::qWaitFor([&] { return serveur.requetes().size() == 6 && enCours == 0; }, 5000));
        // Exactly 2: more would break the limit, and 1 would mean that the loader sends its
        // requests one after another.
        QCOMPARE(maximum, 2);
        QCOMPARE(chargeur.requetesEnvoyees(), 6);
    }
};

// Creates the QApplication that the widgets and qApp in initTestCase rely on, then runs the slots.
// The moc file is included after it because the Q_OBJECT class is defined in a source file, not in
// a header.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
