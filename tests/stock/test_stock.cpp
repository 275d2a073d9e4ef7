// Le stock et les fournisseurs : saisies lues à la française et bornées, puis les deux pages
// devant le vrai cœur et une officine factice (alertes, réception, créations sur place,
// ajustement, hors ligne).
#include "stock/monde_stock.h"
#include "support/capture.h"
#include "support/reponses_boites.h"
#include "ui/widgets/saisie_nombres.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/champ_date.h"
#include "ui/stock/modeles_stock.h"
#include "ui/stock/page_fournisseurs.h"
#include "ui/stock/page_stock.h"
#include "ui/stock/saisies_stock.h"
#include "ui/stock/vue_rapport_peremption.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Stands in the expected column for "no number". QString::number can never produce this text, so a
// refusal stays distinct from an accepted "0" while both kinds of result are compared as plain
// strings.
const QString refuse = QStringLiteral("<refusé>");

// Une fenêtre qui porte une page branchée sur le monde.
template <typename Page>
struct Fenetre
{
    // Held by value and parent of the page, so the end of a Fenetre destroys the page too. Tests
    // that open a window in an inner block rely on this: the first page is gone before the second
    // one opens on the same world, and what the world keeps survives.
    QWidget fenetre;
    // Owned by the window through Qt's parent link; deleting it by hand is not needed. The raw
    // pointer is valid exactly as long as the Fenetre.
    Page *page = nullptr;

    // Building and showing the page does not wait for its data, so a test that needs loaded
    // content must call attendreChargement() next. The world must therefore be given its lists
    // before this constructor runs. The clock is passed on to PageStock; for another page type the
    // argument is ignored.
    explicit Fenetre(Api &api, SourceTemps *temps = nullptr)
    {
        fenetre.resize(1280, 1000);
        auto *v = new QVBoxLayout(&fenetre);
        // The choice is made at compile time because the discarded branch of a template is not
        // instantiated: PageFournisseurs never has to accept a third constructor argument. A plain
        // if would compile both calls for each page type.
        if constexpr (std::is_same_v<Page, PageStock>)
            page = new Page(api, &fenetre, temps); // « aujourd'hui » : l'horloge du test
        else
            page = new Page(api, &fenetre);
        v->addWidget(page);
        // isVisible() is true in Qt only when the ancestors are shown as well, so without this the
        // many visibility checks on child widgets would fail whatever the page decided.
        fenetre.show();
    }
    // Gives false after ten seconds instead of failing by itself, so the caller has to wrap it in
    // QVERIFY.
    bool attendreChargement() const
    {
        // qWaitFor runs the event loop while it polls, which lets the replies be delivered.
        // Reading a state rather than waiting for a signal also works when the load has already
        // ended before the call.
        return QTest::qWaitFor([this] { return !page->chargementEnCours(); }, 10000);
    }
    template <typename T>
    T *enfant(const QString &nom) const
    {
        // Finds the first descendant with this name and type, hidden or not, and null when there
        // is none. Callers mostly dereference the result directly, so renaming an object in a page
        // ends in a crash here rather than in a neat failure.
        return fenetre.findChild<T *>(nom);
    }
    // Le visible de ce nom, cherché dans la fenêtre et ses boîtes.
    template <typename T>
    T *visible(const QString &nom) const
    {
        // Several widgets may bear the same name, for example a form on the page and one in a
        // dialog. findChildren goes through all descendants, dialogs parented to the window
        // included, and the visibility test keeps the one a user could act on. Null when none is
        // shown.
        for (T *w : fenetre.findChildren<T *>(nom))
            if (w->isVisible())
                return w;
        return nullptr;
    }
};

using FenetreStock = Fenetre<PageStock>;

// Replaces the whole content of a field. Taking the focus matters as much as the text: it makes
// the field used before lose it, and the date box rewrites its content at that moment. An empty
// text clears the field.
void saisir(QLineEdit *champ, const QString &texte)
{
    // insert() comme une frappe (QTest::keyClicks refuse les lettres accentuées).
    champ->setFocus();
    // Without the selection the text would be added to what is already there. In
    // produitSurPlaceNomTropCourt the name is prefilled with "Ib": typing " I " would give "Ib I
    // ", long enough to be accepted, and the test would no longer check a short name.
    champ->selectAll();
    champ->insert(texte);
}

} // namespace

