// De bout en bout : le stock, les fournisseurs et le catalogue devant le vrai serveur de
// démonstration. Hors ligne : réception d'un lot, ajustement d'un autre produit, création
// d'un fournisseur et d'un produit, visibles sur les trois pages ; puis rejeu, et le serveur
// tient chaque écriture une seule fois, avec le bon stock et le bon lot.
#include "support/attente.h"
#include "support/capture.h"
#include "support/reponses_boites.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/theme.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/page_catalogue.h"
#include "ui/stock/page_fournisseurs.h"
#include "ui/stock/page_stock.h"
#include "ui/widgets/champ_date.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/stock/vue_formulaire_produit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Drives the real stock, supplier, catalogue and counter pages through their fields and buttons,
// first offline, then against a demonstration server. Each test gets its own server and station
// from init(), so nothing carries over between them. Pages are built in short scopes and thrown
// away, so that the next one loads its state again from the cache or the server. Writes made
// offline wait in a queue; after the return online the tests wait for it to empty, then read the
// server through Api.
const QString telephoneDemo = QStringLiteral("+224620000079");
const QString motDePasseDemo = QStringLiteral("e2e-stock-79");
// This name and the two below serve as search keys later on. They must not occur in the
// demonstration data, or the counts of exactly one would fail.
const QString nomFournisseur = QStringLiteral("Grossiste de la Minière (e2e)");
const QString nomProduit = QStringLiteral("Sirop e2e hors ligne");
const QString numeroLot = QStringLiteral("E2E-LOT-7");

// Une page dans sa fenêtre, le temps d'un regard.
template <typename Page, typename... Args>
struct Vue
{
    // Parent of the page, which is therefore deleted with the window when the Vue goes out of
    // scope.
    QWidget fenetre;
    Page *page = nullptr;
    // Args belongs to the class template, so nothing is deduced here: Vue<PageStock, Api &> takes
    // a reference to the existing Api, while Vue<PageCatalogue, DependancesCatalogue> takes a
    // temporary that is moved on to the page.
    explicit Vue(Args &&...args)
    {
        fenetre.resize(1280, 1000);
        auto *v = new QVBoxLayout(&fenetre);
        page = new Page(std::forward<Args>(args)..., &fenetre);
        v->addWidget(page);
        fenetre.show();
    }
    bool attendre() const
    {
        // Returns false if the page is still loading after 60 seconds, so callers wrap it in
        // QVERIFY before touching the contents.
        return QTest::qWaitFor([this] { return !page->chargementEnCours(); }, 60000);
    }
};

void saisir(QLineEdit *champ, const QString &texte)
{
    // Selecting the whole text first makes insert() replace what the field held instead of adding
    // to it.
    champ->setFocus();
    champ->selectAll();
    champ->insert(texte);
}

template <typename L, typename F>
int compter(const L &liste, F predicat)
{
    // The cast to int is needed because QCOMPARE wants the same type on both sides and the
    // expected counts are int literals.
    return int(std::count_if(liste.begin(), liste.end(), predicat));
}

} // namespace

class TestE2eStock : public QObject
{
    Q_OBJECT

    std::unique_ptr<MondeDemo> m_demo;
    // Declared after m_demo so that it is destroyed before the server it talks to.
    std::unique_ptr<PosteDemo> m_poste;

private Q_SLOTS:
    // Applied once for the whole run, as the theme belongs to the application and not to a window.
    void initTestCase() { appliquerTheme(*qApp); }

    // Chaque cas : un serveur neuf, et un poste connecté devant lui.
    void init()
    {
        m_demo = std::make_unique<MondeDemo>(telephoneDemo, motDePasseDemo);
        QVERIFY2(m_demo->lancer(), m_demo->raison());
        m_poste = std::make_unique<PosteDemo>();
        QVERIFY2(m_demo->connecter(*m_poste), m_demo->raison());
    }
    void cleanup()
    {
        // Same order as in the other direction: the station is released before its server.
        m_poste.reset();
        m_demo.reset();
    }

