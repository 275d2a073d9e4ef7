// Les routes : tables connectée et déconnectée, chemins remplacés, entrée active, historique.
#include "ui/frame/routes.h"
#include "ui/frame/routeur.h"

#include <QSignalSpy>
#include <QTest>

using namespace cerulia;

// Checks the navigation table, the route resolver and the history object without creating a
// widget, so a GUI-less main is enough. The data-driven slots feed a path, and for routing a
// session flag, to the function under test and compare the result with the row. The active-entry
// slot runs each navigation entry through the predicate and gathers the labels that match. The
// history slot drives one Routeur through a fixed sequence, so each expectation there depends on
// the calls before it.
class TestCadreRoutes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entreesDansLOrdre()
    {
        QStringList libelles, chemins;
        for (const EntreeNavigation &e : entreesNavigation()) {
            libelles << e.label;
            chemins << e.to;
            // The root entry alone carries end. Each path begins with "/", so a plain prefix match
            // would keep that entry active on all pages, which the entreeActive rows rule out.
            QCOMPARE(e.end, e.to == QLatin1String("/"));
        }
        QCOMPARE(libelles, (QStringList{"Tableau de bord", "Point de vente", "Stock", "Caisse", "Ventes", "Rapports",
                                        "Clients", "Fournisseurs", "Catalogue", "Commandes", "Profil",
                                        "Paramètres"}));
        QCOMPARE(chemins, (QStringList{"/", "/vente", "/stock", "/caisse", "/ventes", "/rapports", "/clients",
                                       "/fournisseurs", "/catalogue", "/commandes", "/profil", "/parametres"}));
    }

    void aiguillage_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<bool>("connecte");
        // montre is the path finally shown, remplace is true when the requested path gave way to
        // another, motif is the matched pattern in lower case, and parametre is the text taken by
        // :id, empty for the other patterns.
        QTest::addColumn<QString>("montre");
        QTest::addColumn<bool>("remplace");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("parametre");

        QTest::newRow("tableau de bord") << "/" << true << "/" << false << "/" << "";
        QTest::newRow("casse ignorée") << "/VENTE" << true << "/VENTE" << false << "/vente" << "";
        QTest::newRow("ventes n'est pas vente") << "/ventes" << true << "/ventes" << false << "/ventes" << "";
        QTest::newRow("paramètres") << "/parametres" << true << "/parametres" << false << "/parametres" << "";
        // Matching ignores case but the path and the id keep theirs: "/Commandes/AbC-12" fits
        // "/commandes/:id" and yields "AbC-12". Lowering the path before taking the id would break
        // this row.
        QTest::newRow("une commande, id intact") << "/Commandes/AbC-12" << true << "/Commandes/AbC-12" << false
                                                 << "/commandes/:id" << "AbC-12";
        // The final slash stays in the shown path but not in the id, which is "x9" and not "x9/".
        QTest::newRow("commande, barre finale") << "/commandes/x9/" << true << "/commandes/x9/" << false
                                                << "/commandes/:id" << "x9";
        // :id covers a single segment, so "a/b" fits no pattern and falls back to "/" like an
        // unknown path.
        QTest::newRow("deux segments après commandes") << "/commandes/a/b" << true << "/" << true << "/" << "";
        QTest::newRow("chemin inconnu") << "/inconnu" << true << "/" << true << "/" << "";
        // The session flag selects the table: once connected, "/login" is no longer a route and
        // leads to "/", while without a session "/vente" and "/" both lead to "/login".
        QTest::newRow("login une fois connecté") << "/login" << true << "/" << true << "/" << "";
        QTest::newRow("login") << "/login" << false << "/login" << false << "/login" << "";
        QTest::newRow("login en capitales") << "/LOGIN" << false << "/LOGIN" << false << "/login" << "";
        QTest::newRow("page sans session") << "/vente" << false << "/login" << true << "/login" << "";
        QTest::newRow("racine sans session") << "/" << false << "/login" << true << "/login" << "";
    }

    void aiguillage()
    {
        QFETCH(QString, chemin);
        QFETCH(bool, connecte);
        const RouteResolue r = resoudreRoute(chemin, connecte);
        // QTEST takes the expected value from the named column of the current row, so these four
        // columns need no QFETCH.
        QTEST(r.chemin, "montre");
        QTEST(r.remplace, "remplace");
        QTEST(r.motif, "motif");
        QTEST(r.parametre, "parametre");
    }

    void entreeActive_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QStringList>("actives");
        QTest::newRow("racine") << "/" << QStringList{"Tableau de bord"};
        QTest::newRow("ventes seul") << "/ventes" << QStringList{"Ventes"};
        QTest::newRow("point de vente seul") << "/vente" << QStringList{"Point de vente"};
        QTest::newRow("sous commandes") << "/commandes/42" << QStringList{"Commandes"};
        QTest::newRow("casse") << "/COMMANDES" << QStringList{"Commandes"};
        // A prefix counts only up to a slash or the end of the path: "/commandes/42" activates
        // Commandes, "/ventesx" activates nothing.
        QTest::newRow("préfixe sans barre") << "/ventesx" << QStringList{};
        QTest::newRow("paramètres") << "/parametres" << QStringList{"Paramètres"};
    }

    void entreeActive()
    {
        QFETCH(QString, chemin);
        QStringList actives;
        for (const EntreeNavigation &e : entreesNavigation()) {
            // The namespace is required, because the slot of the same name hides the free function
            // inside this class.
            if (cerulia::entreeActive(e, chemin))
                actives << e.label;
        }
        QTEST(actives, "actives");
    }

    void historique()
    {
        Routeur routeur;
        QSignalSpy changements(&routeur, &Routeur::cheminChange);
        routeur.naviguer(QStringLiteral("/ventes"));
        routeur.naviguer(QStringLiteral("/inconnu"));
        routeur.remplacer(QStringLiteral("/"));
        // The history starts at "/". Two navigations add "/ventes" and "/inconnu", then remplacer
        // overwrites the current entry, so "/inconnu" leaves no trace and revenir lands on
        // "/ventes".
        QCOMPARE(routeur.historique(), (QStringList{"/", "/ventes", "/"}));
        routeur.revenir();
        QCOMPARE(routeur.chemin(), QStringLiteral("/ventes"));
        // Aller ailleurs oublie le « suivant ».
        routeur.naviguer(QStringLiteral("/stock"));
        QCOMPARE(routeur.historique(), (QStringList{"/", "/ventes", "/stock"}));
        // Three navigations, one replacement and one step back make 5 signals. Replacing "/stock"
        // with itself changes nothing, so the count must stay there.
        QCOMPARE(changements.count(), 5);
        routeur.remplacer(QStringLiteral("/stock"));
        QCOMPARE(changements.count(), 5);
    }
};

QTEST_GUILESS_MAIN(TestCadreRoutes)
#include "test_cadre_routes.moc"