// Checks stock entry at two levels: the reading functions alone, with tables of inputs, then whole
// pages driven through their widgets. Qt Test runs each private slot as a test and calls the slot
// with the same name plus _data first to get its rows. A page test builds its own MondeStock,
// changes its lists if needed, opens a window, waits for the load, acts, then compares what the
// server received and what the page shows. The world is declared before the window because the
// page uses its Api and must be destroyed first.
class TestStock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the other slots, so every window is built with the theme
    // already in place. The size and colour checks and the captures depend on that.
    void initTestCase() { appliquerTheme(*qApp); }

    // --- Saisies -------------------------------------------------------------------

    void ajustement_data()
    {
        // The second column holds either the number in plain digits or the refusal mark. Thus "10
        // 000" is expected back as "10000": the grouping space is accepted on input and disappears
        // from the value.
        QTest::addColumn<QString>("reponse");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("vide") << "" << refuse;
        QTest::newRow("espaces") << "  " << refuse;
        QTest::newRow("lettres") << "abc" << refuse;
        QTest::newRow("négatif") << "-1" << refuse;
        // Units are whole, so a fraction is refused rather than rounded, with a point as with a
        // comma. The exponent row guards another trap: a floating-point parser would read "1e3" as
        // 1000.
        QTest::newRow("fraction") << "2.5" << refuse;
        QTest::newRow("fraction virgule") << "2,5" << refuse;
        QTest::newRow("exposant") << "1e3" << refuse;
        QTest::newRow("zéro") << "0" << "0";
        QTest::newRow("douze") << "12" << "12";
        QTest::newRow("groupes") << "10 000" << "10000";
        // This number fits easily in the qint64 that is returned, so the return type alone would
        // not stop it: the refusal has to come from an upper bound.
        QTest::newRow("trop grand") << "99999999999" << refuse;
    }
    void ajustement()
    {
        QFETCH(QString, reponse);
        QFETCH(QString, attendu);
        QString erreur;
        const std::optional<qint64> n = lireAjustement(reponse, erreur);
        QCOMPARE(n ? QString::number(*n) : refuse, attendu);
        // Ties the two outputs together: a message is present exactly when there is no number. A
        // refusal without a message, or a number returned along with one, fails here even if the
        // value column matches.
        QCOMPARE(erreur.isEmpty(), n.has_value());
    }

    void corpsReception_data()
    {
        // The expected bodies are compared as text. QJsonObject keeps its keys sorted, so the
        // fields appear in alphabetical order whatever order they are set in; a new field has to
        // be inserted at its alphabetical place in these strings.
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("lot");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("fournisseur");
        QTest::addColumn<QString>("attendu"); // corps JSON compact, ou le message
        // Fields left empty are absent from the body. They are not sent as empty strings, as null
        // or as zero.
        QTest::newRow("produit et quantité seuls") << "5" << "" << "" << "" << ""
                                                   << R"({"medicamentId":"p1","quantite":5})";
        QTest::newRow("tout rempli") << "10 000" << "L-1" << "2027-01-31" << "1 500,5" << "f1"
                                     << R"({"datePeremption":"2027-01-31","fournisseurId":"f1","medicamentId":"p1","numeroLot":"L-1","prixAchat":1500.5,"quantite":10000})";
        // Zero is a real purchase price and is sent, unlike an empty field, which leaves prixAchat
        // out. A test such as "if the price is non-zero" in the reading code would break this row.
        QTest::newRow("prix zéro") << "1" << "" << "" << "0" << "" << R"({"medicamentId":"p1","prixAchat":0,"quantite":1})";
        QTest::newRow("quantité nulle") << "0" << "" << "" << "" << "" << messagesStock::quantite;
        QTest::newRow("quantité négative") << "-3" << "" << "" << "" << "" << messagesStock::quantite;
        QTest::newRow("quantité fractionnaire") << "2,5" << "" << "" << "" << "" << messagesStock::quantite;
        QTest::newRow("quantité en lettres") << "dix" << "" << "" << "" << "" << messagesStock::quantite;
        // La plateforme refuse au-delà d'un milliard : dit avant l'envoi, et pourquoi.
        QTest::newRow("quantité au plafond") << "1 000 000 000" << "" << "" << "" << ""
                                             << R"({"medicamentId":"p1","quantite":1000000000})";
        // Above the ceiling the user gets a message of its own. The zero, negative, fractional and
        // non-numeric rows share the general quantity message, so this row also checks which of
        // the two is chosen.
        QTest::newRow("quantité trop grande") << "99999999999" << "" << "" << "" << "" << messagesStock::quantiteTropGrande;
        QTest::newRow("prix négatif") << "1" << "" << "" << "-1" << "" << messagesStock::prixAchat;
        QTest::newRow("prix en lettres") << "1" << "" << "" << "cher" << "" << messagesStock::prixAchat;
    }
    void corpsReception()
    {
        QFETCH(QString, quantite);
        QFETCH(QString, lot);
        QFETCH(QString, date);
        QFETCH(QString, prix);
        QFETCH(QString, fournisseur);
        QFETCH(QString, attendu);
        QString erreur;
        // The structure is filled by position: product, quantity, lot, date, price, supplier.
        // These are all strings, so swapping two of them would still compile and would only show
        // up in the compared text.
        const auto d = donneesReception({QStringLiteral("p1"), quantite, lot, date, prix, fournisseur}, erreur);
        // Success and refusal are reduced to one text, the compact body or the message. A row
        // expected to fail that is accepted therefore shows the body it would have sent.
        const QString obtenu = d ? QString::fromUtf8(QJsonDocument(d->versJson()).toJson(QJsonDocument::Compact)) : erreur;
        QCOMPARE(obtenu, attendu);
    }

    // Follows large amounts from a product to the form fields and back. QString::number on a
    // double keeps six significant digits by default and would write 1234567 as 1.23457e+06, a
    // text that no longer holds the same value.
    void formulaireSansExposant()
    {
        Medicament m;
        m.libelle = QStringLiteral("Grand conditionnement");
        m.prix = 1234567;
        // 987654350 centimes are 9876543.50. The form is expected to show "9876543.5", with a
        // point and without the trailing zero, and reading it again must give the same number of
        // centimes.
        m.prixAchat = Montant::depuisCentimes(987654350);
        m.stock = 2000000;
        m.seuilAlerte = 1000000;
        const FormulaireProduit f = FormulaireProduit::depuis(m);
        QCOMPARE(f.prix, QStringLiteral("1234567"));
        QCOMPARE(f.prixAchat, QStringLiteral("9876543.5"));
        QCOMPARE(f.stock, QStringLiteral("2000000"));
        QCOMPARE(f.seuilAlerte, QStringLiteral("1000000"));
        // Relu, le formulaire rend les mêmes nombres.
        QString erreur;
        const auto d = donneesProduit(f, QStringLiteral("obligatoire"), false, erreur);
        // The value is dereferenced just below. QVERIFY leaves the test on failure, so a refused
        // form cannot lead to reading an empty optional.
        QVERIFY(d);
        QCOMPARE(d->prix, Montant(1234567));
        QCOMPARE(*d->prixAchat, Montant::depuisCentimes(987654350));
    }

    void corpsProduit_data()
    {
        // The last column holds either the JSON body or the error text. "obligatoire" is the
        // wording the test itself passes to donneesProduit, so these rows show that the caller's
        // text comes back when the name or the price is missing.
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("attendu");
        // The length is judged after trimming: "  a " has four characters but a single useful one,
        // and is refused like a missing name.
        QTest::newRow("une lettre") << "  a " << "100" << "0" << "obligatoire";
        QTest::newRow("sans prix") << "Doliprane" << "" << "0" << "obligatoire";
        QTest::newRow("prix en lettres") << "Doliprane" << "cent" << "0" << messagesStock::prixVente;
        // An empty stock counts as 0 and does not block the entry, unlike an empty price. The name
        // loses its outer spaces, "10 000" becomes 10000, and the threshold, which the test never
        // fills in, comes out as 10.
        QTest::newRow("stock vide") << " Doliprane " << "10 000" << ""
                                    << R"({"libelle":"Doliprane","necessiteOrdonnance":false,"prix":10000,"seuilAlerte":10,"stock":0})";
        QTest::newRow("stock fractionnaire") << "Doliprane" << "100" << "1,5" << messagesStock::stockInitial;
        QTest::newRow("stock trop grand") << "Doliprane" << "100" << "99999999999" << messagesStock::stockTropGrand;
    }
    // Un prix nul ou négatif, un achat négatif, un seuil négatif ou fractionnaire, 1e20 :
    // refusés, avec le champ fautif nommé pour que le message s'affiche à côté.
    void refusDuFormulaire_data()
    {
        // The fourth column names the field at fault and is empty for accepted rows. It is what
        // decides, in refusDuFormulaire, whether a result is expected at all.
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("prixAchat");
        QTest::addColumn<QString>("seuil");
        QTest::addColumn<QString>("champ"); // vide : accepté
        QTest::addColumn<QString>("message");
        QTest::newRow("prix 0") << "0" << "" << "10" << "prix" << messagesStock::prixVente;
        QTest::newRow("prix négatif") << "-2500" << "" << "10" << "prix" << messagesStock::prixVente;
        // The same huge amount in two spellings. The exponent form and the twenty-one digits must
        // end in the same refusal, so neither a change to the parser nor one to the bounds can let
        // one of them through.
        QTest::newRow("prix 1e20") << "1e20" << "" << "10" << "prix" << messagesStock::prixVente;
        QTest::newRow("prix 1e20 en chiffres") << "100000000000000000000" << "" << "10" << "prix" << messagesStock::prixVente;
        QTest::newRow("achat négatif") << "2500" << "-1" << "10" << "prixAchat" << messagesStock::prixAchat;
        // Zero is admitted for the purchase price though the "prix 0" row refuses it for the
        // selling price. The two amounts do not share the same lower bound.
        QTest::newRow("achat nul admis") << "2500" << "0" << "10" << "" << "";
        QTest::newRow("seuil négatif") << "2500" << "" << "-1" << "seuilAlerte" << messagesStock::seuilAlerte;
        QTest::newRow("seuil fractionnaire") << "2500" << "" << "2,5" << "seuilAlerte" << messagesStock::seuilAlerte;
        // The accepted low end: amounts below one unit with a decimal comma, and an alert
        // threshold of 0, which is valid while -1 is not.
        QTest::newRow("prix décimal admis") << "0,7" << "0,5" << "0" << "" << "";
    }
    void refusDuFormulaire()
    {
        QFETCH(QString, prix);
        QFETCH(QString, prixAchat);
        QFETCH(QString, seuil);
        QFETCH(QString, champ);
        QFETCH(QString, message);
        FormulaireProduit f;
        f.libelle = QStringLiteral("Doliprane");
        f.prix = prix;
        f.prixAchat = prixAchat;
        f.seuilAlerte = seuil;
        QString erreur, fautif;
        // The last argument is an optional output that receives the name of the field at fault;
        // corpsProduit calls the same function without it.
        const auto d = donneesProduit(f, QStringLiteral("obligatoire"), true, erreur, &fautif);
        // For accepted rows the field and the message are both expected empty, so the three
        // comparisons also catch a product returned together with a leftover error.
        QCOMPARE(d.has_value(), champ.isEmpty());
        QCOMPARE(fautif, champ);
        QCOMPARE(erreur, message);
        if (d)
            QCOMPARE(d->prix, *lireMontant(prix));
    }

    void corpsProduit()
    {
        QFETCH(QString, libelle);
        QFETCH(QString, prix);
        QFETCH(QString, stock);
        QFETCH(QString, attendu);
        // The alert threshold and the purchase price are left as the form creates them, which is
        // why the expected body has seuilAlerte at 10 and no prixAchat.
        FormulaireProduit f;
        f.libelle = libelle;
        f.prix = prix;
        f.stock = stock;
        QString erreur;
        const auto d = donneesProduit(f, QStringLiteral("obligatoire"), true, erreur);
        QCOMPARE(d ? QString::fromUtf8(QJsonDocument(d->versJson()).toJson(QJsonDocument::Compact)) : erreur, attendu);
    }

    // --- Page du stock ---------------------------------------------------------------

    void alertes_data()
    {
        // There is no row with both lists filled: alertes() expects exactly one visible "Aucune."
        // label once the block is shown, and with both lists filled there would be none. Such a
        // row would need that count to depend on the data.
        QTest::addColumn<bool>("stockBas");
        QTest::addColumn<bool>("peremption");
        QTest::newRow("deux listes vides") << false << false;
        QTest::newRow("stock bas seul") << true << false;
        QTest::newRow("péremption seule") << false << true;
    }
    void alertes()
    {
        QFETCH(bool, stockBas);
        QFETCH(bool, peremption);
        MondeStock monde;
        QJsonArray bas, per;
        // The name carries tags on purpose. The table must give back "<b>Sirop</b>" character for
        // character, which shows that names from the server are handled as text.
        if (stockBas)
            bas.append(QJsonObject{{"medicamentId", "p3"}, {"libelle", "<b>Sirop</b>"}, {"stock", 0}});
        if (peremption)
            per.append(QJsonObject{{"lotId", "l1"}, {"medicament", "Doliprane"}, {"numeroLot", "DOLI-A"},
                                   {"datePeremption", "2026-03-01"}, {"quantite", 3}});
        // Set before the window exists, because opening the page is what triggers the read of the
        // alerts.
        monde.alertes = QJsonObject{{"stockBas", bas}, {"peremption", per}};
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        auto *bloc = f.enfant<QWidget>(QStringLiteral("blocAlertes"));
        QCOMPARE(bloc->isVisible(), stockBas || peremption);
        // With both lists empty there is nothing more to look at: the whole block is hidden and
        // its panels with it.
        if (!bloc->isVisible())
            return;
        // Le bloc garde sa hauteur naturelle : le reste de la page ne descend pas.
        QVERIFY2(QTest::qWaitFor([&] { return bloc->height() <= bloc->sizeHint().height(); }, 3000),
                 qPrintable(QString::number(bloc->height())));
        if (!stockBas && !peremption)
            return;
        auto *tableBas = f.enfant<QTableView>(QStringLiteral("panneauStockBasLignes"));
        auto *tablePer = f.enfant<QTableView>(QStringLiteral("panneauPeremptionLignes"));
        QCOMPARE(tableBas->isVisible(), stockBas);
        QCOMPARE(tablePer->isVisible(), peremption);
        int aucune = 0;
        // Other panels may hold the same label while hidden, so both the visibility and the text
        // are required. The comparison adds 0 or 1 per label, and the total must be 1: the empty
        // one of the two lists says so, the filled one does not.
        for (QLabel *l : f.fenetre.findChildren<QLabel *>(QStringLiteral("aucuneAlerte")))
            aucune += l->isVisible() && l->text() == QStringLiteral("Aucune.");
        QCOMPARE(aucune, 1);
        if (stockBas)
            QCOMPARE(tableBas->model()->index(0, 0).data().toString(), QStringLiteral("<b>Sirop</b>"));
        if (peremption) {
            QCOMPARE(tablePer->model()->index(0, 0).data().toString(), QStringLiteral("Doliprane (DOLI-A)"));
            QCOMPARE(tablePer->model()->index(0, 1).data().toString(), QStringLiteral("01/03/2026 · 3"));
        }
    }

    // Aujourd'hui vaut le 18/12/2025 (horloge du test) : la veille est périmée, le jour même non.
    void lotsPerimesAPart()
    {
        MondeStock monde;
        // The server puts both lots in the same "peremption" list. It is the page that separates
        // them by comparing each date with the test clock, the 17th going to the expired panel and
        // the 18th staying among those close to expiry.
        monde.alertes = QJsonObject{
            {"stockBas", QJsonArray{}},
            {"peremption", QJsonArray{QJsonObject{{"lotId", "l0"}, {"medicament", "Doliprane"}, {"numeroLot", "VIEUX"},
                                                  {"datePeremption", "2025-12-17"}, {"quantite", 2}},
                                      QJsonObject{{"lotId", "l1"}, {"medicament", "Doliprane"}, {"numeroLot", "DOLI-A"},
                                                  {"datePeremption", "2025-12-18"}, {"quantite", 3}}}}};
        // Added to the lot DOLI-A that the world already holds, hence the two rows expected in the
        // table of lots further down.
        monde.lots.append(QJsonObject{{"id", "l0"}, {"numeroLot", "VIEUX"}, {"datePeremption", "2025-12-17"}, {"quantite", 2},
                                      {"medicament", QJsonObject{{"id", "p1"}, {"libelle", "Doliprane"}}}});
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        auto *perimes = f.enfant<QTableView>(QStringLiteral("panneauPerimesLignes"));
        auto *proches = f.enfant<QTableView>(QStringLiteral("panneauPeremptionLignes"));
        QVERIFY(perimes->isVisible());
        QCOMPARE(perimes->model()->rowCount(), 1);
        QCOMPARE(perimes->model()->index(0, 0).data().toString(), QStringLiteral("Doliprane (VIEUX)"));
        QCOMPARE(proches->model()->rowCount(), 1);
        QCOMPARE(proches->model()->index(0, 0).data().toString(), QStringLiteral("Doliprane (DOLI-A)"));
        // Dans les lots : le périmé porte sa marque et sa couleur, l'autre non.
        const QAbstractItemModel *lots = f.enfant<QTableView>(QStringLiteral("tableLots"))->model();
        QCOMPARE(lots->rowCount(), 2);
        const QColor rouge(0xdc, 0x26, 0x26);
        // The rows are recognised by their text and not by their position, so the order of the
        // table can change freely. Comparing with the boolean checks both directions at once: mark
        // and red colour on the expired lot, neither on the other.
        for (int i = 0; i < 2; ++i) {
            const QModelIndex droite = lots->index(i, 1);
            const bool vieux = lots->index(i, 0).data().toString().contains(QStringLiteral("VIEUX"));
            QCOMPARE(droite.data().toString().endsWith(QStringLiteral(" · Périmé")), vieux);
            QCOMPARE(droite.data(Qt::ForegroundRole).value<QColor>() == rouge, vieux);
        }
        enregistrerCapture(&f.fenetre, QStringLiteral("stock-perime"));
    }

    // Vendus au-delà du stock connu (deux comptoirs hors ligne) : un panneau « Survendu » à part,
    // absent sans produit survendu ; le nom reste du texte.
    void produitsSurvendus()
    {
        MondeStock monde;
        monde.alertes = QJsonObject{{"stockBas", QJsonArray{}}, {"peremption", QJsonArray{}},
                                    {"survendus", QJsonArray{QJsonObject{{"medicamentId", "p1"}, {"libelle", "<b>Doliprane</b>"},
                                                                         {"unites", 1}}}}};
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        QVERIFY(f.enfant<QWidget>(QStringLiteral("blocAlertes"))->isVisible());
        auto *survendus = f.enfant<QTableView>(QStringLiteral("panneauSurvendusLignes"));
        // The pointer is tested before the visibility, so a missing panel gives a clear failure
        // instead of a crash.
        QVERIFY(survendus && survendus->isVisible());
        QCOMPARE(f.enfant<QLabel>(QStringLiteral("panneauSurvendusTitre"))->text(), QStringLiteral("Survendu : comptez le rayon"));
        QCOMPARE(survendus->model()->rowCount(), 1);
        QCOMPARE(survendus->model()->index(0, 0).data().toString(), QStringLiteral("<b>Doliprane</b>"));
        QCOMPARE(survendus->model()->index(0, 1).data().toString(),
                 QStringLiteral("1 en trop"));
        enregistrerCapture(&f.fenetre, QStringLiteral("stock-survendu"));

        // A second, separate world with the default alerts, which contain no oversold product. The
        // panel still exists as a widget in that case; it is simply hidden, which is why it can be
        // found and questioned.
        MondeStock sans;
        FenetreStock g(sans.api(), &sans.monde.temps);
        QVERIFY(g.attendreChargement());
        QVERIFY(!g.enfant<QWidget>(QStringLiteral("panneauSurvendus"))->isVisible());
    }

    // Les deux choix de la réception : ordre français (É parmi les E, casse ignorée) et une
    // saisie sans accents qui choisit l'existant au lieu d'offrir un doublon par Entrée.
    void choixEnOrdreFrancais()
    {
        MondeStock monde;
        // The identifiers follow the arrival order and the names are shuffled, so the expected
        // order e, d, a, c, b can only come from a sort by name: É, m, p, P, Z. "paracetamol" and
        // "PARACÉTAMOL" count as equal and keep their arrival order, a before c.
        monde.catalogue = QJsonArray{produitStock("a", "paracetamol", 1, 0), produitStock("b", "Zinc", 1, 0),
                                     produitStock("c", "PARACÉTAMOL", 1, 0), produitStock("d", "métronidazole", 1, 0, {{"dosage", "500 mg"}}),
                                     produitStock("e", "Érythromycine", 1, 0)};
        // Sorted by raw character codes, "Ubipharm" would come first, then "laborex", then
        // "Éthica". The expected order is the reverse of that: f2, f3, f1.
        monde.fournisseurs = QJsonArray{QJsonObject{{"id", "f1"}, {"nom", "Ubipharm"}},
                                        QJsonObject{{"id", "f2"}, {"nom", "Éthica"}},
                                        QJsonObject{{"id", "f3"}, {"nom", "laborex"}}};
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        auto ids = [](const ComboCreation *c) {
            QStringList l;
            for (const OptionCombo &o : c->options())
                l << o.id;
            return l;
        };
        auto *produit = f.enfant<ComboCreation>(QStringLiteral("choixProduit"));
        auto *fournisseur = f.enfant<ComboCreation>(QStringLiteral("choixFournisseur"));
        // Les options des produits se bâtissent à la première ouverture du choix.
        QVERIFY(produit->enAttente());
        QTest::mouseClick(produit->champ(), Qt::LeftButton);
        QTRY_VERIFY(!produit->enAttente());
        // Closes the list that the click opened, so that the entries typed later start from a
        // closed choice. The options built by the opening remain and can be read.
        QTest::keyClick(produit->champ(), Qt::Key_Escape);
        QCOMPARE(ids(produit), (QStringList{"e", "d", "a", "c", "b"}));
        QCOMPARE(produit->options().at(1).label, QStringLiteral("métronidazole 500 mg")); // le dosage distingue
        QCOMPARE(ids(fournisseur), (QStringList{"f2", "f3", "f1"}));
        // "Paracétamol" matches two products once case and accents are ignored; the first in the
        // sorted list, a, is chosen. "ethica" finds "Éthica" in the same way. In both cases Enter
        // must pick what exists.
        for (auto [combo, saisie, attendu] : {std::tuple{produit, QStringLiteral("Paracétamol"), QStringLiteral("a")},
                                              std::tuple{fournisseur, QStringLiteral("ethica"), QStringLiteral("f2")}}) {
            combo->champ()->setFocus();
            saisir(combo->champ(), saisie);
            QTest::keyClick(combo->champ(), Qt::Key_Return);
            QCOMPARE(combo->value(), attendu);
        }
        // A dialog may not have been created at all, or may exist without being shown. Either is
        // fine; what is excluded is that Enter opened a creation form.
        QVERIFY(!f.page->dialogueProduit() || !f.page->dialogueProduit()->isVisible());
        QVERIFY(!f.page->dialogueFournisseur() || !f.page->dialogueFournisseur()->isVisible());
    }

    // Le rapport : lots datés qui périment d'ici la fin de la période (périmés en tête,
    // marqués), en CSV à la française et sur une page A4.
    void rapportPeremption()
    {
        MondeStock monde;
        // The number, the date and the supplier are taken as QJsonValue so that a test lot can
        // carry a JSON null there, as l2 and l4 do.
        auto lot = [](const QString &id, const QString &libelle, const QJsonValue &numero, const QJsonValue &date,
                      const QJsonValue &fournisseur) {
            return QJsonObject{{"id", id}, {"numeroLot", numero}, {"datePeremption", date}, {"quantite", 4},
                               {"medicament", QJsonObject{{"libelle", libelle}}}, {"fournisseur", fournisseur}};
        };
        monde.lots.append(lot("l2", "Érythromycine", "VIEUX", "2025-12-01", QJsonValue::Null));
        // The supplier's name joins two difficulties for the CSV: it starts with "=", which a
        // spreadsheet takes for a formula, and it contains the semicolon used as separator.
        monde.lots.append(lot("l3", "Zinc", "LOIN", "2026-12-01", QJsonObject{{"nom", "=Laborex; Conakry"}}));
        // A lot without a date has no place in an expiry report: it is missing from both lists
        // below, whatever the period.
        monde.lots.append(lot("l4", "Zinc", QJsonValue::Null, QJsonValue::Null, QJsonValue::Null));
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        QTest::mouseClick(f.enfant<QPushButton>(QStringLiteral("boutonRapportPeremption")), Qt::LeftButton);
        QVERIFY(f.page->dialogueRapport() && f.page->dialogueRapport()->isOpen());
        auto *vue = f.page->dialogueRapport()->findChild<VueRapportPeremption *>();
        QVERIFY(vue);
        auto lots = [&] {
            QStringList l;
            for (const peremption::LigneRapport &r : vue->lignes())
                l << r.lot + (r.perime ? QStringLiteral(" (périmé)") : QString());
            return l;
        };
        // Three months after the clock's 18/12/2025. DOLI-A, which expires on 01/03/2026, falls
        // inside the period; LOIN, on 01/12/2026, stays outside until the period is widened.
        QCOMPARE(vue->au(), QDate(2026, 3, 18)); // trois mois par défaut
        QCOMPARE(lots(), (QStringList{"VIEUX (périmé)", "DOLI-A"}));
        // The argument is not a number of months: three months is already the default, whereas
        // after this call the period ends on 18/12/2026, as the suggested file name shows. That
        // brings in LOIN.
        vue->choisirPeriode(3);
        QCOMPARE(lots(), (QStringList{"VIEUX (périmé)", "DOLI-A", "LOIN"}));
        enregistrerCapture(&f.fenetre, QStringLiteral("stock-rapport-peremption"));

        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("peremption.csv"));
        // Replaces the file dialog and answers at once, so the export is over when the click
        // returns and can be counted on the next line. A failed comparison of the name leaves just
        // this lambda; the file is then not written and the count below fails as well.
        vue->choisirFichier = [&](QWidget *, const QString &nom, std::function<void(QString)> suite) {
            QCOMPARE(nom, QStringLiteral("peremption-2025-12-18-2026-12-18.csv"));
            suite(chemin);
        };
        QSignalSpy exporte(vue, &VueRapportPeremption::exporte);
        QTest::mouseClick(vue->findChild<QPushButton *>(QStringLiteral("exporterPeremption")), Qt::LeftButton);
        QCOMPARE(exporte.count(), 1);
        QFile csv(chemin);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray octets = csv.readAll();
        QVERIFY(octets.startsWith("\xEF\xBB\xBF")); // BOM : le tableur lit l'UTF-8
        // mid(3) skips the three bytes of the BOM. The rest fixes the format: CRLF line ends,
        // semicolons, French dates, and empty fields for a missing supplier or state. "=Laborex;
        // Conakry" gets an apostrophe, so that it is not computed as a formula, and quotes because
        // of its semicolon.
        QCOMPARE(QString::fromUtf8(octets.mid(3)),
                 QStringLiteral("Rapport de péremption;18/12/2025;18/12/2026\r\n\r\n"
                                "Produit;N° de lot;Péremption;Quantité reçue;Fournisseur;État\r\n"
                                "Érythromycine;VIEUX;01/12/2025;4;;Périmé\r\n"
                                "Doliprane;DOLI-A;01/03/2026;3;Laborex;\r\n"
                                "Zinc;LOIN;01/12/2026;4;\"'=Laborex; Conakry\";\r\n"));

        const QString pdf = dossier.filePath(QStringLiteral("peremption.pdf"));
        // Hands over a printer that writes to a PDF, without any dialog. The printer is local to
        // the lambda, so the report must be fully painted before remplir returns; its destruction
        // then finishes the file, which is read just afterwards.
        vue->choisirImprimante = [&](std::function<void(QPrinter &)> remplir) {
            QPrinter imprimante(QPrinter::HighResolution);
            imprimante.setOutputFormat(QPrinter::PdfFormat);
            imprimante.setOutputFileName(pdf);
            remplir(imprimante);
        };
        QTest::mouseClick(vue->findChild<QPushButton *>(QStringLiteral("imprimerPeremption")), Qt::LeftButton);
        // The PDF lives in a temporary folder that is deleted at the end of the test. When the
        // variable names a folder, a copy is kept there; without it the test does the same checks
        // and leaves nothing behind.
        if (const QString artefacts = qEnvironmentVariable("CERULIA_ARTEFACTS"); !artefacts.isEmpty())
            QFile::copy(pdf, QDir(artefacts).filePath(QStringLiteral("stock-rapport-peremption.pdf"))); // à relire
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        // Sizes are in points, 72 per inch. A4 is 210 × 297 mm, that is 595.3 × 841.9 points; the
        // margin of one point absorbs the rounding done by the printer.
        const QSizeF page = document.pagePointSize(0);
        QVERIFY2(qAbs(page.width() - 595.3) < 1 && qAbs(page.height() - 841.9) < 1, qPrintable(QString::number(page.width())));
        // Finding the words in the extracted text shows that the report was printed as real text
        // and not as an image of the window.
        const QString texte = document.getAllText(0).text();
        for (const QString &attendu : {QStringLiteral("Rapport de péremption"), QStringLiteral("DOLI-A"), QStringLiteral("Périmé")})
            QVERIFY2(texte.contains(attendu), qPrintable(texte));
    }

    void tableauEtLots()
    {
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        QCOMPARE(f.page->message(), std::nullopt);
        const QAbstractItemModel *m = f.page->tableProduits()->model();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Inventaire"));
        // The thousands separator is the narrow no-break space U+202F. An ordinary space looks
        // much the same on screen but would fail this comparison.
        QCOMPARE(m->index(0, ModeleStock::ColPrix).data().toString(), QStringLiteral("2\u202F500 GNF"));
        QCOMPARE(m->index(0, ModeleStock::ColInventaire).data().toString(), QStringLiteral("Ajuster"));
        // Au seuil (10 / 10) : rouge ; au-dessus (40 / 10) : gris.
        const QColor rouge(0xdc, 0x26, 0x26);
        // The limit itself counts as low: with 10 in stock for a threshold of 10 the figure is
        // already red, so the test in the model has to be "less than or equal".
        QCOMPARE(m->index(3, ModeleStock::ColStock).data(Qt::ForegroundRole).value<QColor>(), rouge);
        QVERIFY(m->index(1, ModeleStock::ColStock).data(Qt::ForegroundRole).value<QColor>() != rouge);
        auto *lots = f.enfant<QTableView>(QStringLiteral("tableLots"));
        QCOMPARE(lots->model()->index(0, 0).data().toString(), QStringLiteral("Doliprane · lot DOLI-A · Laborex"));
        QCOMPARE(lots->model()->index(0, 1).data().toString(), QStringLiteral("3 u. · exp. 01/03/2026"));
        QVERIFY(!f.enfant<QLabel>(QStringLiteral("aucunLot"))->isVisible());
        QTest::qWait(20); // disposition différée, avant la capture
        enregistrerCapture(&f.fenetre, QStringLiteral("stock-page"));
    }

    void receptionGardeProduitEtFournisseur_data()
    {
        QTest::addColumn<bool>("complet");
        QTest::newRow("produit et quantité seuls") << false;
        QTest::newRow("tous les champs") << true;
    }
    void receptionGardeProduitEtFournisseur()
    {
        QFETCH(bool, complet);
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        auto *bouton = f.enfant<QPushButton>(QStringLiteral("boutonReceptionner"));
        // The button needs both a product and a quantity. The test checks it after each step:
        // disabled with nothing, still disabled with the product alone, enabled once the quantity
        // is typed.
        QVERIFY(!bouton->isEnabled());
        auto *produit = f.enfant<ComboCreation>(QStringLiteral("choixProduit"));
        // Calls the handler of the choice directly, as if the option had been picked, so the test
        // does not depend on the list being opened and its options being built.
        produit->onSelect(QStringLiteral("p1"));
        QVERIFY(!bouton->isEnabled()); // sans quantité
        saisir(f.enfant<QLineEdit>(QStringLiteral("champQuantite")), QStringLiteral("1 200"));
        if (complet) {
            saisir(f.enfant<QLineEdit>(QStringLiteral("champNumeroLot")), QStringLiteral("PARA-2026-A"));
            // Tapée comme sur la boîte : mois et année, le dernier jour du mois part.
            auto *date = f.enfant<ChampDate>(QStringLiteral("champDate"));
            date->saisie()->setFocus();
            QTest::keyClicks(date->saisie(), QStringLiteral("06/2030"));
            // Typing the price also takes the focus away from the date box, and that is what turns
            // "06/2030" into "30/06/2030". The check on the next line would fail if it came before
            // this call.
            saisir(f.enfant<QLineEdit>(QStringLiteral("champPrixAchat")), QStringLiteral("1 750"));
            QCOMPARE(date->texte(), QStringLiteral("30/06/2030")); // réécrite en quittant la case
            f.enfant<ComboCreation>(QStringLiteral("choixFournisseur"))->onSelect(QStringLiteral("f2"));
        }
        QVERIFY(bouton->isEnabled());
        QTest::mouseClick(bouton, Qt::LeftButton);
        // The first read of the alerts belongs to the opening and the second to the reload after
        // the reception. Waiting for the second and for the end of loading guarantees that the
        // request has been sent and the form put back in order.
        QVERIFY(QTest::qWaitFor([&] { return monde.serveur.nombre("GET", "/api/officine/stock/alertes") == 2
                                               && !f.page->chargementEnCours(); }, 10000));
        const QList<QJsonObject> corps = monde.corps("POST", QStringLiteral("/api/officine/stock/reception"));
        QCOMPARE(corps.size(), 1);
        // Compared as objects, so the order of the keys does not matter here. The short case also
        // checks that the untouched fields are absent from the request.
        const QJsonObject attendu = complet
            ? QJsonObject{{"medicamentId", "p1"}, {"quantite", 1200}, {"numeroLot", "PARA-2026-A"},
                          {"datePeremption", "2030-06-30"}, {"prixAchat", 1750}, {"fournisseurId", "f2"}}
            : QJsonObject{{"medicamentId", "p1"}, {"quantite", 1200}};
        QCOMPARE(corps.first(), attendu);
        // Plusieurs lots d'une livraison à la suite : produit et fournisseur restent.
        QCOMPARE(f.page->produitChoisi(), QStringLiteral("p1"));
        QCOMPARE(produit->champ()->text(), QStringLiteral("Doliprane 500 mg"));
        QCOMPARE(f.page->fournisseurChoisi(), complet ? QStringLiteral("f2") : QString());
        QVERIFY(f.enfant<QLineEdit>(QStringLiteral("champQuantite"))->text().isEmpty());
        QVERIFY(f.enfant<QLineEdit>(QStringLiteral("champNumeroLot"))->text().isEmpty());
        QVERIFY(f.enfant<QLineEdit>(QStringLiteral("champPrixAchat"))->text().isEmpty());
        // The fields specific to one lot are emptied, while product and supplier stay. A quantity
        // or a lot number left behind could be sent again by mistake with the next lot.
        QVERIFY(f.enfant<ChampDate>(QStringLiteral("champDate"))->texteIso().isEmpty());
    }

    void receptionRefuseeAvantEnvoi_data()
    {
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        // The rows cover three different fields, each refused with its own message. Unlike the
        // tables above, which call the reading functions, these go through the button and the
        // page.
        QTest::newRow("quantité nulle") << "0" << "" << "" << messagesStock::quantite;
        QTest::newRow("quantité en lettres") << "beaucoup" << "" << "" << messagesStock::quantite;
        QTest::newRow("prix négatif") << "3" << "-5" << "" << messagesStock::prixAchat;
        // Une date illisible n'est jamais envoyée comme « aucune date ».
        QTest::newRow("date impossible") << "3" << "" << "31/02/2027"
                                         << "Date de péremption : le 31/02/2027 n’existe pas.";
    }
    void receptionRefuseeAvantEnvoi()
    {
        QFETCH(QString, quantite);
        QFETCH(QString, prix);
        QFETCH(QString, date);
        QFETCH(QString, message);
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        f.enfant<ComboCreation>(QStringLiteral("choixProduit"))->onSelect(QStringLiteral("p2"));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champQuantite")), quantite);
        saisir(f.enfant<QLineEdit>(QStringLiteral("champPrixAchat")), prix);
        auto *champDate = f.enfant<ChampDate>(QStringLiteral("champDate"));
        saisir(champDate->saisie(), date);
        QTest::mouseClick(f.enfant<QPushButton>(QStringLiteral("boutonReceptionner")), Qt::LeftButton);
        // The impossible date must still be in the box exactly as typed after the click, so that
        // the user can correct it.
        QCOMPARE(champDate->texte(), date);
        QCOMPARE(f.page->message(), message);
        QVERIFY(f.enfant<QLabel>(QStringLiteral("messageStock"))->isVisible());
        // Lets the event loop run before counting. A request sent by mistake leaves
        // asynchronously; counted immediately, it would not have reached the server yet and the
        // zero would prove nothing.
        QTest::qWait(50);
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/stock/reception"), 0);
        // Rien n'est perdu : la saisie reste à corriger.
        QCOMPARE(f.enfant<QLineEdit>(QStringLiteral("champQuantite"))->text(), quantite);
    }

    void peremptionPasseeDemandeConfirmation()
    {
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        f.enfant<ComboCreation>(QStringLiteral("choixProduit"))->onSelect(QStringLiteral("p1"));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champQuantite")), QStringLiteral("4"));
        f.enfant<ChampDate>(QStringLiteral("champDate"))->definirDate(QDate(2020, 1, 31));
        auto *bouton = f.enfant<QPushButton>(QStringLiteral("boutonReceptionner"));
        QTest::mouseClick(bouton, Qt::LeftButton);
        // The click returns while the box is still open, which is why the test can look at it and
        // answer it from the lines that follow.
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteConfirmation"));
        QVERIFY(boite);
        QVERIFY(test::texteBoite(boite).contains(QStringLiteral("31/01/2020")));
        // Saying no must send nothing. The form keeps its content, so the second click asks the
        // same question again without any new entry.
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), false));
        QTest::qWait(50);
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/stock/reception"), 0);
        QTest::mouseClick(bouton, Qt::LeftButton);
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QVERIFY(QTest::qWaitFor([&] { return monde.serveur.nombre("POST", "/api/officine/stock/reception") == 1; }, 5000));
        // Once confirmed, the past date is sent as it is. The confirmation is a question to the
        // user and not a correction of the value.
        QCOMPARE(monde.corps("POST", QStringLiteral("/api/officine/stock/reception")).first().value("datePeremption"),
                 QJsonValue(QStringLiteral("2020-01-31")));
    }

    void champDateOuvreLeCalendrier()
    {
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        auto *champ = f.enfant<ChampDate>(QStringLiteral("champDate"));
        QVERIFY(champ->texteIso().isEmpty());
        // Un clic loin de l'icône, n'importe où sur la case.
        QTest::mouseClick(champ, Qt::LeftButton, {}, QPoint(10, champ->height() / 2));
        QVERIFY(QTest::qWaitFor([&] { return champ->calendrier() && champ->calendrier()->isVisible(); }, 2000));
        // Emits the calendar's signal directly: finding the cell of a given day would depend on
        // the month displayed and on the layout.
        Q_EMIT champ->calendrier()->clicked(QDate(2031, 5, 4));
        QCOMPARE(champ->texteIso(), QStringLiteral("2031-05-04"));
        // calendrier() gives null again once the calendar has closed, which takes a pass of the
        // event loop; hence the wait, while the date itself is available at once.
        QVERIFY(QTest::qWaitFor([&] { return !champ->calendrier(); }, 2000));
        QCOMPARE(champ->texte(), QStringLiteral("04/05/2031")); // écrite comme un champ rempli
        // « × » vide la date ; Entrée sur la case vide rouvre le calendrier.
        QTest::mouseClick(f.enfant<QToolButton>(QStringLiteral("effacerDate")), Qt::LeftButton);
        QVERIFY(champ->estVide());
        champ->saisie()->setFocus();
        QTest::keyClick(champ->saisie(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return champ->calendrier() && champ->calendrier()->isVisible(); }, 2000));
        // Des chiffres tapés dans le calendrier reviennent dans la case, rien ne se perd.
        QTest::keyClick(champ->calendrier(), Qt::Key_1);
        QVERIFY(QTest::qWaitFor([&] { return !champ->calendrier(); }, 2000));
        // The "1" was typed in the calendar and went into the box. With "5/08/31" the box now
        // reads "15/08/31", hence 15 August 2031. If that first digit were lost, the result would
        // be the 5th.
        QTest::keyClicks(champ->saisie(), QStringLiteral("5/08/31"));
        QCOMPARE(champ->texteIso(), QStringLiteral("2031-08-15"));
    }

    void lectureDate_data()
    {
        // An empty iso with an empty error means "nothing typed"; an empty iso with an error means
        // "typed but not understood". The two must stay apart, because the first is allowed at a
        // reception and the second blocks it.
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("iso");    // vide : pas de date
        QTest::addColumn<QString>("erreur"); // début du message, vide : aucun
        const QString illisible = QStringLiteral("Date de péremption illisible");
        const QString mois = QStringLiteral("Date de péremption : le mois doit aller de 01 à 12.");
        QTest::newRow("vide") << "" << "" << "";
        QTest::newRow("espaces") << "   " << "" << "";
        QTest::newRow("jj/mm/aaaa") << "30/11/2027" << "2027-11-30" << "";
        // A two-digit year is accepted when day and month are both there: "3/4/27" can only be 3
        // April 2027. With two numbers alone, "03/27" could be a day and a month or a month and a
        // year, so the row "mm/aa ambigu" asks for the full year.
        QTest::newRow("jj/mm/aa court") << "3/4/27" << "2027-04-03" << "";
        QTest::newRow("points et tirets") << " 31.12-2027 " << "2027-12-31" << "";
        QTest::newRow("aaaa-mm-jj collé") << "2027-12-31" << "2027-12-31" << "";
        // Month and year alone mean the last day of that month, here the 31st. The rows for
        // February check that this day is computed: the 29th in 2028, a leap year, and the 28th in
        // 2027.
        QTest::newRow("mm/aaaa fin de mois") << "03/2027" << "2027-03-31" << "";
        QTest::newRow("février bissextile") << "02/2028" << "2028-02-29" << "";
        QTest::newRow("février ordinaire") << "2/2027" << "2027-02-28" << "";
        QTest::newRow("29 février bissextile") << "29/02/2028" << "2028-02-29" << "";
        QTest::newRow("29 février ordinaire") << "29/02/2027" << "" << "Date de péremption : le 29/02/2027 n’existe pas.";
        QTest::newRow("31/02") << "31/02/2027" << "" << "Date de péremption : le 31/02/2027 n’existe pas.";
        // The month is checked before the ambiguity of a short year: "00/13" has the same shape as
        // "03/27" but gets the message about the month.
        QTest::newRow("00/13") << "00/13" << "" << mois;
        // The second number is always the month. 13 is refused there, and the date is not reread
        // the American way as 13 December.
        QTest::newRow("mois 13") << "12/13/2027" << "" << mois;
        QTest::newRow("avant 2000") << "01/01/1999" << "" << "Date de péremption : l’année doit être 2000 ou plus tard.";
        QTest::newRow("mm/aa ambigu") << "03/27" << "" << "Date de péremption : écrivez l’année en entier";
        QTest::newRow("lettres") << "mars 2027" << "" << illisible;
        QTest::newRow("quatre nombres") << "1/2/2027/4" << "" << illisible;
        QTest::newRow("année à trois chiffres") << "01/02/202" << "" << illisible;
    }
    void lectureDate()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, iso);
        QFETCH(QString, erreur);
        const LectureDate l = lireDateSaisie(saisie);
        QCOMPARE(l.date ? l.date->toString(Qt::ISODate) : QString(), iso);
        // Just the beginning of the message is compared, since some rows give only its start. The
        // empty case is treated apart because startsWith("") is true for any text and would hide
        // an unexpected error.
        QVERIFY2(erreur.isEmpty() ? l.erreur.isEmpty() : l.erreur.startsWith(erreur), qPrintable(l.erreur));
        // vide() must be true only when there is neither a date nor an error, so an illegible
        // entry can never pass for an empty box.
        QCOMPARE(l.vide(), iso.isEmpty() && erreur.isEmpty());
    }

    void produitCreeSurPlace()
    {
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        auto *produit = f.enfant<ComboCreation>(QStringLiteral("choixProduit"));
        // The name typed in the choice becomes the name in the form, without its outer spaces, as
        // checked a few lines below.
        produit->onCreate(QStringLiteral("  Ibuprofène 400  "));
        QVERIFY(f.page->dialogueProduit() && f.page->dialogueProduit()->isOpen());
        QCOMPARE(f.page->dialogueProduit()->titre(), QStringLiteral("Créer un produit"));
        VueFormulaireProduit *form = f.page->formulaireProduit();
        QCOMPARE(form->champ(QStringLiteral("libelle"))->text(), QStringLiteral("Ibuprofène 400"));
        QCOMPARE(form->champ(QStringLiteral("seuilAlerte"))->text(), QStringLiteral("10"));
        QVERIFY(!form->bouton()->isEnabled()); // sans prix
        // Placed after the first load on purpose: it counts the loads that follow, and the last
        // line of the test expects none.
        QSignalSpy chargements(f.page, &PageStock::charge);
        saisir(form->champ(QStringLiteral("prix")), QStringLiteral("3 500"));
        saisir(form->champ(QStringLiteral("dci")), QStringLiteral("Ibuprofène"));
        enregistrerCapture(&f.fenetre, QStringLiteral("stock-dialogue-produit"));
        QTest::mouseClick(form->bouton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !f.page->dialogueProduit()->isOpen(); }, 5000));
        const QList<QJsonObject> corps = monde.corps("POST", QStringLiteral("/api/pharmacies/me/catalogue"));
        QCOMPARE(corps.size(), 1);
        // The figures come from the form: "3 500" is sent as 3500, the threshold keeps its default
        // of 10 and the untouched stock is 0. The other empty fields are not sent.
        QCOMPARE(corps.first(), (QJsonObject{{"libelle", "Ibuprofène 400"}, {"prix", 3500}, {"dci", "Ibuprofène"},
                                             {"seuilAlerte", 10}, {"necessiteOrdonnance", false}, {"stock", 0}}));
        // This identifier is not in the request body. The choice must therefore be set from the
        // product returned by the server and not from the typed name.
        QCOMPARE(f.page->produitChoisi(), QStringLiteral("srv-p1"));
        QCOMPARE(produit->champ()->text(), QStringLiteral("Ibuprofène 400"));
        const QAbstractItemModel *m = f.page->tableProduits()->model();
        // Four products at the start plus the new one, which takes the last row without a new read
        // of the catalogue.
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->index(4, 0).data().toString(), QStringLiteral("Ibuprofène 400"));
        QCOMPARE(m->index(4, 1).data().toInt(), 0);
        // Le reste de la page n'est pas relu.
        QCOMPARE(chargements.count(), 0);
    }

    void produitSurPlaceNomTropCourt()
    {
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        f.enfant<ComboCreation>(QStringLiteral("choixProduit"))->onCreate(QStringLiteral("Ib"));
        VueFormulaireProduit *form = f.page->formulaireProduit();
        saisir(form->champ(QStringLiteral("libelle")), QStringLiteral(" I "));
        saisir(form->champ(QStringLiteral("prix")), QStringLiteral("100"));
        // The button accepts this entry although " I " is a single letter once trimmed. The length
        // is judged at the click, and the messages below are the result.
        QVERIFY(form->bouton()->isEnabled());
        QTest::mouseClick(form->bouton(), Qt::LeftButton);
        // The same sentence has to appear twice: as the message of the page, and inside the form,
        // where the user is looking while the dialog is open.
        QCOMPARE(f.page->message(), QStringLiteral("Le libellé et le prix sont obligatoires."));
        QCOMPARE(form->erreur()->text(), QStringLiteral("Le libellé et le prix sont obligatoires."));
        QTest::qWait(50);
        QCOMPARE(monde.serveur.nombre("POST", "/api/pharmacies/me/catalogue"), 0);
        QVERIFY(f.page->dialogueProduit()->isOpen());
    }

    void fournisseurDeMemeNom()
    {
        MondeStock monde;
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        f.enfant<ComboCreation>(QStringLiteral("choixFournisseur"))->onCreate(QStringLiteral(" Laborex "));
        QVERIFY(f.page->dialogueFournisseur()->isOpen());
        // Looks for the visible field, because the name alone may designate a widget that is not
        // shown.
        auto *nom = f.visible<QLineEdit>(QStringLiteral("champNomFournisseur"));
        QCOMPARE(nom->text(), QStringLiteral("Laborex"));
        // The spaces around the telephone are kept in the request below, whereas the name is
        // trimmed from " Laborex " to "Laborex". The two fields do not get the same treatment.
        saisir(f.visible<QLineEdit>(QStringLiteral("champTelephoneFournisseur")), QStringLiteral(" 622 "));
        enregistrerCapture(&f.fenetre, QStringLiteral("stock-dialogue-fournisseur"));
        QTest::mouseClick(f.visible<QPushButton>(QStringLiteral("boutonEnregistrerFournisseur")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !f.page->dialogueFournisseur()->isOpen(); }, 5000));
        QCOMPARE(monde.corps("POST", QStringLiteral("/api/officine/fournisseurs")).first(),
                 (QJsonObject{{"nom", "Laborex"}, {"telephone", " 622 "}}));
        // Le serveur rend l'ancien « Laborex » (f1) d'abord : c'est lui qui est choisi.
        QCOMPARE(f.page->fournisseurChoisi(), QStringLiteral("f1"));
        // The two suppliers of the world plus the new one: the namesake is really added to the
        // list, even though the older one is selected.
        QCOMPARE(f.page->fournisseurs().size(), 3);
    }

    void reponsesAjustement_data()
    {
        // The optional separates two answers that look alike: nothing at all when the box is
        // cancelled, which ends quietly, and an empty text that was validated, which is refused
        // with a message.
        QTest::addColumn<std::optional<QString>>("reponse");
        QTest::addColumn<bool>("refusee");
        // -1 can serve as "nothing sent" because a negative quantity is never accepted. 0 could
        // not, since it is a valid adjustment that must reach the server.
        QTest::addColumn<int>("envoye"); // -1 : rien
        QTest::newRow("annulée") << std::optional<QString>() << false << -1;
        QTest::newRow("vide") << std::optional<QString>(QString()) << true << -1;
        QTest::newRow("lettres") << std::optional<QString>(QStringLiteral("abc")) << true << -1;
        QTest::newRow("négative") << std::optional<QString>(QStringLiteral("-1")) << true << -1;
        QTest::newRow("fraction") << std::optional<QString>(QStringLiteral("2.5")) << true << -1;
        QTest::newRow("douze") << std::optional<QString>(QStringLiteral("12")) << false << 12;
        QTest::newRow("zéro") << std::optional<QString>(QStringLiteral("0")) << false << 0;
    }
    void reponsesAjustement()
    {
        QFETCH(std::optional<QString>, reponse);
        QFETCH(bool, refusee);
        QFETCH(int, envoye);
        MondeStock monde;
        // Replaces the second product before the page opens, so that row 1 has a name with tags
        // and a known stock of 40, which the prompt must show.
        monde.catalogue[1] = produitStock("p2", "<b>x</b>", 40, 10);
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        f.page->ajuster(1);
        QDialog *invite = test::boiteOuverte(QStringLiteral("boiteInvite"));
        QVERIFY(invite);
        // Le nom s'affiche tel quel, balises comprises ; le stock actuel est prérempli.
        auto *question = invite->findChild<QLabel *>();
        QCOMPARE(question->textFormat(), Qt::PlainText);
        QCOMPARE(question->text(), QStringLiteral("Quantité réelle constatée pour « <b>x</b> » :"));
        QCOMPARE(invite->findChild<QLineEdit *>(QStringLiteral("champInvite"))->text(), QStringLiteral("40"));
        QVERIFY(test::repondreInvite(reponse));
        // A refusal is a chain of three boxes: the question, the message, then the question again
        // with the answer still in it. The rows marked as refused all carry a text, so *reponse
        // can be read here. Cancelling the last box ends the chain.
        if (refusee) {
            QDialog *message = test::boiteOuverte(QStringLiteral("boiteMessage"));
            QVERIFY(message);
            QCOMPARE(test::texteBoite(message), messagesStock::ajustement);
            QVERIFY(test::repondreBoite(QStringLiteral("boiteMessage"), true));
            // La question revient avec la saisie à corriger ; on l'annule.
            QDialog *encore = test::boiteOuverte(QStringLiteral("boiteInvite"));
            QVERIFY(encore);
            QCOMPARE(encore->findChild<QLineEdit *>(QStringLiteral("champInvite"))->text(), *reponse);
            QVERIFY(test::repondreInvite(std::nullopt));
        }
        // Covers both the cancelled answer and the refused ones. The wait gives a request sent by
        // mistake the time to arrive before the count.
        if (envoye < 0) {
            QTest::qWait(100);
            QCOMPARE(monde.serveur.nombre("POST", "/api/officine/stock/ajustement"), 0);
            return;
        }
        // The second read of the lots comes from the reload that follows the adjustment, so by
        // then the request is recorded. Comparing the whole list also checks that it was sent
        // once.
        QVERIFY(QTest::qWaitFor([&] { return monde.serveur.nombre("GET", "/api/officine/stock/lots") == 2; }, 5000));
        QCOMPARE(monde.corps("POST", QStringLiteral("/api/officine/stock/ajustement")),
                 (QList<QJsonObject>{QJsonObject{{"medicamentId", "p2"}, {"nouvelleQuantite", envoye}}}));
    }

    void receptionHorsLigneSurRupture()
    {
        MondeStock monde;
        {
            FenetreStock enLigne(monde.api()); // met les quatre lectures en cache
            QVERIFY(enLigne.attendreChargement());
        }
        // Must come after the block above. Cut off from the start, the page would have no copy to
        // show, which is the situation tested in premiereOuvertureHorsLigneSansCache.
        monde.synchro().forcerHorsLigne(true);
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        f.enfant<ComboCreation>(QStringLiteral("choixProduit"))->onSelect(QStringLiteral("p3"));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champQuantite")), QStringLiteral("5"));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champNumeroLot")), QStringLiteral("SIR-1"));
        QSignalSpy fin(f.page, &PageStock::ecritureTerminee);
        QVERIFY(f.enfant<QPushButton>(QStringLiteral("boutonReceptionner"))->isEnabled());
        QTest::mouseClick(f.enfant<QPushButton>(QStringLiteral("boutonReceptionner")), Qt::LeftButton);
        // Hors ligne, tout peut finir pendant le clic : le signal est déjà là.
        QVERIFY(fin.count() > 0 || fin.wait(5000));
        QCOMPARE(f.page->message(), std::nullopt);
        // Row 2 is p3, the syrup that was chosen above. The five units received are added locally
        // and its status becomes ACTIF, without any answer from the server.
        const Medicament &sirop = f.page->produits().at(2);
        QCOMPARE(sirop.stock, 5);
        QCOMPARE(sirop.statut, QStringLiteral("ACTIF"));
        QCOMPARE(f.page->tableProduits()->model()->index(2, 1).data().toInt(), 5);
        // The lot just entered is at the head of the list, before those already in the cache.
        QCOMPARE(f.page->lots().first().numeroLot, std::optional<QString>(QStringLiteral("SIR-1")));
        QCOMPARE(f.page->lots().first().quantite, 5);
        // Les alertes restent celles du serveur.
        QCOMPARE(f.enfant<QTableView>(QStringLiteral("panneauStockBasLignes"))->model()->rowCount(), 1);
        // The reception has been shown and counted on the page, yet nothing has reached the
        // server: offline, the write stays on this machine.
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/stock/reception"), 0);
    }

    // Tant que sa lecture est en vol, la page dit qu'elle charge : ni « Aucun lot
    // enregistré. » ni une table vide, qui diraient qu'il n'y a pas de stock. Lue vide,
    // elle le dit ensuite.
    void chargementPasVide()
    {
        MondeStock monde;
        monde.lots = QJsonArray{};
        // Captured by reference, so the same handler serves both halves of the test: the lots are
        // held back for the first window and answered normally once this is set to false.
        bool retenir = true;
        monde.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            // An empty return value lets the world give its usual answer. Holding back this single
            // read is enough to keep the whole page in its loading state.
            if (retenir && r.chemin.startsWith(QLatin1String("/api/officine/stock/lots")))
                return ReponseScriptee::blocage();
            return std::nullopt;
        };
        {
            FenetreStock f(monde.api());
            // Waits until both requests have reached the server, so that the checks below look at
            // a load truly in flight and not at a page that has not asked for anything yet.
            QTRY_COMPARE(monde.serveur.nombre("GET", QStringLiteral("/api/officine/stock/lots")), 1);
            QTRY_COMPARE(monde.serveur.nombre("GET", QStringLiteral("/api/officine/stock/alertes")), 1);
            QVERIFY(f.page->chargementEnCours());
            QVERIFY(f.enfant<QLabel>(QStringLiteral("chargementLots"))->isVisible());
            QVERIFY(f.enfant<QLabel>(QStringLiteral("chargementStock"))->isVisible());
            QVERIFY(!f.enfant<QLabel>(QStringLiteral("aucunLot"))->isVisible());
            QVERIFY(!f.page->tableProduits()->isVisible());
        }
        retenir = false;
        FenetreStock f(monde.api());
        QVERIFY(f.attendreChargement());
        QVERIFY(f.enfant<QLabel>(QStringLiteral("aucunLot"))->isVisible());
        QVERIFY(!f.enfant<QLabel>(QStringLiteral("chargementLots"))->isVisible());
        QVERIFY(!f.enfant<QLabel>(QStringLiteral("chargementStock"))->isVisible());
        QCOMPARE(f.page->tableProduits()->model()->rowCount(), 4);
        QVERIFY(f.page->tableProduits()->isVisible());
    }

    // Rouverte, la page montre sa copie en cache pendant que le serveur répond (il ne répond
    // pas ici) ; elle reste « en chargement » jusqu'à lui.
    void copieMontreePendantLaRelecture()
    {
        MondeStock monde;
        {
            FenetreStock f(monde.api(), &monde.monde.temps);
            QVERIFY(f.attendreChargement());
        }
        // Installed after the first window has closed. Set earlier, it would block the very load
        // that fills the cache and attendreChargement() would run out of time.
        monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin.startsWith(QLatin1String("/api/pharmacies/me/catalogue")))
                return ReponseScriptee::blocage();
            return std::nullopt;
        };
        FenetreStock f(monde.api(), &monde.monde.temps);
        // Les produits d'abord, puis lots et alertes.
        QTRY_VERIFY(f.page->tableProduits()->isVisible());
        QCOMPARE(f.page->tableProduits()->model()->rowCount(), 4);
        QTRY_VERIFY(f.enfant<QTableView>(QStringLiteral("tableLots"))->isVisible());
        QVERIFY(!f.enfant<QLabel>(QStringLiteral("chargementStock"))->isVisible());
        QVERIFY(!f.enfant<QLabel>(QStringLiteral("chargementLots"))->isVisible());
        QVERIFY(f.enfant<QWidget>(QStringLiteral("blocAlertes"))->isVisible());
        // La copie peut paraître avant que la relecture n'atteigne le serveur.
        QTRY_VERIFY(monde.serveur.nombre("GET", QStringLiteral("/api/pharmacies/me/catalogue")) >= 2);
        // Showing the copy does not end the load: the page has its four products on display and
        // still reports that it is waiting for the server.
        QVERIFY(f.page->chargementEnCours());
    }

    // Un refus du serveur n'est pas masqué par la copie montrée en attendant : la page
    // revient à ce qu'elle avait avant (rien, à l'ouverture) et dit le refus.
    void refusApresCopie()
    {
        MondeStock monde;
        {
            FenetreStock f(monde.api(), &monde.monde.temps);
            QVERIFY(f.attendreChargement());
        }
        monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!r.chemin.startsWith(QLatin1String("/api/officine/stock/lots")))
                return std::nullopt;
            ReponseScriptee refus = ReponseScriptee::json(500, R"({"message":"Panne des lots."})");
            // Without the delay the refusal could arrive before the copy is displayed, and the
            // return to the earlier state would not be exercised.
            refus.delaiMs = 300; // la copie a le temps d'être montrée
            return refus;
        };
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        QCOMPARE(f.page->message(), std::optional<QString>(QStringLiteral("Panne des lots.")));
        // Only the read of the lots is refused, yet the products disappear as well. The page
        // treats its reads as one whole and does not keep a mixture of fresh and refused data.
        QCOMPARE(f.page->tableProduits()->model()->rowCount(), 0);
        QVERIFY(f.page->produits().isEmpty());
        QVERIFY(f.enfant<QLabel>(QStringLiteral("aucunLot"))->isVisible());
        QVERIFY(!f.enfant<QWidget>(QStringLiteral("blocAlertes"))->isVisible());
    }

    void premiereOuvertureHorsLigneSansCache()
    {
        MondeStock monde;
        monde.synchro().forcerHorsLigne(true);
        FenetreStock f(monde.api(), &monde.monde.temps);
        QVERIFY(f.attendreChargement());
        // The exact wording is left open; the test asks for a message that is not empty, so that
        // the user does not take a failed read for an empty stock.
        QVERIFY(f.page->message().has_value());
        QVERIFY(!f.page->message()->isEmpty());
        QVERIFY(!f.enfant<QWidget>(QStringLiteral("blocAlertes"))->isVisible());
        QCOMPARE(f.page->tableProduits()->model()->rowCount(), 0);
        QVERIFY(f.enfant<QLabel>(QStringLiteral("aucunLot"))->isVisible());
    }

    // --- Page des fournisseurs -------------------------------------------------------

    void fournisseursNomTropCourt_data()
    {
        // Both names come down to one character after trimming, so the second row checks that
        // spaces do not count towards the length.
        QTest::addColumn<QString>("nom");
        QTest::newRow("une lettre") << "a";
        QTest::newRow("une lettre entre espaces") << "  a  ";
    }
    void fournisseursNomTropCourt()
    {
        QFETCH(QString, nom);
        MondeStock monde;
        Fenetre<PageFournisseurs> f(monde.api());
        QVERIFY(f.attendreChargement());
        auto *champ = f.enfant<QLineEdit>(QStringLiteral("champNom"));
        saisir(champ, nom);
        QVERIFY(!f.enfant<QPushButton>(QStringLiteral("boutonAjouter"))->isEnabled());
        // Enter in the field can start the addition without going through the button, so the
        // disabled button alone proves nothing: the same rule has to hold on this path.
        QTest::keyClick(champ, Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(monde.serveur.nombre("POST", "/api/officine/fournisseurs"), 0);
    }

    void fournisseursListeEtAjout()
    {
        MondeStock monde;
        Fenetre<PageFournisseurs> f(monde.api());
        QVERIFY(f.attendreChargement());
        QStringList details;
        for (QLabel *l : f.fenetre.findChildren<QLabel *>(QStringLiteral("detailsFournisseur")))
            details << l->text();
        // The labels come in the order of the suppliers. The second one has nothing to show, and a
        // dash takes the place of an empty line.
        QCOMPARE(details, (QStringList{QStringLiteral("+224 622 00 00 01"), QStringLiteral("—")}));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champNom")), QStringLiteral("  Copharma  "));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champTelephone")), QStringLiteral(" 620 11 "));
        saisir(f.enfant<QLineEdit>(QStringLiteral("champAdresse")), QStringLiteral("Kaloum"));
        QSignalSpy fin(f.page, &PageFournisseurs::ajoutTermine);
        QTest::mouseClick(f.enfant<QPushButton>(QStringLiteral("boutonAjouter")), Qt::LeftButton);
        // Online the answer needs the event loop, so the signal cannot arrive before wait() is
        // called. The offline test below cannot assume that and looks at the count first.
        QVERIFY(fin.wait(5000));
        QCOMPARE(monde.corps("POST", QStringLiteral("/api/officine/fournisseurs")).first(),
                 (QJsonObject{{"nom", "Copharma"}, {"telephone", " 620 11 "}, {"adresse", "Kaloum"}}));
        // The form is ready for another supplier, and the list has grown from two to three.
        QVERIFY(f.enfant<QLineEdit>(QStringLiteral("champNom"))->text().isEmpty());
        QCOMPARE(f.page->fournisseurs().size(), 3);
        QTest::qWait(20); // disposition différée, avant la capture
        enregistrerCapture(&f.fenetre, QStringLiteral("fournisseurs-page"));
    }

    void fournisseursVideEtHorsLigne()
    {
        MondeStock monde;
        // Emptied before the page opens, so the label for an empty list appears. Any supplier seen
        // later can then come only from the local addition.
        monde.fournisseurs = {};
        Fenetre<PageFournisseurs> f(monde.api());
        QVERIFY(f.attendreChargement());
        QVERIFY(f.enfant<QLabel>(QStringLiteral("aucunFournisseur"))->isVisible());
        // Hors ligne, l'ajout est mis en file et montré en tête au rechargement.
        monde.synchro().forcerHorsLigne(true);
        saisir(f.enfant<QLineEdit>(QStringLiteral("champNom")), QStringLiteral("Sopharma"));
        QSignalSpy fin(f.page, &PageFournisseurs::ajoutTermine);
        QTest::mouseClick(f.enfant<QPushButton>(QStringLiteral("boutonAjouter")), Qt::LeftButton);
        // Offline, the whole addition may finish during the click. wait() alone would then wait
        // for a second signal that never comes, so the count is checked first.
        QVERIFY(fin.count() > 0 || fin.wait(5000));
        QCOMPARE(f.page->message(), std::nullopt);
        // The server holds no supplier, so this single entry comes from the queue of pending
        // writes.
        QCOMPARE(f.page->fournisseurs().size(), 1);
        QCOMPARE(f.page->fournisseurs().first().nom, QStringLiteral("Sopharma"));
        QVERIFY(!f.enfant<QLabel>(QStringLiteral("aucunFournisseur"))->isVisible());
    }
};

// Creates the application object the widgets need, then runs the slots. The .moc file included
// just after is required because the class with Q_OBJECT is declared in a .cpp: without it the
// link would fail.
QTEST_MAIN(TestStock)
#include "test_stock.moc"