    // Makes four dependent writes offline, checks them on the pages, replays them and checks the
    // server. The delicate link is the received lot, which refers to a supplier that so far has
    // only a local id.
    void horsLignePuisRejeu()
    {
        // A reference to the station's own pointer, so the reset() at the end really destroys the
        // core.
        auto &coeur = m_poste->coeur;
        Api &api = coeur->api();
        QNetworkAccessManager &reseau = coeur->transport().reseau();
        const QString images = m_demo->fichier(QStringLiteral("images"));

        // En ligne, une première visite des trois pages remplit le cache.
        Medicament recu, ajuste;
        int stockRecu = 0;
        {
            Vue<PageStock, Api &> stock(api);
            QVERIFY(stock.attendre());
            QCOMPARE(stock.page->message(), std::nullopt);
            for (const Medicament &m : stock.page->produits()) {
                // The else branch ensures two different products. With active stocks of 5, 1 and
                // 8, the first is received and the third adjusted, since 1 is not above 2.
                if (recu.id.isEmpty() && m.statut == QLatin1String("ACTIF") && m.stock > 0)
                    recu = m;
                else if (ajuste.id.isEmpty() && m.statut == QLatin1String("ACTIF") && m.stock > 2)
                    ajuste = m;
            }
            QVERIFY(!recu.id.isEmpty() && !ajuste.id.isEmpty());
            // Kept as the reference for later checks: a stock of 20 must read 27 after the
            // reception of 7.
            stockRecu = recu.stock;
            Vue<PageFournisseurs, Api &> fournisseurs(api);
            QVERIFY(fournisseurs.attendre());
            Vue<PageCatalogue, DependancesCatalogue> catalogue(DependancesCatalogue{.api = api, .reseau = reseau, .dossierImages = images});
            QVERIFY(catalogue.attendre());
        }

        // From here on, pages can only show what the visits above left in the cache, plus the
        // local writes.
        coeur->synchro().forcerHorsLigne(true);
        {
            Vue<PageStock, Api &> stock(api);
            QVERIFY(stock.attendre());
            // Un fournisseur créé sur place, puis un lot reçu de lui.
            stock.fenetre.findChild<ComboCreation *>(QStringLiteral("choixFournisseur"))->onCreate(nomFournisseur);
            // Set up before the click so that a signal sent during the click itself is recorded.
            // The test on count() covers that case, as wait() only reports a signal that arrives
            // after it is called.
            QSignalSpy ecritures(stock.page, &PageStock::ecritureTerminee);
            QTest::mouseClick(stock.fenetre.findChild<QPushButton *>(QStringLiteral("boutonEnregistrerFournisseur")), Qt::LeftButton);
            QVERIFY(ecritures.count() > 0 || ecritures.wait(10000));
            QCOMPARE(stock.page->message(), std::nullopt);
            // The page has selected the new supplier under its "off-" id, the mark of a record
            // that the server has not numbered yet. The reception below is saved with that choice.
            QVERIFY(stock.page->fournisseurChoisi().startsWith(QLatin1String("off-")));
            stock.fenetre.findChild<ComboCreation *>(QStringLiteral("choixProduit"))->onSelect(recu.id);
            saisir(stock.fenetre.findChild<QLineEdit *>(QStringLiteral("champQuantite")), QStringLiteral("7"));
            saisir(stock.fenetre.findChild<QLineEdit *>(QStringLiteral("champNumeroLot")), numeroLot);
            // Empties the spy, otherwise the supplier's signal would satisfy the next wait before
            // the reception is written.
            ecritures.clear();
            QTest::mouseClick(stock.fenetre.findChild<QPushButton *>(QStringLiteral("boutonReceptionner")), Qt::LeftButton);
            QVERIFY(ecritures.count() > 0 || ecritures.wait(10000));
            QCOMPARE(stock.page->message(), std::nullopt);
            // Un autre produit ajusté à 33.
            int rang = -1;
            // The position is looked up again by id, because ajuster() takes a row number and this
            // page was loaded separately from the first.
            for (int i = 0; i < stock.page->produits().size(); ++i)
                if (stock.page->produits().at(i).id == ajuste.id)
                    rang = i;
            ecritures.clear();
            stock.page->ajuster(rang);
            // Answers the prompt raised by ajuster(). The value 33 is the new stock itself, not a
            // difference to add.
            QVERIFY(test::repondreInvite(QStringLiteral("33")));
            QVERIFY(ecritures.count() > 0 || ecritures.wait(10000));
            QCOMPARE(stock.page->message(), std::nullopt);
        }
        {
            // Un produit créé depuis le catalogue.
            Vue<PageCatalogue, DependancesCatalogue> catalogue(DependancesCatalogue{.api = api, .reseau = reseau, .dossierImages = images});
            QVERIFY(catalogue.attendre());
            catalogue.page->ouvrirNouveau();
            VueFormulaireProduit *form = catalogue.page->formulaire();
            saisir(form->champ(QStringLiteral("libelle")), nomProduit);
            // Typed with a space between the thousands, which the field has to accept for the save
            // to succeed.
            saisir(form->champ(QStringLiteral("prix")), QStringLiteral("6 500"));
            saisir(form->champ(QStringLiteral("stock")), QStringLiteral("12"));
            // Watches the page rather than the form, since actionTerminee is sent by the page.
            QSignalSpy fin(catalogue.page, &PageCatalogue::actionTerminee);
            QTest::mouseClick(form->bouton(), Qt::LeftButton);
            QVERIFY(fin.count() > 0 || fin.wait(10000));
            QCOMPARE(catalogue.page->message(), std::nullopt);
        }
        // One operation each for the supplier, the reception, the adjustment and the new product.
        QCOMPARE(coeur->synchro().pending(), 4);

        // Les trois pages, relues du cache, montrent tout.
        {
            Vue<PageStock, Api &> stock(api);
            QVERIFY(stock.attendre());
            const ProduitsStock &p = stock.page->produits();
            // Requiring exactly one match checks the new stock and also that the local write did
            // not add a second row for the product.
            QCOMPARE(compter(p, [&](const Medicament &m) { return m.id == recu.id && m.stock == stockRecu + 7; }), 1);
            QCOMPARE(compter(p, [&](const Medicament &m) { return m.id == ajuste.id && m.stock == 33; }), 1);
            QCOMPARE(compter(p, [&](const Medicament &m) { return m.libelle == nomProduit && m.stock == 12; }), 1);
            // The lot received offline must come first in the list.
            QCOMPARE(stock.page->lots().first().numeroLot, std::optional<QString>(numeroLot));
            enregistrerCapture(&stock.fenetre, QStringLiteral("e2e-stock-hors-ligne"));
            Vue<PageFournisseurs, Api &> fournisseurs(api);
            QVERIFY(fournisseurs.attendre());
            QCOMPARE(fournisseurs.page->fournisseurs().first().nom, nomFournisseur);
            Vue<PageCatalogue, DependancesCatalogue> catalogue(DependancesCatalogue{.api = api, .reseau = reseau, .dossierImages = images});
            QVERIFY(catalogue.attendre());
            QCOMPARE(compter(catalogue.page->modele().produits(), [&](const Medicament &m) { return m.libelle == nomProduit; }), 1);
        }

        // Retour en ligne : la file part, dans l'ordre, une fois.
        coeur->synchro().forcerHorsLigne(false);
        // Waiting for this call is not enough on its own: the condition below also requires an
        // empty queue and no synchronisation still running, in case the return online started one
        // too.
        attendre(coeur->synchro().synchroniser());
        QVERIFY(QTest::qWaitFor([&] { return coeur->synchro().pending() == 0 && !coeur->synchro().syncing(); }, 60000));
        // Checked apart from the pending count, which does not say whether the operations were
        // accepted.
        QVERIFY(coeur->outbox().operationsRefusees().isEmpty());

        // Le serveur, relu directement.
        const QList<Medicament> produits = attendre(api.catalogue());
        QCOMPARE(compter(produits, [&](const Medicament &m) { return m.id == recu.id && m.stock == stockRecu + 7; }), 1);
        QCOMPARE(compter(produits, [&](const Medicament &m) { return m.id == ajuste.id && m.stock == 33; }), 1);
        // Counts by name alone, so a second copy with another stock is caught; the next line,
        // which also asks for a stock of 12, would overlook it.
        QCOMPARE(compter(produits, [&](const Medicament &m) { return m.libelle == nomProduit; }), 1);
        QCOMPARE(compter(produits, [&](const Medicament &m) { return m.libelle == nomProduit && m.stock == 12; }), 1);
        const QList<Fournisseur> fournisseurs = attendre(api.fournisseurs());
        QCOMPARE(compter(fournisseurs, [&](const Fournisseur &f) { return f.nom == nomFournisseur; }), 1);
        QString idFournisseur;
        for (const Fournisseur &f : fournisseurs)
            if (f.nom == nomFournisseur)
                idFournisseur = f.id;
        const QList<Lot> lots = attendre(api.lots());
        // Proves that the lot exists once, so the checks in the loop below run on a single entry.
        QCOMPARE(compter(lots, [&](const Lot &l) { return l.numeroLot == numeroLot; }), 1);
        for (const Lot &l : lots) {
            if (l.numeroLot != numeroLot)
                continue;
            QCOMPARE(l.quantite, 7);
            QCOMPARE(l.medicament.libelle, recu.libelle);
            // The supplier is optional on a lot, so its presence is verified before it is
            // dereferenced.
            QVERIFY(l.fournisseur);
            // The link has survived the replay: the lot was saved with the local supplier id and
            // now points to the supplier created on the server.
            QCOMPARE(l.fournisseur->nom, nomFournisseur);
        }
        // The server has given its own id, so the local one did not end up in its data.
        QVERIFY(!idFournisseur.startsWith(QLatin1String("off-")));
        // Must stay last, because api and reseau refer to objects held by the core. The pages that
        // used them are already gone with their scopes.
        coeur.reset();
    }

