// La liste des commandes et la page d'une commande à l'écran, devant le vrai cœur et un faux
// serveur : pastilles, panneaux selon l'état, devis, livreur, changements de statut, chaque
// message d'échec, ordonnance (jeton, délai, un seul téléchargement, aucune redirection,
// rien sur le disque, visionneuse PDF et image), hors ligne.
#include "orders/ecran_commandes.h"
#include "orders/monde_commandes.h"
#include "support/capture.h"
#include "ui/widgets/theme.h"
#include "ui/orders/page_commande.h"
#include "ui/orders/page_commandes.h"
#include "ui/orders/visionneuse_ordonnance.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QScopeGuard>
#include <QHash>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Drives the order list and the order page through real clicks and key presses, then checks both
// the labels on screen and the requests that reached a scripted server. A test usually builds a
// MondeCommandes, which holds the server's orders, the fake clock, the router and the core, then
// puts a page built on it in a Fenetre and waits for loading to end. Server replies must be
// scripted before the request they answer, and signal spies attached before the click. The world
// is declared before the page's window so that it is destroyed after it.
PageCommande *ouvrirCommande(MondeCommandes &m, const QString &id, int delaiOrdonnance = 5000,
                             qint64 plafondOrdonnance = 16LL * 1024 * 1024)
{
    // The page gets the transport, synchronisation and clock of m itself, so moving that clock or
    // forcing that synchronisation offline acts on an open page. The token lambda holds m by
    // reference and is called later, so m must outlive the page. The last two values are the
    // download delay in milliseconds and the size ceiling in bytes; only the download failure
    // tests pass small ones.
    return new PageCommande(DependancesCommande{.api = m.api(),
                                                .routeur = m.routeur,
                                                .synchro = m.synchro(),
                                                .reseau = m.coeur->transport().reseau(),
                                                .jetonAcces = [&m] { return m.jeton(); },
                                                .temps = &m.monde.temps,
                                                .delaiOrdonnanceMs = delaiOrdonnance,
                                                .plafondOrdonnance = plafondOrdonnance},
                            id);
}

// Ce qu'une action demande avant son bouton : un livreur choisi, un produit au devis.
bool preparerAction(PageCommande *page, const QString &boutonNom)
{
    // An order whose button needs no input falls through both branches and returns true at once,
    // so a table-driven test can call this for any of its rows.
    if (boutonNom == QLatin1String("confierLivreur")) {
        auto *choix = page->findChild<QComboBox *>(QStringLiteral("choixLivreur"));
        // The drivers are read after the order itself, so a loaded page may still have a short
        // list. Three entries means the placeholder plus two drivers. After five seconds without
        // them the helper returns false and the caller's QVERIFY fails.
        if (!QTest::qWaitFor([choix] { return choix->count() == 3; }, 5000))
            return false;
        // Index 0 is the "Choisir un livreur…" placeholder, with which the confirm button stays
        // disabled; index 1 is the first real driver, l1.
        choix->setCurrentIndex(1);
    }
    // The quote button is disabled while the quote is empty, so one unit of p1 has to be in it
    // before the click can do anything.
    if (boutonNom == QLatin1String("chiffrer"))
        return ajouterAuDevis(page, QStringLiteral("p1"));
    return true;
}

