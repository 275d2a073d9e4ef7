// Le tableau de bord à l'écran devant le vrai cœur et un faux serveur : commandes à traiter
// (compte, pluriel, ligne de confirmation, cinq urgentes au plus), cartes et alertes, relecture
// toutes les 30 s sur une horloge factice sans chevauchement, message effacé par la lecture
// suivante, avis du bureau à chaque hausse, liens.
#include "orders/ecran_commandes.h"
#include "orders/monde_commandes.h"
#include "support/capture.h"
#include "ui/widgets/theme.h"
#include "ui/orders/page_tableau_de_bord.h"
#include "ui/orders/tableau_de_bord.h"
#include "ui/orders/veille_commandes.h"

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Builds the reply body that the fake server returns for the dashboard path. The parameters set
// only the urgent orders, the count awaiting confirmation and two alert counts. Everything else is
// fixed, and cartesEtLiens compares the cards with those constants, so changing one here means
// changing the expected text there.
QJsonObject tableauJson(int urgentes, int aConfirmer, int rupture = 0, int peremption = 0)
{
    QJsonArray liste;
    // The order matters: commandesATraiter lists its expected labels in the same order and indexes
    // both with i % 4. The last entry stands for a status the screen has no label for.
    const char *statuts[] = {"ORDONNANCE_A_VERIFIER", "PAYEE", "EN_PREPARATION", "STATUT_NOUVEAU"};
    for (int i = 0; i < urgentes; ++i) {
        // Values follow from the index, so a test can predict them: order 0 is u0, a pharmacy
        // pickup at 10000; order 1 is u1, a home delivery at 10001.
        QJsonObject c{{"id", QStringLiteral("u%1").arg(i)}, {"status", statuts[i % 4]},
                      {"modeRemise", i % 2 ? "LIVRAISON_DOMICILE" : "RETRAIT_PHARMACIE"}, {"montantTotal", 10000 + i}};
        // Only the first order carries a prescription, which is why the tests expect exactly one
        // badge however many rows are shown.
        if (i == 0)
            c.insert(QStringLiteral("ordonnanceId"), QStringLiteral("o1"));
        liste.append(c);
    }
    // The day's total is sent as a decimal string while the other amounts are numbers, so the page
    // has to read both forms.
    return {{"ventesDuJour", QJsonObject{{"total", "125000.50"}, {"nombre", 7}}},
            {"valeurStock", 4500000},
            {"creditsEnCours", 82000},
            {"alertes", QJsonObject{{"rupture", rupture}, {"peremption", peremption}}},
            {"commandesEnLigneEnCours", 11},
            {"commandesUrgentes", liste},
            {"commandesAConfirmer", aConfirmer}};
}

// Le même tableau, avec des produits survendus.
QJsonObject avecSurvendus(QJsonObject tableau, int survendus)
{
    // toObject() returns a copy, so the changed alerts object has to be inserted back into the
    // dashboard; without that the new count would be lost.
    QJsonObject alertes = tableau.value(QStringLiteral("alertes")).toObject();
    alertes.insert(QStringLiteral("survendu"), survendus);
    tableau.insert(QStringLiteral("alertes"), alertes);
    return tableau;
}

// Page under test in its window, with the notices it emits collected in avis. The world is held by
// reference and must outlive this object. The notifier captures this, so the object must stay at
// the address where it was built.
struct Tableau
{
    MondeCommandes &m;
    QStringList avis;
    // Declared before fenetre because members are initialised in declaration order and fenetre is
    // built from this pointer.
    PageTableauDeBord *page;
    Fenetre fenetre;

    explicit Tableau(MondeCommandes &monde)
        : m(monde),
          page(new PageTableauDeBord(DependancesTableauDeBord{.api = m.api(),
                                                              .routeur = m.routeur,
                                                              .temps = &m.monde.temps,
                                                              .notifier = [this](const QString &t) { avis << t; }})),
          fenetre(page)
    {
    }
    // Spins the event loop for up to 5 s of real time; the fake clock does not move. It returns
    // true at once when no read is running, so it does not prove that a new read was started.
    // Tests that need that proof check lecturesLancees() first.
    bool lu() { return QTest::qWaitFor([this] { return !page->lectureEnCours(); }, 5000); }
};


} // namespace