    // Une date tapée comme sur la boîte part au serveur : en ligne, le lot paraît dans
    // « Proche péremption » et le comptoir le propose en premier ; hors ligne aussi au
    // comptoir (lots du cache), puis le rejeu l'enregistre une seule fois, avec sa date.
    void dateTapeeJusquauComptoir()
    {
        auto &coeur = m_poste->coeur;
        Api &api = coeur->api();
        // Plus tôt que tous les lots de la démonstration (10 jours au moins) : le premier à prendre.
        const QDate enLigne = QDate::currentDate().addDays(2);
        // A different day from the online lot, so a date carried over from the first reception
        // would be noticed.
        const QDate horsLigne = QDate::currentDate().addDays(3);

        // Réceptionne au clavier : produit choisi, quantité, lot, date tapée, Entrée.
        auto receptionner = [](Vue<PageStock, Api &> &stock, const Medicament &produit, const QString &lot,
                               const QString &date) {
            // A new spy for each call, so no signal from an earlier reception can be counted.
            QSignalSpy ecritures(stock.page, &PageStock::ecritureTerminee);
            stock.fenetre.findChild<ComboCreation *>(QStringLiteral("choixProduit"))->onSelect(produit.id);
            saisir(stock.fenetre.findChild<QLineEdit *>(QStringLiteral("champQuantite")), QStringLiteral("6"));
            saisir(stock.fenetre.findChild<QLineEdit *>(QStringLiteral("champNumeroLot")), lot);
            auto *champ = stock.fenetre.findChild<ChampDate *>(QStringLiteral("champDate"));
            champ->saisie()->setFocus();
            // Sends real key presses instead of setting the text, so the date goes through the
            // field's own input handling. Return then submits the form without a click on the
            // button.
            QTest::keyClicks(champ->saisie(), date);
            QTest::keyClick(champ->saisie(), Qt::Key_Return);
            return ecritures.count() > 0 || ecritures.wait(20000);
        };
        // Le lot proposé au comptoir pour un produit.
        auto auComptoir = [&](const Medicament &produit) {
            DependancesPointDeVente d{.api = api, .synchro = coeur->synchro(), .parametres = m_poste->parametres};
            // Built anew at each call, so that it loads the lots of the moment, from the cache
            // when offline.
            PagePointDeVente comptoir(d);
            comptoir.show();
            // The two bracketed texts separate a page that never finished loading from a product
            // with no lot to propose; either one makes the caller's comparison fail with a
            // readable value.
            if (!QTest::qWaitFor([&] { return !comptoir.chargementEnCours(); }, 60000))
                return QStringLiteral("<chargement>");
            return comptoir.lotsAPrendre().value(produit.id, QStringLiteral("<aucun>"));
        };

        Medicament premier, second;
        {
            Vue<PageStock, Api &> stock(api);
            QVERIFY(stock.attendre());
            for (const Medicament &m : stock.page->produits()) {
                if (m.statut != QLatin1String("ACTIF"))
                    continue;
                // Takes the first two active products with different labels, since the expiry
                // panel is searched by label and lot number.
                if (premier.id.isEmpty())
                    premier = m;
                else if (second.id.isEmpty() && m.libelle != premier.libelle)
                    second = m;
            }
            QVERIFY(!premier.id.isEmpty() && !second.id.isEmpty());
            // The year is typed with two digits, and the panel must show it with four: 05/03/31
            // becomes 05/03/2031.
            QVERIFY(receptionner(stock, premier, QStringLiteral("E2E-PER-1"), enLigne.toString(QStringLiteral("dd/MM/yy"))));
            QCOMPARE(stock.page->message(), std::nullopt);
            const QAbstractItemModel *proches =
                stock.fenetre.findChild<QTableView *>(QStringLiteral("panneauPeremptionLignes"))->model();
            int trouve = 0;
            // Each row adds 1 only if both the label with its lot and the date match. The date
            // cell is tested by its beginning, as other text may follow it.
            for (int i = 0; i < proches->rowCount(); ++i)
                trouve += proches->index(i, 0).data().toString() == premier.libelle + QStringLiteral(" (E2E-PER-1)")
                    && proches->index(i, 1).data().toString().startsWith(enLigne.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(trouve, 1);
            enregistrerCapture(&stock.fenetre, QStringLiteral("e2e-stock-date-tapee"));
        }
        // The counter shows the month and year only, for example "exp. 03/2031"; the full day is
        // checked on the stock page.
        QCOMPARE(auComptoir(premier), QStringLiteral("Lot E2E-PER-1 · exp. ") + enLigne.toString(QStringLiteral("MM/yyyy")));

        coeur->synchro().forcerHorsLigne(true);
        {
            Vue<PageStock, Api &> stock(api);
            QVERIFY(stock.attendre());
            // The offline case types a four-digit year, so both ways of entering a date are
            // covered.
            QVERIFY(receptionner(stock, second, QStringLiteral("E2E-PER-2"), horsLigne.toString(QStringLiteral("dd/MM/yyyy"))));
            QCOMPARE(stock.page->message(), std::nullopt);
            // Whatever way it was typed, the date is stored in ISO form, such as 2031-03-06, and
            // the new local lot comes first.
            QCOMPARE(stock.page->lots().first().datePeremption, std::optional<QString>(horsLigne.toString(Qt::ISODate)));
        }
        QCOMPARE(auComptoir(second), QStringLiteral("Lot E2E-PER-2 · exp. ") + horsLigne.toString(QStringLiteral("MM/yyyy")));
        // Only the second reception is waiting, as the first was made online.
        QCOMPARE(coeur->synchro().pending(), 1);

        coeur->synchro().forcerHorsLigne(false);
        attendre(coeur->synchro().synchroniser());
        QVERIFY(QTest::qWaitFor([&] { return coeur->synchro().pending() == 0 && !coeur->synchro().syncing(); }, 60000));
        QVERIFY(coeur->outbox().operationsRefusees().isEmpty());
        const QList<Lot> lots = attendre(api.lots());
        // Number, date and quantity must match on the same lot, and only once, so a replay that
        // lost the date or ran twice fails here.
        QCOMPARE(compter(lots, [&](const Lot &l) {
                     return l.numeroLot == QStringLiteral("E2E-PER-2") && l.datePeremption == horsLigne.toString(Qt::ISODate)
                         && l.quantite == 6;
                 }), 1);
        const AlertesStock alertes = attendre(api.alertes());
        // The server's own expiry alerts must list the lot too, which shows that it received a
        // date it can work with.
        QCOMPARE(compter(alertes.peremption, [](const AlertePeremption &a) { return a.numeroLot == QStringLiteral("E2E-PER-2"); }), 1);
        // Asked again online, where the counter must propose the same lot as it did offline.
        QCOMPARE(auComptoir(second), QStringLiteral("Lot E2E-PER-2 · exp. ") + horsLigne.toString(QStringLiteral("MM/yyyy")));
        // Comes after the last use of api and of the two lambdas, which depend on the core.
        coeur.reset();
    }
};

// Widgets need a QApplication, which this macro creates before the tests run; initTestCase()
// relies on it through qApp.
QTEST_MAIN(TestE2eStock)
#include "test_e2e_stock.moc"