// Octets de fichiers du dossier qui contiennent l'aiguille.
QStringList fichiersContenant(const QString &dossier, const QByteArray &aiguille)
{
    QStringList trouves;
    // Hidden files are included because caches and temporaries often are, and symbolic links are
    // skipped so that the search stays inside the folder it was given.
    QDirIterator it(dossier, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A file that cannot be opened is passed over and not reported. The whole file is read
        // into memory, which suits the small private folders used here. The needle must not be
        // empty, since any content contains an empty one.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(aiguille))
            trouves << f.fileName();
    }
    return trouves;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot named with the suffix _data
// fills the table that its partner then reads row by row with QFETCH. Pages and worlds are local
// to a test, so a changed order or a moved clock does not reach the next test or the next row.
class TestPagesCommandes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the pages and windows built later, and the captures
    // taken of them, already carry the theme.
    void initTestCase() { appliquerTheme(*qApp); }

    void liste()
    {
        MondeCommandes m;
        auto *page = new PageCommandes(m.api(), m.routeur, &m.monde.temps);
        // Read before the window is shown and before any event runs: the loading text must
        // therefore be set by the constructor, not by the first reply.
        QCOMPARE(texte(page, QStringLiteral("etatCommandes")), QStringLiteral("Chargement…"));
        Fenetre f(page);
        QVERIFY(QTest::qWaitFor([page] { return !page->chargementEnCours(); }, 5000));
        QCoreApplication::sendPostedEvents(); // les lignes ajoutées s'affichent
        // Checked again because handling the posted events could itself have started another read,
        // and the counts below need a settled list.
        QVERIFY(!page->chargementEnCours());
        const QList<QLabel *> pastilles = page->findChildren<QLabel *>(QStringLiteral("statutCommande"));
        // One badge per order held by the server, so no order may be dropped from the list, not
        // even the one whose status the page does not know.
        QCOMPARE(pastilles.size(), m.commandes.size());
        // Maps the badge's text to its tone. Orders that share a status share a key and the last
        // one wins, which is enough to check one tone per label.
        QHash<QString, QString> tons;
        for (QLabel *p : pastilles)
            tons.insert(p->text(), p->property("ton").toString());
        QCOMPARE(tons.value(QStringLiteral("Ordonnance à vérifier")), QStringLiteral("ambre"));
        QCOMPARE(tons.value(QStringLiteral("Livrée")), QStringLiteral("vert"));
        QCOMPARE(tons.value(QStringLiteral("Annulée")), QStringLiteral("rouge"));
        QCOMPARE(tons.value(QStringLiteral("En préparation")), QStringLiteral("marque"));
        // A status without a known label is shown as the server sent it and falls back to the
        // "marque" tone, so a new server status does not hide the order or break the list.
        QCOMPARE(tons.value(QStringLiteral("EXPEDIEE_PAR_DRONE")), QStringLiteral("marque"));
        // « prep-ret » : trois lignes de plusieurs unités, retrait.
        const int rang = int(m.indice(QStringLiteral("prep-ret")));
        // The lookups by index count on the rows having the same order as m.commandes. The article
        // count is the number of lines, 3, and not the sum of their quantities.
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("articlesCommande"))[rang]->text(), QStringLiteral("3"));
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("remiseCommande"))[rang]->text(), QStringLiteral("Retrait"));
        // The order is dated 08:05:09 UTC while the page shows local time. Converting the expected
        // value the same way keeps the test independent of the machine's time zone; the seconds
        // are dropped from the display.
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("dateCommande"))[rang]->text(),
                 QDateTime(QDate(2025, 12, 18), QTime(8, 5, 9), Qt::UTC).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        // La commande routée : patient, marque et compte à rebours qui avance.
        const int routee = int(m.indice(QStringLiteral("routee")));
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("patientCommande"))[routee]->text(), QStringLiteral("Mariama Bah"));
        // An order without a patient name shows a dash, so the column never looks as if it failed
        // to load.
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("patientCommande"))[rang]->text(), QStringLiteral("—"));
        const QList<QLabel *> marques = page->findChildren<QLabel *>(QStringLiteral("marqueRoutage"));
        // Only the routed order has a deadline to confirm, so the other rows must have no mark at
        // all.
        QCOMPARE(marques.size(), 1);
        QCOMPARE(marques[0]->text(), QStringLiteral("⏱️ À confirmer — 3 h 54 min"));
        // The deadline is 3 h 54 min 51 s away. Above one hour the text stops at the minutes, "3 h
        // 54 min"; once 3 h 54 min have gone by, 51 s remain and the text becomes "0 min 51 s".
        m.monde.temps.avancer(std::chrono::hours(3) + std::chrono::minutes(54));
        // The same label is read with no wait in between: moving the fake clock must fire the
        // page's timer at once, and the page must update the existing label and not rebuild the
        // row.
        QCOMPARE(marques[0]->text(), QStringLiteral("⏱️ À confirmer — 0 min 51 s"));
        // The thousands separator is U+202F, the narrow no-break space; an ordinary space in the
        // expected text would make the comparison fail.
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("montantCommande"))[rang]->text(),
                 QStringLiteral("13\u202F500 GNF"));
        enregistrerCapture(&f.fenetre, QStringLiteral("commandes-liste"));
        // « Actualiser » relit la liste : une commande arrivée entre-temps s'y montre.
        m.commandes.append(commandeJson("nouvelle", "PAYEE", 1));
        QTest::mouseClick(bouton(page, QStringLiteral("actualiserCommandes")), Qt::LeftButton);
        // The button is already disabled when the click returns, before the reply can arrive, so a
        // second click cannot start a parallel read.
        QVERIFY(!bouton(page, QStringLiteral("actualiserCommandes"))->isEnabled());
        QTRY_VERIFY(!page->chargementEnCours());
        // The label pointers collected before the refresh belonged to rows that are now gone. From
        // here on the page is searched again, and those older lists must not be used.
        QCOMPARE(page->commandes().size(), m.commandes.size());
        // Les pastilles de la lecture précédente sont parties avec leur ligne.
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("statutCommande")).size(), m.commandes.size());
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("marqueRoutage")).size(), 1);
        // The row's button carries the order's id in its object name, and clicking it only moves
        // the router: the order page itself is not opened here.
        QTest::mouseClick(bouton(page, QStringLiteral("traiter_prep-ret")), Qt::LeftButton);
        QCOMPARE(m.routeur.chemin(), QStringLiteral("/commandes/prep-ret"));
    }

    void listeEchecOuVide_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("message");
        // An empty message column means that no error line may be visible. A plain empty list is a
        // normal answer, not a failure.
        QTest::newRow("vide") << 200 << QByteArray("[]") << QString();
        QTest::newRow("refus avec message") << 403 << QByteArray(R"({"message":"Accès refusé."})") << QStringLiteral("Accès refusé.");
        // With no message in the body the page falls back to its own wording, where the 403 row
        // shows the server's text unchanged.
        QTest::newRow("refus sans message") << 500 << QByteArray("{}") << QStringLiteral("Erreur serveur.");
    }

    void listeEchecOuVide()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(QString, message);
        MondeCommandes m;
        // Scripted before the page exists, because the page starts reading the list as soon as it
        // is built.
        m.serveur.programmerToujours("GET", QStringLiteral("/api/commandes"), ReponseScriptee::json(status, corps));
        auto *page = new PageCommandes(m.api(), m.routeur);
        Fenetre f(page);
        QVERIFY(QTest::qWaitFor([page] { return !page->chargementEnCours(); }, 5000));
        // The same empty text is expected for the three rows: after a failed read the list has
        // nothing to show either, and only the message line tells the two situations apart.
        QCOMPARE(texte(page, QStringLiteral("etatCommandes")), QStringLiteral("Aucune commande."));
        QCOMPARE(visible(page, QStringLiteral("messageCommandes")), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(texte(page, QStringLiteral("messageCommandes")), message);
    }

    // Chaque panneau suit l'état ; une capture par état.
    void panneaux_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("panneaux");
        QTest::addColumn<QStringList>("actions");
        // An order still waiting for confirmation offers no status change. What can be done with
        // it, confirming or refusing, sits in the routing panel.
        QTest::newRow("routée") << "routee" << QStringList{"panneauRoutage"} << QStringList{};
        // A prescription that has not been priced can only be refused. Validating it becomes
        // possible in the next row, where the pricing panel is gone.
        QTest::newRow("à chiffrer") << "ordo" << QStringList{"panneauChiffrage", "panneauOrdonnance"}
                                    << QStringList{QStringLiteral("Refuser l’ordonnance")};
        QTest::newRow("chiffrée") << "ordo-png" << QStringList{"panneauOrdonnance"}
                                  << QStringList{QStringLiteral("Valider l’ordonnance → préparer"), QStringLiteral("Refuser l’ordonnance")};
        // Home delivery and pharmacy pickup share the same status and the same action here. Only
        // the delivery order also has the panel for choosing a driver.
        QTest::newRow("préparation livrée") << "prep-liv" << QStringList{"panneauLivraison"} << QStringList{"Prête pour retrait"};
        QTest::newRow("préparation retirée") << "prep-ret" << QStringList{} << QStringList{"Prête pour retrait"};
        QTest::newRow("payée") << "payee" << QStringList{} << QStringList{"Commencer la préparation"};
    }

    void panneaux()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, panneaux);
        QFETCH(QStringList, actions);
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, id);
        QCOMPARE(texte(page, QStringLiteral("avantCommande")), QStringLiteral("Chargement…"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        // The four panels are checked in turn, including those that must stay hidden, so a panel
        // left over in the wrong state fails just like a missing one. QVERIFY2 prints the name of
        // the panel concerned.
        for (const char *nom : {"panneauRoutage", "panneauChiffrage", "panneauOrdonnance", "panneauLivraison"})
            QVERIFY2(visible(page, QLatin1String(nom)) == panneaux.contains(QLatin1String(nom)), nom);
        // Compares the whole list, so both an extra button and a different order on screen are
        // failures.
        QCOMPARE(actionsVisibles(page), actions);
        // The "no action" line and the buttons exclude each other: it shows exactly when the
        // expected list is empty.
        QCOMPARE(visible(page, QStringLiteral("aucuneAction")), actions.isEmpty());
        QCOMPARE(texte(page, QStringLiteral("statutBrut")), QStringLiteral("Statut : ") + m.status(id));
        const QJsonObject c = m.commandes[m.indice(id)];
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("ligneArticle")).size(), c["lignes"].toArray().size());
        // The wording depends only on the delivery mode. The address is written out in full, so a
        // home delivery order added to the table must carry this same address.
        QCOMPARE(texte(page, QStringLiteral("remiseCommande")),
                 c["modeRemise"] == "LIVRAISON_DOMICILE" ? QStringLiteral("Livraison — Rue 412, Kaloum, Conakry")
                                                         : QStringLiteral("Retrait en pharmacie"));
        if (panneaux.contains(QStringLiteral("panneauLivraison"))) {
            auto *choix = page->findChild<QComboBox *>(QStringLiteral("choixLivreur"));
            // Drivers come in a later reply than the order, so the number of choices has to be
            // waited for even though the page counts as loaded.
            QTRY_COMPARE(choix->count(), 3);
            QCOMPARE(choix->itemText(0), QStringLiteral("Choisir un livreur…"));
            QCOMPARE(choix->itemText(2), QStringLiteral("Livreur")); // sans « user »
            // With the placeholder selected there is no driver to send, so the button stays
            // disabled until a real entry is chosen.
            QVERIFY(!bouton(page, QStringLiteral("confierLivreur"))->isEnabled());
        }
        if (panneaux.contains(QStringLiteral("panneauChiffrage"))) {
            // The page filters the catalogue by itself: of the products the server returns, only
            // those in stock and still active may be offered for a quote.
            QTRY_COMPARE(produitsListes(page), (QStringList{"p1", "p2"})); // ni rupture ni retiré
            QVERIFY(!bouton(page, QStringLiteral("chiffrer"))->isEnabled());
        }
        if (panneaux.contains(QStringLiteral("panneauRoutage")))
            QCOMPARE(texte(page, QStringLiteral("tempsRestant")), QStringLiteral("⏱️ Redirection automatique dans 3 h 54 min."));
        enregistrerCapture(&f.fenetre, QStringLiteral("commande-") + id);
    }

    void compteARebours()
    {
        MondeCommandes m;
        {
            // The inner block destroys this page and its window before the second half opens the
            // same order, so the timers counted further down do not include its countdown.
            PageCommande *page = ouvrirCommande(m, QStringLiteral("routee"));
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            m.monde.temps.avancer(std::chrono::hours(3) + std::chrono::minutes(54));
            QCOMPARE(texte(page, QStringLiteral("tempsRestant")), QStringLiteral("⏱️ Redirection automatique dans 0 min 51 s."));
            // Confirming stays possible until the deadline itself; 51 s before it the button must
            // still work.
            QVERIFY(bouton(page, QStringLiteral("confirmerDisponibilite"))->isEnabled());
            // Échéance passée page ouverte : la commande est partie, ni confirmer ni refuser.
            m.monde.temps.avancer(std::chrono::seconds(60));
            // With 51 s left, moving on by 60 s goes 9 s past the deadline. The page must find
            // this out from its own clock, as no reply from the server announces it.
            QCOMPARE(texte(page, QStringLiteral("tempsRestant")),
                     QStringLiteral("⏱️ Délai de confirmation dépassé : la commande a été redirigée vers une autre pharmacie."));
            QVERIFY(!bouton(page, QStringLiteral("confirmerDisponibilite"))->isEnabled());
            QVERIFY(!bouton(page, QStringLiteral("refuserRediriger"))->isEnabled());
            enregistrerCapture(&f.fenetre, QStringLiteral("commande-routee-delai-depasse"));
        }
        // Confirmée à temps : le panneau part et le compte à rebours s'arrête.
        m.monde.temps.definirMaintenant(QDateTime(QDate(2025, 12, 18), QTime(8, 5, 9), Qt::UTC));
        PageCommande *page = ouvrirCommande(m, QStringLiteral("routee"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        // Counted with the page open, so it includes the countdown along with any other timer on
        // the fake clock. Comparing the difference afterwards avoids depending on how many others
        // there are.
        const int avant = m.monde.temps.minuteursActifs();
        QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("confirmerDisponibilite"))));
        QVERIFY(!visible(page, QStringLiteral("panneauRoutage")));
        // Exactly one timer fewer: the countdown was stopped, not merely hidden along with its
        // panel.
        QCOMPARE(m.monde.temps.minuteursActifs(), avant - 1);
    }

    // Les deux refus se confirment ; Entrée et Échap gardent la commande. Le refus de
    // l'ordonnance porte le motif saisi (« commentaire »), celui du routage n'en a pas.
    void refusConfirme_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("boutonNom");
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<bool>("motif");
        // The status button's object name is "action_" followed by the status it asks for, and the
        // refusal is an ordinary status change on the order. The routing row uses a separate
        // address and has no reason field.
        QTest::newRow("ordonnance") << "ordo" << "action_ORDONNANCE_REFUSEE" << QByteArray("PATCH") << "/api/commandes/ordo/statut" << true;
        QTest::newRow("routage") << "routee" << "refuserRediriger" << QByteArray("POST")
                                 << "/api/routage/commandes/routee/refuser" << false;
    }

    void refusConfirme()
    {
        QFETCH(QString, id);
        QFETCH(QString, boutonNom);
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(bool, motif);
        MondeCommandes m;
        // The router is put on the order first, so that the later return to "/commandes" is a real
        // change and not just its starting value.
        m.routeur.naviguer(QStringLiteral("/commandes/") + id);
        // A QPointer turns null if the page is destroyed while events run, so a page that
        // disappears shows up as a null pointer and not a dangling one.
        QPointer<PageCommande> page = ouvrirCommande(m, id);
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QPushButton *b = bouton(page, boutonNom);
        // Au clavier : Espace ouvre la boîte, dont « Garder la commande » a le focus.
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
        // The test goes on right after the key press, so the box has to open without blocking in
        // an event loop of its own.
        QDialog *d = boiteRefus();
        QVERIFY(d);
        auto *garder = d->findChild<QPushButton *>(QStringLiteral("garderCommande"));
        QVERIFY(garder->isDefault());
        // Focus moves only once the window system has activated the box, hence the wait. The
        // focused default button is the one that keeps the order, so a reflex Enter cannot refuse
        // it.
        QTRY_COMPARE(QApplication::focusWidget(), garder);
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("motifRefus")) != nullptr, motif);
        if (motif)
            enregistrerCapture(d, QStringLiteral("commande-confirmation-refus"));
        // Enter and then Escape are tried in turn, each followed by a wait for the box to close,
        // because the next click must open a new one.
        QTest::keyClick(garder, Qt::Key_Return);
        QTRY_VERIFY(!boiteRefus());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(boiteRefus());
        QTest::keyClick(boiteRefus(), Qt::Key_Escape);
        QTRY_VERIFY(!boiteRefus());
        // Counted on the server's side, which also rules out a request sent and then ignored by
        // the page.
        QCOMPARE(m.serveur.nombre(methode, chemin), 0); // gardée deux fois : rien n'est parti
        QCOMPARE(m.status(id), m.commandes[m.indice(id)]["status"].toString());
        QTest::mouseClick(b, Qt::LeftButton);
        // The reason is given with spaces at both ends and is expected without them in the
        // request. Both rows pass it, although only the prescription's box has a field for it.
        QVERIFY(repondreRefus(true, QStringLiteral("  Ordonnance expirée  ")));
        QTRY_COMPARE(m.serveur.nombre(methode, chemin), 1);
        if (motif) {
            // The request reaching the server does not mean the page has finished: it still has to
            // handle the reply and reread the order before its status label can be compared.
            QTRY_VERIFY(!page->logique().occupe());
            // The whole body is compared, so a field added to the request would also fail here.
            QCOMPARE(QJsonDocument::fromJson(m.serveur.requetes(methode, chemin)[0].corps).object(),
                     QJsonObject({{"status", "ORDONNANCE_REFUSEE"}, {"commentaire", "Ordonnance expirée"}}));
            QCOMPARE(texte(page, QStringLiteral("statutBrut")), QStringLiteral("Statut : ORDONNANCE_REFUSEE"));
        } else {
            // A routed order that is refused leaves this pharmacy, so the page goes back to the
            // list and does not show the order again.
            QTRY_COMPARE(m.routeur.chemin(), QStringLiteral("/commandes"));
        }
    }

    // De la recherche du devis, Tab suit l'ordre de la page : résultats, lignes du devis,
    // chiffrage, ordonnance, puis les actions de statut (jamais un refus en trois Tab).
    void ordreTabulation()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        // The quote needs a line for this test: without one there would be no quantity field or
        // remove button, and "chiffrer" would be disabled and skipped by Tab.
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p2")));
        auto *recherche = page->findChild<QLineEdit *>(QStringLiteral("rechercheDevis"));
        recherche->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), recherche);
        QStringList chaine;
        // Six presses, one for each name in the expected chain below. A control inserted in this
        // part of the page shifts the chain and needs both to be changed.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chaine << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(chaine, (QStringList{"listeProduitsDevis", "quantiteDevis_p2", "retirerDevis_p2", "chiffrer",
                                      "consulterOrdonnance", "action_ORDONNANCE_REFUSEE"}));
        // Espace sur la liste ajoute la rangée courante (celle cliquée plus haut).
        page->findChild<ListeProduitsDevis *>()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The product is already in the quote, so adding it again raises its quantity from 1 to 2
        // and does not create a second line.
        QCOMPARE(page->logique().selection().size(), 1);
        QCOMPARE(page->logique().selection()[0].quantite, 2);
    }

    // Une ligne retirée (quantité 0, « ✕ ») laisse le focus dans le devis : la ligne
    // suivante, sinon la liste des produits.
    void focusResteDansLeDevis()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p1")));
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p2")));
        auto *q1 = page->findChild<QLineEdit *>(QStringLiteral("quantiteDevis_p1"));
        q1->setFocus();
        // The field already holds 1. Selecting the text first makes the typed 0 replace it;
        // otherwise the digit would be added to it and the value would not be zero.
        q1->selectAll();
        QTest::keyClick(q1, Qt::Key_0);
        // Zero takes effect while typing, without leaving the field, so the focused field
        // disappears under the cursor. That is why the page has to place the focus itself.
        QCOMPARE(page->logique().selection().size(), 1);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("quantiteDevis_p2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("retirerDevis_p2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(page->logique().selection().isEmpty());
        // With the last line gone there is no next line to receive the focus, and the product list
        // takes it.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("listeProduitsDevis"));
    }

    // Un grand catalogue : une vue sur un modèle, jamais un widget par produit.
    void devisGrandCatalogue()
    {
        MondeCommandes m;
        QJsonArray grand;
        // Odd numbers become Paracétamol and even ones Ibuprofène, so the search below has to
        // combine the name and the number to find a single product.
        for (int i = 0; i < 3000; ++i)
            grand.append(QJsonObject{{"id", QStringLiteral("g%1").arg(i)},
                                     {"libelle", i % 2 ? QStringLiteral("Paracétamol %1").arg(i) : QStringLiteral("Ibuprofène %1").arg(i)},
                                     {"dosage", "500 mg"}, {"prix", "1000"}, {"statut", "ACTIF"}, {"stock", 5}});
        // Replaced before the page is opened, as the page reads the catalogue while loading.
        m.catalogue = grand;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        auto *panneau = page->findChild<QWidget *>(QStringLiteral("panneauChiffrage"));
        QTRY_COMPARE(page->findChild<ListeProduitsDevis *>()->model()->rowCount(), 3000);
        const qsizetype widgets = panneau->findChildren<QWidget *>().size();
        // The limit is far below the 3000 products while leaving room for the panel's own
        // controls. One widget per product would exceed it at once; the count is printed on
        // failure.
        QVERIFY2(widgets < 60, qPrintable(QString::number(widgets)));
        // Row 1 is the product with i = 1, which is odd: name, dosage and price are joined into a
        // single text supplied by the model.
        QCOMPARE(page->findChild<ListeProduitsDevis *>()->model()->index(1, 0).data().toString(),
                 QStringLiteral("Paracétamol 1 500 mg — 1\u202F000 GNF"));
        auto *recherche = page->findChild<QLineEdit *>(QStringLiteral("rechercheDevis"));
        // Capitals without accents must still find "Paracétamol", so the search ignores both.
        // Number 2999 is odd and therefore has that name, which leaves exactly g2999.
        QTest::keyClicks(recherche, QStringLiteral("PARACETAMOL 2999"));
        QCOMPARE(produitsListes(page), QStringList{"g2999"});
        // Filtering must not create or remove widgets; the count stays the same as with the full
        // list.
        QCOMPARE(panneau->findChildren<QWidget *>().size(), widgets);
        QVERIFY(!visible(page, QStringLiteral("aucunProduitDevis")));
        // Text set by the program triggers the filter too, not only typed keys. The message then
        // quotes the search text as it was entered.
        recherche->setText(QStringLiteral("aspirine"));
        QVERIFY(produitsListes(page).isEmpty());
        QVERIFY(visible(page, QStringLiteral("aucunProduitDevis")));
        QCOMPARE(texte(page, QStringLiteral("aucunProduitDevis")), QStringLiteral("Aucun médicament ne correspond à « aspirine »."));
    }

    void refusRedirige()
    {
        MondeCommandes m;
        m.routeur.naviguer(QStringLiteral("/commandes/routee"));
        QPointer<PageCommande> page = ouvrirCommande(m, QStringLiteral("routee"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QTest::mouseClick(bouton(page, QStringLiteral("refuserRediriger")), Qt::LeftButton);
        QVERIFY(repondreRefus(true));
        QTRY_COMPARE(m.routeur.chemin(), QStringLiteral("/commandes"));
        QCOMPARE(m.serveur.nombre("POST", QStringLiteral("/api/routage/commandes/routee/refuser")), 1);
        // The single read is the one made on opening. Rereading after the refusal would ask for an
        // order that no longer belongs to this pharmacy.
        QCOMPARE(m.serveur.nombre("GET", QStringLiteral("/api/commandes/routee")), 1); // pas relue
    }

    void devisEntier()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QTRY_COMPARE(produitsListes(page).size(), 2);
        auto *recherche = page->findChild<QLineEdit *>(QStringLiteral("rechercheDevis"));
        QTest::keyClicks(recherche, QStringLiteral("AMOX"));
        QCOMPARE(produitsListes(page), QStringList{"p1"});
        // Adding the same product three times must give one line with quantity 3, as the field
        // shows further down.
        for (int i = 0; i < 3; ++i)
            QVERIFY(ajouterAuDevis(page, QStringLiteral("p1")));
        // The filter "AMOX" hides p2, so it has to be cleared before p2 can be picked from the
        // list.
        recherche->clear();
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p2")));
        auto *q1 = page->findChild<QLineEdit *>(QStringLiteral("quantiteDevis_p1"));
        QCOMPARE(q1->text(), QStringLiteral("3"));
        QCOMPARE(texte(page, QStringLiteral("totalDevis")), QStringLiteral("38\u202F500 GNF"));
        // Saisie d'un champ de quantité comme au clavier : texte édité, puis champ quitté.
        auto saisir = [page](const QString &id, const QString &texte, bool quitter) {
            // The quantity field is found again on each call, as the page may have rebuilt the
            // quote's lines since the previous one. Inside this lambda, texte is the string to
            // enter and hides the helper of the same name.
            QLineEdit *champ = page->findChild<QLineEdit *>(QStringLiteral("quantiteDevis_") + id);
            QVERIFY(champ);
            champ->setText(texte);
            // setText does not emit textEdited, which Qt reserves for changes made by the user, so
            // the signal is sent by hand. Leaving the field is a separate step, because the page
            // treats the two differently.
            Q_EMIT champ->textEdited(texte);
            if (quitter)
                Q_EMIT champ->editingFinished();
        };
        saisir(QStringLiteral("p2"), QStringLiteral("2"), false);
        // The selection keeps the order in which products were added, so index 1 is p2. The
        // quantity follows the typing without waiting for the field to be left.
        QCOMPARE(page->logique().selection()[1].quantite, 2);
        // Une fraction est refusée avec un message, le texte reste sous les yeux et rien ne
        // se chiffre ; corrigée, tout revient.
        saisir(QStringLiteral("p2"), QStringLiteral("2,5"), true);
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("quantiteDevis_p2"))->text(), QStringLiteral("2,5"));
        QVERIFY(visible(page, QStringLiteral("messageDevis")));
        // The message names the product, because the quote can hold several lines and the refused
        // one has to be found.
        QVERIFY(texte(page, QStringLiteral("messageDevis")).startsWith(QStringLiteral("Quantité refusée pour « Doliprane 500 mg »")));
        QVERIFY(!bouton(page, QStringLiteral("chiffrer"))->isEnabled());
        QCOMPARE(texte(page, QStringLiteral("totalDevis")), QStringLiteral("—")); // rien de chiffré
        enregistrerCapture(&f.fenetre, QStringLiteral("commande-devis-quantite-refusee"));
        saisir(QStringLiteral("p2"), QStringLiteral("2"), true);
        QVERIFY(!visible(page, QStringLiteral("messageDevis")));
        // Only the text of that one field was wrong, so correcting it brings back the button
        // without rebuilding the rest of the quote.
        QVERIFY(bouton(page, QStringLiteral("chiffrer"))->isEnabled());
        // Vidé : rien pendant la saisie ; quitté vide, la ligne part.
        saisir(QStringLiteral("p2"), QString(), false);
        // An empty field is a normal step while a number is being replaced, so the line must
        // survive it. Treating it as zero at once would remove the line in the middle of typing.
        QCOMPARE(page->logique().selection().size(), 2);
        saisir(QStringLiteral("p2"), QString(), true);
        QCOMPARE(page->logique().selection().size(), 1);
        // Lets the work queued by the removal run before the field is looked up; the field must be
        // gone from the page, not only hidden.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("quantiteDevis_p2")));
        enregistrerCapture(&f.fenetre, QStringLiteral("commande-devis"));
        // 0 retire la dernière : plus rien à chiffrer.
        saisir(QStringLiteral("p1"), QStringLiteral("0"), false);
        QVERIFY(page->logique().selection().isEmpty());
        QVERIFY(!bouton(page, QStringLiteral("chiffrer"))->isEnabled());
        // Rebuilds the quote from nothing as one p1 and two p2, which gives known quantities for
        // the request compared below.
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p1")));
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p2")));
        QVERIFY(ajouterAuDevis(page, QStringLiteral("p2")));
        QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("chiffrer"))));
        const QList<RequeteRecue> envois = m.serveur.requetes("PATCH", QStringLiteral("/api/commandes/ordo/lignes"));
        QCOMPARE(envois.size(), 1);
        // The request holds only product ids and quantities, in the order of the quote. No price
        // or total is sent by the page.
        QCOMPARE(QJsonDocument::fromJson(envois[0].corps).object(),
                 QJsonObject({{"lignes", QJsonArray{QJsonObject{{"medicamentId", "p1"}, {"quantite", 1}},
                                                    QJsonObject{{"medicamentId", "p2"}, {"quantite", 2}}}}}));
        // La page suit la commande relue : chiffrée, elle attend le paiement.
        QVERIFY(!visible(page, QStringLiteral("panneauChiffrage")));
        // The quote is emptied after a success only; the failure test checks the opposite, that a
        // refused quote keeps its lines.
        QVERIFY(page->logique().selection().isEmpty());
        QCOMPARE(texte(page, QStringLiteral("statutBrut")), QStringLiteral("Statut : EN_ATTENTE_PAIEMENT"));
    }

    void livreurEtStatuts()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("prep-liv"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        auto *choix = page->findChild<QComboBox *>(QStringLiteral("choixLivreur"));
        QTRY_COMPARE(choix->count(), 3);
        choix->setCurrentIndex(1);
        QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("confierLivreur"))));
        // The assignment has its own address and names the order in the body, unlike status
        // changes, which have the order in the path.
        QCOMPARE(QJsonDocument::fromJson(m.serveur.requetes("POST", QStringLiteral("/api/livraisons/assigner"))[0].corps).object(),
                 QJsonObject({{"commandeId", "prep-liv"}, {"livreurId", "l1"}}));
        // The panel, the driver's name and the available action all change without the page being
        // reopened, so it must have taken up the order's new state.
        QVERIFY(!visible(page, QStringLiteral("panneauLivraison")));
        QCOMPARE(texte(page, QStringLiteral("livreurCommande")), QStringLiteral("Livreur : Aminata Condé"));
        QCOMPARE(actionsVisibles(page), QStringList{QStringLiteral("Marquer livrée")});
        QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("action_LIVREE"))));
        QCOMPARE(QJsonDocument::fromJson(m.serveur.requetes("PATCH", QStringLiteral("/api/commandes/prep-liv/statut"))[0].corps).object(),
                 QJsonObject({{"status", "LIVREE"}}));
        QCOMPARE(m.status(QStringLiteral("prep-liv")), QStringLiteral("LIVREE"));
        // Delivered is a final status here: no button is left and the "no action" line takes their
        // place.
        QVERIFY(visible(page, QStringLiteral("aucuneAction")));
    }

    // Livreurs et catalogue sont lus ensemble après la commande : l'un qui échoue donne une
    // liste vide, sans message, et l'autre sert quand même.
    void annexesEnEchec_data()
    {
        QTest::addColumn<QString>("echoue");
        QTest::addColumn<int>("choix");
        QTest::addColumn<QString>("ligne");
        // When the drivers fail only the placeholder remains, hence 1 choice, while the article
        // still gets its dosage from the catalogue. In the next row it is the reverse: 3 choices,
        // and an article line without "5 mg".
        QTest::newRow("livreurs") << "/api/livreurs" << 1 << "Acide folique comprimé 5 mg × 2";
        QTest::newRow("catalogue") << "/api/pharmacies/me/catalogue" << 3 << "Acide folique comprimé × 2";
    }

    void annexesEnEchec()
    {
        QFETCH(QString, echoue);
        QFETCH(int, choix);
        QFETCH(QString, ligne);
        MondeCommandes m;
        // The product and the order line are linked by the id p5. The line itself carries no
        // dosage, so a "5 mg" on screen can only come from the catalogue.
        m.catalogue.append(QJsonObject{{"id", "p5"}, {"libelle", "Acide folique comprimé"}, {"dosage", "5 mg"},
                                       {"prix", "1000"}, {"statut", "ACTIF"}, {"stock", 9}});
        m.commandes.append(commandeJson("prep-mix", "EN_PREPARATION", 0, "LIVRAISON_DOMICILE",
                                        {{"lignes", QJsonArray{QJsonObject{{"id", "m-l0"},
                                                                           {"libelle", "Acide folique comprimé"},
                                                                           {"medicamentId", "p5"},
                                                                           {"quantite", 2},
                                                                           {"prix", "1000"}}}}}));
        // Only one of the two addresses is made to fail; the other keeps its normal answer, which
        // shows that the two reads do not depend on each other.
        m.serveur.programmerToujours("GET", echoue, MondeCommandes::refus(500, QStringLiteral("Panne.")));
        PageCommande *page = ouvrirCommande(m, QStringLiteral("prep-mix"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        // Both reads must have been attempted before the display is judged; otherwise a list not
        // yet requested could pass for one that failed.
        QTRY_COMPARE(m.serveur.nombre("GET", QStringLiteral("/api/livreurs")) > 0
                         && m.serveur.nombre("GET", QStringLiteral("/api/pharmacies/me/catalogue")) > 0,
                     true);
        QTRY_COMPARE(texte(page, QStringLiteral("ligneArticle")), ligne);
        QTRY_COMPARE(page->findChild<QComboBox *>(QStringLiteral("choixLivreur"))->count(), choix);
        QVERIFY(!visible(page, QStringLiteral("messageCommande")));
    }

    // Payée : la préparation se commence d'ici, et la page suit la commande relue.
    void preparationPayee()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("payee"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("action_EN_PREPARATION"))));
        QCOMPARE(QJsonDocument::fromJson(m.serveur.requetes("PATCH", QStringLiteral("/api/commandes/payee/statut"))[0].corps).object(),
                 QJsonObject({{"status", "EN_PREPARATION"}}));
        // The new action appears only if the page shows the order's new status, so this checks the
        // reread as well as the request.
        QCOMPARE(actionsVisibles(page), QStringList{QStringLiteral("Prête pour retrait")});
    }

    // Au clavier, le focus reste dans la page après une action, réussie ou refusée : jamais
    // sur ce qui la précède (le bandeau et son « Passer hors ligne »).
    void focusApresAction()
    {
        MondeCommandes m;
        auto *cadre = new QWidget;
        auto *v = new QVBoxLayout(cadre);
        // This button comes before the page in the tab order. It gives the focus somewhere wrong
        // to go when the button just pressed is disabled or removed.
        v->addWidget(new QPushButton(QStringLiteral("Passer hors ligne"), cadre));
        PageCommande *page = ouvrirCommande(m, QStringLiteral("payee"));
        v->addWidget(page);
        Fenetre f(cadre);
        QVERIFY(attendreCharge(page));
        // Attached before the key press so that the end of the action cannot be missed. The same
        // spy serves twice, as wait returns on the next emission and not on an earlier one.
        QSignalSpy finie(page, &PageCommande::actionFinie);
        bouton(page, QStringLiteral("action_EN_PREPARATION"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(finie.wait(5000));
        // The button that was pressed no longer applies after the change, so the focus goes to the
        // action that replaces it.
        QCOMPARE(QApplication::focusWidget(), bouton(page, QStringLiteral("action_PRETE_RETRAIT")));
        // Scripted for one request only, and after the first success, so the failure hits the
        // second action alone.
        m.serveur.programmer("PATCH", QStringLiteral("/api/commandes/payee/statut"),
                             MondeCommandes::refus(409, QStringLiteral("Transition refusée.")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(finie.wait(5000));
        QCOMPARE(texte(page, QStringLiteral("messageCommande")), QStringLiteral("Transition refusée."));
        // After a failure the status has not changed and the same button is still valid, so the
        // user can try again without looking for it.
        QCOMPARE(QApplication::focusWidget(), bouton(page, QStringLiteral("action_PRETE_RETRAIT")));
    }

    // Page défilée jusqu'aux actions : le message d'échec est ramené sous les yeux.
    void messageEnVue()
    {
        MondeCommandes m;
        m.serveur.programmerToujours("PATCH", QStringLiteral("/api/commandes/prep-ret/statut"),
                                     MondeCommandes::refus(409, QStringLiteral("Transition refusée.")));
        PageCommande *page = ouvrirCommande(m, QStringLiteral("prep-ret"));
        auto *defilement = new QScrollArea;
        // The page follows the width of the scroll area while its height can exceed it, which is
        // what makes a vertical scroll bar appear.
        defilement->setWidgetResizable(true);
        defilement->setWidget(page);
        Fenetre f(defilement);
        // A height of 260 pixels is deliberately too small for the page; without a scroll bar this
        // test would prove nothing, and the wait further down makes sure there is one.
        f.fenetre.resize(900, 260);
        QVERIFY(attendreCharge(page));
        QTRY_VERIFY(defilement->verticalScrollBar()->maximum() > 0);
        QPushButton *b = bouton(page, QStringLiteral("action_PRETE_RETRAIT"));
        defilement->ensureWidgetVisible(b);
        // Confirms the starting point: the message is not on screen before the action, so seeing
        // it at the end is due to the page and not to the window's size.
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("messageCommande"))->visibleRegion().isEmpty());
        QVERIFY(cliquerAction(page, b));
        QCOMPARE(texte(page, QStringLiteral("messageCommande")), QStringLiteral("Transition refusée."));
        QTRY_VERIFY(!page->findChild<QLabel *>(QStringLiteral("messageCommande"))->visibleRegion().isEmpty());
    }

    // Un double clic n'envoie qu'une requête : les boutons sont inactifs pendant l'action.
    void uneActionALaFois()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("prete"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        // The reply is held back for 300 ms, long enough for the second click to come while the
        // first request is still waiting.
        ReponseScriptee lente = MondeCommandes::json(200, QJsonObject{});
        lente.delaiMs = 300;
        m.serveur.programmer("PATCH", QStringLiteral("/api/commandes/prete/statut"), lente);
        QPushButton *b = bouton(page, QStringLiteral("action_RETIREE"));
        QTest::mouseClick(b, Qt::LeftButton);
        // Must be true as soon as the click returns. If the button were only disabled when the
        // reply came, the second click would send the request again.
        QVERIFY(!b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(!page->logique().occupe());
        // Counted after the action has ended, so a second request that was merely queued would be
        // seen too.
        QCOMPARE(m.serveur.nombre("PATCH", QStringLiteral("/api/commandes/prete/statut")), 1);
    }

    // Chaque échec, une ligne : le message de l'API, sinon le repli de l'action.
    void echecs_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("boutonNom");
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("message");
        // An empty object has no message, which forces the fallback text; the array below holds
        // two messages, which the page must show on two lines separated by a line break.
        const QByteArray sansMessage("{}");
        const QByteArray avecMessage(R"({"message":["Transition refusée.","Réessayez plus tard."]})");
        QTest::newRow("confirmation") << "routee" << "confirmerDisponibilite" << QByteArray("POST")
                                      << "/api/routage/commandes/routee/confirmer" << 409 << sansMessage << "Erreur serveur.";
        QTest::newRow("confirmation message") << "routee" << "confirmerDisponibilite" << QByteArray("POST")
                                              << "/api/routage/commandes/routee/confirmer" << 409 << avecMessage
                                              << "Transition refusée.\nRéessayez plus tard.";
        QTest::newRow("refus") << "routee" << "refuserRediriger" << QByteArray("POST") << "/api/routage/commandes/routee/refuser"
                               << 409 << avecMessage << "Transition refusée.\nRéessayez plus tard.";
        QTest::newRow("statut") << "prep-ret" << "action_PRETE_RETRAIT" << QByteArray("PATCH") << "/api/commandes/prep-ret/statut"
                                << 409 << avecMessage << "Transition refusée.\nRéessayez plus tard.";
        QTest::newRow("livreur") << "prep-liv" << "confierLivreur" << QByteArray("POST") << "/api/livraisons/assigner" << 404
                                 << QByteArray(R"({"message":"Livreur introuvable."})") << "Livreur introuvable.";
        // The quoted product name has to reach the label as it is, since the user needs it to know
        // which line to change.
        QTest::newRow("devis") << "ordo" << "chiffrer" << QByteArray("PATCH") << "/api/commandes/ordo/lignes" << 422
                               << QByteArray(R"({"message":"« Amoxicilline » n’est pas disponible."})")
                               << "« Amoxicilline » n’est pas disponible.";
    }

    void echecs()
    {
        QFETCH(QString, id);
        QFETCH(QString, boutonNom);
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(QString, message);
        MondeCommandes m;
        // The failure is permanent, so an automatic retry could not turn it into a success and
        // hide the message.
        m.serveur.programmerToujours(methode, chemin, ReponseScriptee::json(status, corps));
        PageCommande *page = ouvrirCommande(m, id);
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QVERIFY(preparerAction(page, boutonNom));
        const QString avant = m.status(id);
        // The refusal row goes through this same call, so cliquerAction also has to get past the
        // confirmation box. The label is compared right afterwards, which needs the action to have
        // ended when it returns.
        QVERIFY(cliquerAction(page, bouton(page, boutonNom)));
        QCOMPARE(texte(page, QStringLiteral("messageCommande")), message);
        QVERIFY(visible(page, QStringLiteral("messageCommande")));
        // The status on the server is the same as before the click: a refused write leaves the
        // order as it was.
        QCOMPARE(m.status(id), avant);
        QVERIFY(!page->logique().occupe());
        if (boutonNom == QLatin1String("chiffrer"))
            QCOMPARE(page->logique().selection().size(), 1); // le devis n'est pas perdu
    }

    void lectureEchouee()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("absente"));
        Fenetre f(page);
        // A failed read also counts as the end of loading, so the wait succeeds here and the error
        // is read from the label that showed the loading text.
        QVERIFY(attendreCharge(page));
        QCOMPARE(texte(page, QStringLiteral("avantCommande")), QStringLiteral("Commande introuvable."));
        QVERIFY(!visible(page, QStringLiteral("contenuCommande")));
    }

    void horsLigne()
    {
        MondeCommandes m;
        {
            // Ouverte une fois en ligne : elle est en cache.
            PageCommande *page = ouvrirCommande(m, QStringLiteral("en-liv"));
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
        }
        m.synchro().forcerHorsLigne(true);
        // Forgets the requests made while online, so the loop further down judges only what was
        // sent after the connection was cut.
        m.serveur.effacerRequetes();
        PageCommande *page = ouvrirCommande(m, QStringLiteral("en-liv"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QCOMPARE(texte(page, QStringLiteral("statutBrut")), QStringLiteral("Statut : EN_LIVRAISON"));
        // The button stays available offline and the refusal comes after the click, with an
        // explanation in place of a silently disabled control.
        QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("action_LIVREE"))));
        QCOMPARE(texte(page, QStringLiteral("messageCommande")),
                 QStringLiteral("Cette action nécessite une connexion à Internet : elle n'est pas possible hors ligne."));
        QCOMPARE(texte(page, QStringLiteral("statutBrut")), QStringLiteral("Statut : EN_LIVRAISON"));
        for (const RequeteRecue &r : m.serveur.requetes())
            QCOMPARE(r.methode, QByteArray("GET")); // aucune écriture n'est partie
        // A write that waited in the queue would be sent later without the user knowing, on an
        // order that may have changed by then.
        QCOMPARE(m.synchro().pending(), 0); // rien en file
        enregistrerCapture(&f.fenetre, QStringLiteral("commande-hors-ligne"));

        // Jamais ouverte : le message de la politique à la place de la page.
        PageCommande *autre = ouvrirCommande(m, QStringLiteral("prete"));
        Fenetre g(autre);
        QVERIFY(attendreCharge(autre));
        QCOMPARE(texte(autre, QStringLiteral("avantCommande")),
                 QStringLiteral("Cette page n'a pas encore été ouverte avec une connexion : ses données ne sont pas disponibles hors ligne."));
    }

    void horsLigneActions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("boutonNom");
        QTest::newRow("confirmation") << "routee" << "confirmerDisponibilite";
        QTest::newRow("refus") << "routee" << "refuserRediriger";
        QTest::newRow("livreur") << "prep-liv" << "confierLivreur";
        QTest::newRow("devis") << "ordo" << "chiffrer";
        QTest::newRow("validation") << "ordo-png" << "action_EN_PREPARATION";
    }

    // Hors ligne, chaque écriture est refusée avec le message de la politique ; rien en file.
    void horsLigneActions()
    {
        QFETCH(QString, id);
        QFETCH(QString, boutonNom);
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, id);
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QVERIFY(preparerAction(page, boutonNom));
        // Cut only after the page is loaded and the action prepared, because the driver list and
        // the catalogue must be there for their buttons to become active.
        m.synchro().forcerHorsLigne(true);
        QVERIFY(cliquerAction(page, bouton(page, boutonNom)));
        QCOMPARE(texte(page, QStringLiteral("messageCommande")),
                 QStringLiteral("Cette action nécessite une connexion à Internet : elle n'est pas possible hors ligne."));
        QCOMPARE(m.synchro().pending(), 0);
        QCOMPARE(m.routeur.chemin(), QStringLiteral("/commandes")); // la page reste
    }

    void telechargementEtVisionneuse()
    {
        // Tout ce que le programme pourrait écrire (foyer, dossiers XDG, temporaires) va dans
        // un bac propre au test : le fouiller est rapide et ne dépend pas du reste de la machine
        // (le /tmp partagé d'une machine de construction en contient des gigaoctets).
        QTemporaryDir bac;
        QVERIFY(bac.isValid());
        // TMPDIR has to stay last: the folders are collected in this order, and the code below
        // takes the last one as the temporary folder.
        const QList<QByteArray> variables{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};
        QHash<QByteArray, std::optional<QByteArray>> avant;
        QStringList dossiers;
        for (const QByteArray &v : variables) {
            // An unset variable is kept as nullopt, apart from one set to an empty value, so that
            // the environment can be restored exactly.
            avant.insert(v, qEnvironmentVariableIsSet(v.constData()) ? std::optional(qgetenv(v.constData())) : std::nullopt);
            const QString d = bac.filePath(QString::fromLatin1(v).toLower());
            QVERIFY(QDir().mkpath(d));
            qputenv(v.constData(), QFile::encodeName(d));
            dossiers << d;
        }
        // Runs on any exit from the test, including the early return of a failed check. It is
        // declared after the sandbox, so the variables are restored before the sandbox is removed.
        const auto remettre = qScopeGuard([&] {
            for (auto it = avant.cbegin(); it != avant.cend(); ++it) {
                if (it.value())
                    qputenv(it.key().constData(), *it.value());
                else
                    qunsetenv(it.key().constData());
            }
        });
        // Shows that Qt really uses the redirected folder; if it did not, the searches would look
        // in the wrong place and pass without proving anything.
        QCOMPARE(QDir::tempPath(), dossiers.last());

        MondeCommandes m;
        // L'aiguille : un morceau du PDF propre à ce document (pas son en-tête commun).
        const QByteArray aiguille = m.pdf.mid(m.pdf.size() / 2, 64);
        {
            QTemporaryFile temoin; // le contrôle voit bien un temporaire qui la porterait
            QVERIFY(temoin.open());
            temoin.write(aiguille);
            // Pushes the bytes out of the write buffer; without it a second reader of the file
            // could find nothing, and the control would fail.
            temoin.flush();
            QCOMPARE(fichiersContenant(dossiers.last(), aiguille), QStringList{temoin.fileName()});
        }
        // Starts from a known state: the control file was deleted at the end of its block, and
        // loading the world has not written the needle anywhere.
        for (const QString &d : dossiers)
            QCOMPARE(fichiersContenant(d, aiguille), QStringList{});

        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QSignalSpy fini(page, &PageCommande::telechargementFini);
        // Deux clics rapides : un seul téléchargement.
        QPushButton *consulter = bouton(page, QStringLiteral("consulterOrdonnance"));
        QTest::mouseClick(consulter, Qt::LeftButton);
        QTest::mouseClick(consulter, Qt::LeftButton);
        QVERIFY(fini.wait(5000));
        const QList<RequeteRecue> lues = m.serveur.requetes("GET", QStringLiteral("/api/ordonnances/o-pdf/fichier"));
        // The count is taken after the signal, so both clicks have been handled by then.
        QCOMPARE(lues.size(), 1);
        // The file is protected like the rest of the API, so the download must carry the current
        // token as a bearer header.
        QCOMPARE(lues[0].entete("Authorization"), "Bearer " + m.jeton()->toUtf8());
        // The page keeps the exact bytes received in memory, and the viewer is fed from there and
        // not from a file.
        QCOMPARE(page->ordonnance(), m.pdf);
        QVERIFY(!visible(page, QStringLiteral("consulterOrdonnance")));
        QVERIFY(visible(page, QStringLiteral("ouvrirOrdonnance")));
        // Le focus passe au lien, jamais au refus qui suit.
        QCOMPARE(QApplication::focusWidget(), bouton(page, QStringLiteral("ouvrirOrdonnance")));
        QVERIFY(!visible(page, QStringLiteral("messageCommande")));

        QTest::mouseClick(bouton(page, QStringLiteral("ouvrirOrdonnance")), Qt::LeftButton);
        VisionneuseOrdonnance *vue = page->visionneuse();
        QVERIFY(vue && vue->isVisible());
        QCOMPARE(vue->genre(), GenreDocument::Pdf);
        // The document itself must have been opened, not only recognised: the number of pages can
        // only come from parsing it.
        QCOMPARE(vue->document()->pageCount(), 2);
        QCOMPARE(vue->findChild<QLabel *>(QStringLiteral("numeroPage"))->text(), QStringLiteral("Page 1 / 2"));
        // Une page rendue : l'aplat noir se voit à l'écran (le rendu est asynchrone).
        QTRY_VERIFY_WITH_TIMEOUT(partSombre(vue->vuePdf()->viewport()->grab().toImage()) > 0.05, 10000);
        enregistrerCapture(vue, QStringLiteral("visionneuse-ordonnance-pdf"));
        QTest::mouseClick(vue->findChild<QPushButton *>(QStringLiteral("pageSuivante")), Qt::LeftButton);
        // The page index starts at 0 while the label starts at 1, so index 1 is shown as "Page 2 /
        // 2". Being the last page, it also disables the next button.
        QCOMPARE(vue->pageCourante(), 1);
        QCOMPARE(vue->findChild<QLabel *>(QStringLiteral("numeroPage"))->text(), QStringLiteral("Page 2 / 2"));
        QVERIFY(!vue->findChild<QPushButton *>(QStringLiteral("pageSuivante"))->isEnabled());
        QTest::mouseClick(vue->findChild<QPushButton *>(QStringLiteral("zoomPlus")), Qt::LeftButton);
        // Zooming by hand has to leave the fit-to-width mode, in which the factor is ignored. One
        // press gives 1.25, and the width button then restores the fit.
        QCOMPARE(vue->vuePdf()->zoomMode(), QPdfView::ZoomMode::Custom);
        QCOMPARE(vue->vuePdf()->zoomFactor(), 1.25);
        QTest::mouseClick(vue->findChild<QPushButton *>(QStringLiteral("ajusterLargeur")), Qt::LeftButton);
        QCOMPARE(vue->vuePdf()->zoomMode(), QPdfView::ZoomMode::FitToWidth);

        // Aucun fichier du poste ne porte les octets de l'ordonnance.
        for (const QString &d : dossiers)
            QCOMPARE(fichiersContenant(d, aiguille), QStringList{});

        // La visionneuse part avec la page.
        QPointer<VisionneuseOrdonnance> garde(vue);
        // Deleting the page directly is allowed although it sits in a window: Qt takes a deleted
        // widget out of its parent, which then does not delete it again.
        delete page;
        QVERIFY(!garde);
    }

    void visionneuseImageEtTitreBrut()
    {
        const QByteArray png = pngOrdonnance();
        QCOMPARE(reconnaitreDocument(png), GenreDocument::Image);
        QCOMPARE(reconnaitreDocument(pdfOrdonnance()), GenreDocument::Pdf);
        // The marker counts only at the start of the data, so a web page that merely mentions it
        // is not taken for a PDF.
        QCOMPARE(reconnaitreDocument(QByteArray("<html>%PDF</html>")), GenreDocument::Inconnu);
        VisionneuseOrdonnance image(png, QStringLiteral("<b>Ordonnance</b> &amp;"));
        image.show();
        QCOMPARE(image.genre(), GenreDocument::Image);
        auto *titre = image.findChild<QLabel *>(QStringLiteral("titreVisionneuse"));
        // The title must be shown literally, tags and entities included. With automatic format
        // detection the same text would be rendered as bold.
        QCOMPARE(titre->textFormat(), Qt::PlainText);
        QCOMPARE(titre->text(), QStringLiteral("<b>Ordonnance</b> &amp;"));
        QCOMPARE(image.windowTitle(), QStringLiteral("<b>Ordonnance</b> &amp;"));
        QVERIFY(image.findChild<QLabel *>(QStringLiteral("imageOrdonnance")));
        enregistrerCapture(&image, QStringLiteral("visionneuse-ordonnance-image"));
        // Ni PDF ni image : un message, rien d'autre.
        VisionneuseOrdonnance inconnu(QByteArray("ceci n'est pas un document"), QStringLiteral("X"));
        QCOMPARE(inconnu.genre(), GenreDocument::Inconnu);
        QVERIFY(inconnu.findChild<QLabel *>(QStringLiteral("documentInconnu")));
        // Un PDF tronqué n'est pas affiché comme un PDF.
        VisionneuseOrdonnance tronque(pdfOrdonnance().left(40), QStringLiteral("X"));
        QCOMPARE(tronque.genre(), GenreDocument::Inconnu);
    }

    // La visionneuse tient dans l'écran : 820 × 900 au plus, moins sur un écran de 768 px.
    void visionneuseTientDansLEcran_data()
    {
        QTest::addColumn<QSize>("zoneUtile");
        QTest::addColumn<QSize>("attendue");
        QTest::newRow("1920 × 1040") << QSize(1920, 1040) << QSize(820, 900);
        // The expected sizes leave 16 pixels of the width and 48 of the height free, up to 820 ×
        // 900. Here 728 − 48 gives 680, and 1366 − 16 is above the limit, so 820 is kept. In the
        // last row both limits come from the screen: 784 × 512.
        QTest::newRow("1366 × 728 (768 moins la barre)") << QSize(1366, 728) << QSize(820, 680);
        QTest::newRow("1024 × 728") << QSize(1024, 728) << QSize(820, 680);
        QTest::newRow("800 × 560") << QSize(800, 560) << QSize(784, 512);
    }

    void visionneuseTientDansLEcran()
    {
        QFETCH(QSize, zoneUtile);
        QFETCH(QSize, attendue);
        // The size is computed by a static function from the usable area alone, so small screens
        // are tested without having one.
        QCOMPARE(VisionneuseOrdonnance::tailleVoulue(zoneUtile), attendue);
    }

    void echecsTelechargement_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("message");
        // The number selects the scenario set up in the test below. A reply that came back with an
        // unsuitable status gives "Téléchargement impossible.", while no usable reply at all gives
        // "Ordonnance indisponible."
        QTest::newRow("403") << 0 << "Téléchargement impossible.";
        QTest::newRow("redirection vers un autre hôte") << 1 << "Téléchargement impossible.";
        QTest::newRow("serveur muet : délai") << 2 << "Ordonnance indisponible.";
        QTest::newRow("connexion fermée") << 3 << "Ordonnance indisponible.";
        QTest::newRow("hors ligne forcé") << 4 << "Ordonnance indisponible.";
        QTest::newRow("plus lourde que le plafond") << 5 << "Ordonnance trop volumineuse : elle n’est pas affichée.";
        QTest::newRow("illisible") << 6
                                   << "L’ordonnance reçue n’a pas pu être lue (fichier abîmé ou incomplet). Téléchargez-la de nouveau.";
    }

    void echecsTelechargement()
    {
        QFETCH(int, cas);
        QFETCH(QString, message);
        MondeCommandes m;
        // A second server stands at the target of the redirection. It records what it receives,
        // which is the only way to see whether the page followed.
        FauxServeur autreHote;
        QVERIFY(autreHote.demarrer());
        const QString chemin = QStringLiteral("/api/ordonnances/o-pdf/fichier");
        // The server's own text, "Accès refusé.", is deliberately different from the expected
        // message: the download shows its fixed wording and not the body of the refusal.
        if (cas == 0)
            m.serveur.programmerToujours("GET", chemin, MondeCommandes::refus(403, QStringLiteral("Accès refusé.")));
        if (cas == 1) {
            ReponseScriptee r = ReponseScriptee::vide(302);
            r.entetes = {{"Location", autreHote.adresse(QStringLiteral("/vol")).toUtf8()}};
            m.serveur.programmerToujours("GET", chemin, r);
        }
        if (cas == 2)
            m.serveur.programmerToujours("GET", chemin, ReponseScriptee::blocage());
        if (cas == 3)
            m.serveur.programmerToujours("GET", chemin, ReponseScriptee::fermeture());
        // The length is given explicitly because the data starts with a zero byte: one zero, one
        // control byte and the seven letters make 9. Without it the array would end before its
        // first byte.
        if (cas == 6) // ni PDF ni image : abîmé en route
            m.serveur.programmerToujours("GET", chemin, ReponseScriptee::texte(200, QByteArray("\x00\x13garbage", 9)));
        // This content is not a valid document either, yet the expected message is about size, so
        // the ceiling has to be applied before the type is examined.
        if (cas == 5) // une image de 64 Kio face à un plafond de 16 Kio
            m.serveur.programmerToujours("GET", chemin, ReponseScriptee::texte(200, QByteArray(64 * 1024, 'x')));
        // A delay of 400 ms keeps the silent server case short, and the ceiling of 16 × 1024 =
        // 16384 bytes is a quarter of the 65536 bytes sent in the size case.
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"), 400, 16 * 1024);
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        // Forced only now, since an order never opened before could not be displayed offline and
        // there would be no button to click.
        if (cas == 4)
            m.synchro().forcerHorsLigne(true);
        QSignalSpy fini(page, &PageCommande::telechargementFini);
        QTest::mouseClick(bouton(page, QStringLiteral("consulterOrdonnance")), Qt::LeftButton);
        // A failure known at once may send the signal during the click itself. Waiting alone would
        // then miss it and time out, so the count is examined first.
        QVERIFY(fini.count() > 0 || fini.wait(5000));
        QCOMPARE(texte(page, QStringLiteral("messageCommande")), message);
        // Nothing of a failed download is kept, and the button is active again, so the user can
        // start over from the same place.
        QVERIFY(page->ordonnance().isEmpty());
        QVERIFY(visible(page, QStringLiteral("consulterOrdonnance")));
        QVERIFY(bouton(page, QStringLiteral("consulterOrdonnance"))->isEnabled());
        QVERIFY(!visible(page, QStringLiteral("ouvrirOrdonnance")));
        QCOMPARE(autreHote.requetes().size(), 0); // le jeton n'est jamais parti ailleurs
        if (cas == 2)
            enregistrerCapture(&f.fenetre, QStringLiteral("commande-ordonnance-indisponible"));
    }

    // Un PDF abîmé (en-tête juste, corps perdu) : la visionneuse le dit et propose de le
    // télécharger de nouveau ; le second téléchargement, sain, s'affiche.
    void ordonnanceAbimee()
    {
        MondeCommandes m;
        const QString chemin = QStringLiteral("/api/ordonnances/o-pdf/fichier");
        // Scripted for a single request: the second download gets the server's normal answer, the
        // whole document. With a permanent reply the recovery could not be tested.
        m.serveur.programmer("GET", chemin, ReponseScriptee::texte(200, m.pdf.left(40)));
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        Fenetre f(page);
        QVERIFY(attendreCharge(page));
        QSignalSpy fini(page, &PageCommande::telechargementFini);
        QTest::mouseClick(bouton(page, QStringLiteral("consulterOrdonnance")), Qt::LeftButton);
        QVERIFY(fini.count() > 0 || fini.wait(5000));
        // The shortened file still looks like a PDF when it arrives, so the page offers to open
        // it. Only the viewer, on loading it, finds that it cannot be read.
        QTest::mouseClick(bouton(page, QStringLiteral("ouvrirOrdonnance")), Qt::LeftButton);
        QPointer<VisionneuseOrdonnance> vue = page->visionneuse();
        QVERIFY(vue && vue->illisible());
        QVERIFY(vue->findChild<QLabel *>(QStringLiteral("documentInconnu"))->text().startsWith(
            QStringLiteral("L’ordonnance n’a pas pu être lue")));
        enregistrerCapture(vue, QStringLiteral("commande-ordonnance-abimee"));
        QTest::mouseClick(vue->findChild<QPushButton *>(QStringLiteral("retelechargerOrdonnance")), Qt::LeftButton);
        QTRY_VERIFY(!vue); // la fenêtre part avec le document abîmé
        // The spy has been counting since before the first click, so 2 means that the new download
        // has ended as well.
        QTRY_COMPARE(fini.count(), 2);
        QCOMPARE(m.serveur.nombre("GET", chemin), 2);
        // The damaged bytes have been replaced by the full document, and the button below opens a
        // new viewer on them.
        QCOMPARE(page->ordonnance(), m.pdf);
        QTest::mouseClick(bouton(page, QStringLiteral("ouvrirOrdonnance")), Qt::LeftButton);
        QVERIFY(page->visionneuse() && !page->visionneuse()->illisible());
    }

    // La page part en pleine attente : les réponses tardives ne touchent rien.
    void departEnPleineAttente()
    {
        MondeCommandes m;
        PageCommande *page = ouvrirCommande(m, QStringLiteral("ordo"));
        // Held by a pointer so that the window, and the page with it, can be destroyed in the
        // middle of the test and not at its end.
        auto f = std::make_unique<Fenetre>(page);
        QVERIFY(attendreCharge(page));
        ReponseScriptee lente = MondeCommandes::json(200, QJsonObject{});
        // With 200 ms of delay neither reply can arrive before the page is destroyed below,
        // provided that both clicks follow at once.
        lente.delaiMs = 200;
        m.serveur.programmerToujours("GET", QStringLiteral("/api/ordonnances/o-pdf/fichier"), lente);
        m.serveur.programmerToujours("PATCH", QStringLiteral("/api/commandes/ordo/statut"), lente);
        QTest::mouseClick(bouton(page, QStringLiteral("consulterOrdonnance")), Qt::LeftButton);
        QTest::mouseClick(bouton(page, QStringLiteral("action_ORDONNANCE_REFUSEE")), Qt::LeftButton);
        QVERIFY(repondreRefus(true));
        int terminees = 0;
        // Listens on the core's network manager, which outlives the page, because anything
        // attached to the page would go with it. Connected before the page is destroyed, since a
        // request cancelled at that moment also counts as finished.
        QObject::connect(&m.coeur->transport().reseau(), &QNetworkAccessManager::finished, [&terminees](QNetworkReply *r) {
            const QString chemin = r->url().path();
            // Filters by the end of the path, so other traffic from the core, such as rereads,
            // does not count towards the two expected replies.
            if (chemin.endsWith(QLatin1String("/ordonnances/o-pdf/fichier")) || chemin.endsWith(QLatin1String("/commandes/ordo/statut")))
                ++terminees;
        });
        f.reset();
        // Les réponses arrivent après la page : rien ne doit planter.
        QTRY_COMPARE_WITH_TIMEOUT(terminees, 2, 5000);
        // The write had already left when the page went: it reached the server once and was not
        // sent again.
        QCOMPARE(m.serveur.nombre("PATCH", QStringLiteral("/api/commandes/ordo/statut")), 1);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// afterwards because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPagesCommandes)
#include "test_pages_commandes.moc"