// Each test builds its own MondeCommandes, so no server script, route or clock time carries over
// from one to the next. A fixed reply goes through programmerToujours; replies that must change
// during a test go through the m.avant hook, which reads local variables by reference.
class TestTableauDeBord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    // The header count is urgent orders plus those awaiting confirmation, while the row count is
    // the urgent ones alone, capped at five.
    void commandesATraiter_data()
    {
        QTest::addColumn<int>("urgentes");
        QTest::addColumn<int>("aConfirmer");
        QTest::addColumn<QString>("entete"); // vide : la boîte verte
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<int>("lignes");
        QTest::newRow("aucune") << 0 << 0 << QString() << false << 0;
        QTest::newRow("une") << 1 << 0 << "🔔 1 commande en ligne à traiter" << false << 1;
        QTest::newRow("deux") << 2 << 0 << "🔔 2 commandes en ligne à traiter" << false << 2;
        // 7 + 2 gives 9 in the header, yet only 5 rows appear: the cap limits the list, not the
        // count.
        QTest::newRow("sept et deux") << 7 << 2 << "🔔 9 commandes en ligne à traiter" << true << 5;
        // With no urgent order the block still shows, because the 3 orders to confirm count as
        // work to do; it just has no rows.
        QTest::newRow("trois à confirmer") << 0 << 3 << "🔔 3 commandes en ligne à traiter" << true << 0;
    }

    void commandesATraiter()
    {
        QFETCH(int, urgentes);
        QFETCH(int, aConfirmer);
        QFETCH(QString, entete);
        QFETCH(bool, confirmation);
        QFETCH(int, lignes);
        MondeCommandes m;
        // Scripted before the page is built, since the page starts its first read without waiting
        // for a clock tick.
        m.serveur.programmerToujours("GET", QStringLiteral("/api/officine/dashboard"),
                                     MondeCommandes::json(200, tableauJson(urgentes, aConfirmer)));
        Tableau t(m);
        QVERIFY(t.lu());
        // Delivers events still queued once the read has ended, so the widgets are checked after
        // those have been handled.
        QCoreApplication::sendPostedEvents();
        PageTableauDeBord *page = t.page;
        // The two boxes exclude each other: an empty expected header means the block is hidden and
        // the "no order" box is shown.
        QCOMPARE(visible(page, QStringLiteral("blocCommandes")), !entete.isEmpty());
        QCOMPARE(visible(page, QStringLiteral("aucuneCommande")), entete.isEmpty());
        if (!entete.isEmpty())
            QCOMPARE(texte(page, QStringLiteral("enteteCommandes")), entete);
        QCOMPARE(visible(page, QStringLiteral("ligneConfirmation")), confirmation);
        if (confirmation)
            QCOMPARE(texte(page, QStringLiteral("ligneConfirmation")),
                     QStringLiteral("⏱️ %1 commande(s) en attente de votre confirmation — elles seront redirigées vers une "
                                    "autre pharmacie si vous ne répondez pas.").arg(aConfirmer));
        // La ligne mène aux commandes routées (en tête de la liste).
        QCOMPARE(visible(page, QStringLiteral("voirAConfirmer")), confirmation);
        if (confirmation) {
            QTest::mouseClick(bouton(page, QStringLiteral("voirAConfirmer")), Qt::LeftButton);
            QCOMPARE(m.routeur.chemin(), QStringLiteral("/commandes"));
        }
        const QList<QLabel *> statuts = page->findChildren<QLabel *>(QStringLiteral("statutUrgente"));
        // findChildren also returns hidden labels, so this checks that the rows beyond the cap are
        // not created at all, rather than merely hidden.
        QCOMPARE(statuts.size(), lignes);
        const QStringList attendus{QStringLiteral("Ordonnance à vérifier"), QStringLiteral("Payée — à préparer"),
                                   QStringLiteral("En préparation"), QStringLiteral("STATUT_NOUVEAU")};
        // With five rows, the fifth wraps round to the first status (4 % 4 = 0). An unknown status
        // is expected to appear as its raw code instead of an empty label.
        for (int i = 0; i < lignes; ++i)
            QCOMPARE(statuts[i]->text(), attendus[i % 4]);
        if (lignes > 0) {
            // Index 0 is order u0, hence a single badge, the pickup label and 10000 written with a
            // narrow no-break space (U+202F) between the thousands.
            QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("badgeOrdonnance")).size(), 1);
            QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("remiseUrgente"))[0]->text(), QStringLiteral("Retrait"));
            QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("montantUrgente"))[0]->text(), QStringLiteral("10\u202F000 GNF"));
        }
        if (urgentes == 7)
            enregistrerCapture(&t.fenetre.fenetre, QStringLiteral("tableau-de-bord-commandes"));
        if (urgentes == 0 && aConfirmer == 0)
            enregistrerCapture(&t.fenetre.fenetre, QStringLiteral("tableau-de-bord-sans-commande"));
    }

    // Des produits survendus (deux comptoirs hors ligne) : une carte rouge de plus, qui mène au
    // stock ; sans eux, pas de carte.
    void carteSurvendu_data()
    {
        QTest::addColumn<int>("survendus");
        QTest::newRow("aucun") << 0;
        QTest::newRow("deux produits") << 2;
    }
    void carteSurvendu()
    {
        QFETCH(int, survendus);
        MondeCommandes m;
        m.serveur.programmerToujours("GET", QStringLiteral("/api/officine/dashboard"),
                                     MondeCommandes::json(200, avecSurvendus(tableauJson(1, 0, 1, 0), survendus)));
        Tableau t(m);
        QVERIFY(t.lu());
        QWidget *carte = t.page->findChild<QWidget *>(QStringLiteral("carteSurvendu"));
        QVERIFY(carte);
        // The card exists in both cases and only its visibility follows the count, which is why
        // the lookup above must succeed even for zero.
        QCOMPARE(carte->isVisible(), survendus > 0);
        if (!survendus)
            return;
        // The literal matches the only non-zero data row; adding a row with another count means
        // deriving this text from survendus.
        QCOMPARE(texte(t.page, QStringLiteral("carteSurvenduValeur")), QStringLiteral("2"));
        QTest::mouseClick(carte, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(m.routeur.chemin(), QStringLiteral("/stock"));
    }

    void cartesEtLiens()
    {
        MondeCommandes m;
        m.serveur.programmerToujours("GET", QStringLiteral("/api/officine/dashboard"),
                                     MondeCommandes::json(200, tableauJson(1, 0, 1, 0)));
        Tableau t(m);
        QVERIFY(t.lu());
        PageTableauDeBord *page = t.page;
        // "125000.50" becomes 125 000,5: grouped thousands, a decimal comma and no trailing zero.
        QCOMPARE(texte(page, QStringLiteral("carteVentesDuJourValeur")), QStringLiteral("125\u202F000,5 GNF"));
        QCOMPARE(texte(page, QStringLiteral("carteNombreVentesValeur")), QStringLiteral("7"));
        QCOMPARE(texte(page, QStringLiteral("carteValeurStockValeur")), QStringLiteral("4\u202F500\u202F000 GNF"));
        QCOMPARE(texte(page, QStringLiteral("carteCreditsValeur")), QStringLiteral("82\u202F000 GNF"));
        QCOMPARE(texte(page, QStringLiteral("carteEnCoursValeur")), QStringLiteral("11"));
        // One product out of stock turns its card red, while the zero expiry count leaves the
        // other one white.
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("carteRupture"))->property("fond").toString(), QStringLiteral("rouge"));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("cartePeremption"))->property("fond").toString(), QStringLiteral("blanc"));

        const QList<std::pair<QString, QString>> liens{{"carteRupture", "/stock"}, {"cartePeremption", "/stock"},
                                                       {"carteEnCours", "/commandes"}, {"traiterMaintenant", "/commandes"},
                                                       {"nouvelleVente", "/vente"}, {"receptionnerStock", "/stock"},
                                                       {"ouvrir_u0", "/commandes/u0"}};
        for (const auto &[nom, chemin] : liens) {
            QWidget *w = page->findChild<QWidget *>(nom);
            // The message names the widget, since otherwise a failure inside the loop would not
            // tell which link is missing.
            QVERIFY2(w, qPrintable(nom));
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(m.routeur.chemin(), chemin);
        }
        // Au clavier aussi.
        QWidget *carte = page->findChild<QWidget *>(QStringLiteral("carteEnCours"));
        // Moves away first, so that only the Return key can bring the route to /commandes.
        m.routeur.naviguer(QStringLiteral("/"));
        QTest::keyClick(carte, Qt::Key_Return);
        QCOMPARE(m.routeur.chemin(), QStringLiteral("/commandes"));
        // Étroit : deux cartes par rangée.
        t.fenetre.fenetre.resize(600, 900);
        // The layout is recomputed through the event loop after the resize, so the positions are
        // polled instead of being read once.
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("carteValeurStock"))->y()
                    > page->findChild<QWidget *>(QStringLiteral("carteVentesDuJour"))->y());
    }

    // Toutes les 30 s, jamais deux lectures à la fois ; la page partie, plus rien. (Le
    // préchargement du cœur lit aussi ce chemin : on compte les lectures de la page.)
    void relecture()
    {
        MondeCommandes m;
        bool bloquer = false;
        // Answers only the dashboard path; returning nullopt declines every other request. Because
        // bloquer is captured by reference, flipping it changes the replies to later reads.
        m.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!r.chemin.startsWith(QLatin1String("/api/officine/dashboard")))
                return std::nullopt;
            return bloquer ? ReponseScriptee::blocage() : MondeCommandes::json(200, tableauJson(0, 0));
        };
        // Held by pointer so that the page can be destroyed in mid-test while the world and its
        // clock live on.
        auto t = std::make_unique<Tableau>(m);
        QVERIFY(t->lu());
        QCOMPARE(t->page->lecturesLancees(), 1);
        // Checks both sides of the limit: at 29,999 ms there is still one read, and one
        // millisecond later the second starts.
        m.monde.temps.avancer(std::chrono::milliseconds(29999));
        QCOMPARE(t->page->lecturesLancees(), 1);
        m.monde.temps.avancer(std::chrono::milliseconds(1));
        QCOMPARE(t->page->lecturesLancees(), 2);
        QVERIFY(t->lu());
        // Une lecture qui ne répond plus : les tics suivants passent leur tour.
        bloquer = true;
        m.monde.temps.avancer(std::chrono::seconds(30));
        QCOMPARE(t->page->lecturesLancees(), 3);
        QVERIFY(t->page->lectureEnCours());
        // Two more periods pass while the third read hangs, and the counter must stay at 3.
        m.monde.temps.avancer(std::chrono::seconds(30));
        m.monde.temps.avancer(std::chrono::seconds(30));
        QCOMPARE(t->page->lecturesLancees(), 3);
        // Other parts of the world may hold timers too, so the difference is compared, not an
        // absolute number. Destroying the page must remove exactly one, even with a read still
        // pending.
        const int minuteurs = m.monde.temps.minuteursActifs();
        t.reset();
        QCOMPARE(m.monde.temps.minuteursActifs(), minuteurs - 1);
    }

    void echecPuisReussite()
    {
        MondeCommandes m;
        int etape = 0; // 500 sans message, 403 avec, puis la réussite
        m.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!r.chemin.startsWith(QLatin1String("/api/officine/dashboard")))
                return std::nullopt;
            // A body without a message makes the page fall back on its own text, whereas the 403
            // message below is shown word for word.
            if (etape == 0)
                return ReponseScriptee::json(500, "{}");
            if (etape == 1)
                return ReponseScriptee::json(403, R"({"message":"Accès réservé à l’officine."})");
            return MondeCommandes::json(200, tableauJson(2, 0));
        };
        Tableau t(m);
        QVERIFY(t.lu());
        QCOMPARE(texte(t.page, QStringLiteral("etatTableau")), QStringLiteral("Erreur serveur."));
        // No read has succeeded yet, so there are no figures to show and the content stays hidden
        // behind the error.
        QVERIFY(!visible(t.page, QStringLiteral("contenuTableau")));
        etape = 1;
        m.monde.temps.avancer(std::chrono::seconds(30));
        // The previous error is still in place when the clock moves, so the check polls until the
        // new message replaces it.
        QTRY_COMPARE(t.page->message(), QStringLiteral("Accès réservé à l’officine."));
        QCOMPARE(texte(t.page, QStringLiteral("etatTableau")), QStringLiteral("Accès réservé à l’officine."));
        enregistrerCapture(&t.fenetre.fenetre, QStringLiteral("tableau-de-bord-erreur"));
        // La lecture réussie suivante ramène les chiffres.
        etape = 2;
        m.monde.temps.avancer(std::chrono::seconds(30));
        QTRY_VERIFY(t.page->message().isEmpty() && t.page->tableau());
        QVERIFY(visible(t.page, QStringLiteral("contenuTableau")));
        QVERIFY(!visible(t.page, QStringLiteral("etatTableau")));
    }

    // Un avis à chaque hausse du compte : ni à la première lecture, ni à une baisse.
    void avisDuBureau()
    {
        MondeCommandes m;
        std::pair<int, int> courant{2, 0}; // urgentes, à confirmer
        m.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!r.chemin.startsWith(QLatin1String("/api/officine/dashboard")))
                return std::nullopt;
            return MondeCommandes::json(200, tableauJson(courant.first, courant.second));
        };
        Tableau t(m);
        QVERIFY(t.lu());
        QCOMPARE(t.avis, QStringList{}); // 2 : première lecture
        // Each entry pairs the next reply with the total number of notices expected so far. The
        // sums run 2, 3, 2, 1, 4: the rise to 3 comes from an order to confirm alone, and the jump
        // from 1 to 4 gives one notice, not three.
        const QList<std::pair<std::pair<int, int>, int>> suite{
            {{2, 0}, 0}, {{2, 1}, 1}, {{1, 1}, 1}, {{1, 0}, 1}, {{3, 1}, 2}}; // 2, 3, 2, 1, 4
        for (const auto &[valeurs, avis] : suite) {
            courant = valeurs;
            const int avant = t.page->lecturesLancees();
            m.monde.temps.avancer(std::chrono::seconds(30));
            // Checked before waiting, because lu() would succeed at once if the tick had started
            // nothing.
            QCOMPARE(t.page->lecturesLancees(), avant + 1);
            QVERIFY(t.lu());
            QCOMPARE(t.avis.size(), avis);
        }
        QCOMPARE(t.avis.value(0), QStringLiteral("Nouvelle commande en ligne à traiter"));
    }

    // La veille vit avec le cadre : où que soit l'utilisateur, une hausse du compte montre
    // un avis dans la fenêtre et dans le système ; un clic ouvre la liste.
    void veilleDuCadre()
    {
        MondeCommandes m;
        int urgentes = 2;
        m.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!r.chemin.startsWith(QLatin1String("/api/officine/dashboard")))
                return std::nullopt;
            return MondeCommandes::json(200, tableauJson(urgentes, 0));
        };
        m.routeur.naviguer(QStringLiteral("/vente")); // au comptoir
        QWidget cadre;
        cadre.resize(1000, 700);
        QStringList avisSysteme;
        // Keeps the callback handed over with the system notice, so the test can play the user's
        // click later.
        std::function<void()> clicSysteme;
        auto *veille = new VeilleCommandes(m.api(), m.routeur, &m.monde.temps,
                                           [&](const QString &texte, std::function<void()> clic) {
                                               avisSysteme << texte;
                                               clicSysteme = std::move(clic);
                                           },
                                           &cadre);
        cadre.show();
        QCOMPARE(veille->lecturesLancees(), 0); // rien au départ : la connexion lit déjà d'avance
        // Advances one full interval, requires exactly one new read and waits for it to finish.
        // Using the class's own constant keeps the test valid if the interval changes.
        auto tic = [&] {
            const int avant = veille->lecturesLancees();
            m.monde.temps.avancer(std::chrono::milliseconds(VeilleCommandes::intervalleMs));
            return veille->lecturesLancees() == avant + 1
                && QTest::qWaitFor([veille] { return !veille->lectureEnCours(); }, 5000);
        };
        QVERIFY(tic()); // référence
        QVERIFY(!veille->avis()->isVisible());
        urgentes = 1;
        QVERIFY(tic()); // baisse : rien
        QVERIFY(!veille->avis()->isVisible());
        // The count goes 2, 1, 3. Only this last step is a rise over the previous reading, so it
        // is the first to raise a notice.
        urgentes = 3;
        QVERIFY(tic());
        QVERIFY(veille->avis()->isVisible());
        QCOMPARE(avisSysteme, QStringList{QStringLiteral("Nouvelle commande en ligne à traiter")});
        // geometry() is expressed in the parent's coordinates, so it can be compared directly with
        // the frame's rectangle: the notice must fit entirely inside it.
        QVERIFY(cadre.rect().contains(veille->avis()->geometry()));
        enregistrerCapture(&cadre, QStringLiteral("veille-avis-nouvelle-commande"));
        QTest::mouseClick(veille->avis(), Qt::LeftButton);
        QCOMPARE(m.routeur.chemin(), QStringLiteral("/commandes"));
        QVERIFY(!veille->avis()->isVisible());
        // Le clic sur l'avis du système ouvre aussi la liste.
        m.routeur.naviguer(QStringLiteral("/vente"));
        // The in-window notice is already closed here, so the system callback must work without
        // it.
        clicSysteme();
        QCOMPARE(m.routeur.chemin(), QStringLiteral("/commandes"));
    }

    // Exercises the counting and wording functions directly, with neither page nor server. 7
    // urgent plus 2 to confirm gives 9, only 5 are listed, and zero to confirm gives an empty
    // line.
    void fonctionsDuTableau()
    {
        TableauDeBord t;
        for (int i = 0; i < 7; ++i)
            t.commandesUrgentes.append(Commande{});
        t.commandesAConfirmer = 2;
        QCOMPARE(tableau::commandesATraiter(t), 9);
        QCOMPARE(tableau::urgentesAffichees(t).size(), 5);
        QCOMPARE(tableau::ligneConfirmation(0), QString());
        QCOMPARE(tableau::enteteCommandes(1), QStringLiteral("🔔 1 commande en ligne à traiter"));
    }
};

// Generates a main() that creates the application object before running the slots; initTestCase
// relies on it through qApp. The .moc include that follows is needed because the Q_OBJECT class is
// declared in a source file.
QTEST_MAIN(TestTableauDeBord)
#include "test_tableau_de_bord.moc"
