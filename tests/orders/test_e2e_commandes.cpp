// De bout en bout : les commandes en ligne devant le vrai serveur de démonstration. Le
// tableau de bord d'abord, dont les chiffres sont les sommes du serveur pour la journée. Une
// commande routée confirmée, une autre refusée (la page part vers la liste) ; l'ordonnance
// PDF de démonstration téléchargée et affichée, chiffrée avec deux produits ; une
// ordonnance chiffrée validée, préparée, retirée ; une livraison confiée à un livreur,
// livrée. La liste relue suit chaque étape.
#include "orders/ecran_commandes.h"
#include "support/attente.h"
#include "support/capture.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "ui/frame/routeur.h"
#include "ui/widgets/theme.h"
#include "ui/orders/page_commandes.h"
#include "ui/orders/page_tableau_de_bord.h"
#include "ui/orders/tableau_de_bord.h"
#include "ui/orders/visionneuse_ordonnance.h"

#include <QComboBox>
#include <QPdfView>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000088");
const QString motDePasseDemo = QStringLiteral("e2e-commandes-88");

} // namespace

// A single scenario whose steps share one server and one workstation, so their order counts: later
// steps reuse orders chosen or changed earlier. lireListe and ouvrir dereference m_poste, so
// neither may run before parcours has created it or after it is reset. A failed check returns from
// parcours and skips the remaining steps.
class TestE2eCommandes : public QObject
{
    Q_OBJECT

    std::unique_ptr<PosteDemo> m_poste;
    // Shared by all the pages of the run, so its path carries over from one step to the next.
    Routeur m_routeur{QStringLiteral("/commandes")};

    // Builds a new list page at each call, so the result does not come from widgets left by an
    // earlier step. It waits up to 30 s and returns an empty list on timeout. The window owns the
    // page through its layout; the returned list is built before the window and the page are
    // destroyed.
    QList<Commande> lireListe()
    {
        auto *page = new PageCommandes(m_poste->coeur->api(), m_routeur);
        Fenetre f(page);
        if (!QTest::qWaitFor([page] { return !page->chargementEnCours(); }, 30000))
            return {};
        return page->commandes();
    }

    // Returns a page without a parent: the caller must put it in a Fenetre at once, which then
    // deletes it. The page is given services of m_poste, so it has to be gone before m_poste is
    // reset. The token is passed as a function and read from the core at each call, not frozen
    // when the page opens.
    PageCommande *ouvrir(const QString &id)
    {
        return new PageCommande(DependancesCommande{.api = m_poste->coeur->api(),
                                                    .routeur = m_routeur,
                                                    .synchro = m_poste->coeur->synchro(),
                                                    .reseau = m_poste->coeur->transport().reseau(),
                                                    .jetonAcces = [this] { return m_poste->coeur->jetons().access(); },
                                                    .temps = &m_poste->temps,
                                                    .delaiOrdonnanceMs = 30000},
                                id);
    }

    // First match in list order, returned as a copy, or nullopt when nothing matches. Callers
    // check the result before dereferencing it.
    static std::optional<Commande> premiere(const QList<Commande> &liste, const std::function<bool(const Commande &)> &critere)
    {
        for (const Commande &c : liste)
            if (critere(c))
                return c;
        return std::nullopt;
    }

private Q_SLOTS:
    // Qt Test runs this slot once before parcours, so every page is created with the theme already
    // applied.
    void initTestCase() { appliquerTheme(*qApp); }

    void parcours()
    {
        MondeDemo demo(telephoneDemo, motDePasseDemo);
        QVERIFY2(demo.lancer(), demo.raison());
        m_poste = std::make_unique<PosteDemo>();
        QVERIFY2(demo.connecter(*m_poste), demo.raison());

        // A snapshot of the start of the run, from which every later step picks its order. Its
        // statuses are not updated as the steps change the server.
        const QList<Commande> liste = lireListe();
        QVERIFY(liste.size() >= 10);
        QList<Commande> routees;
        // The status alone is not enough: an order can await payment without being routed. The
        // deadline makes the difference. Exactly two are needed, one to confirm and one to refuse.
        for (const Commande &c : liste)
            if (c.status == QLatin1String("EN_ATTENTE_PAIEMENT") && c.routageExpireAt)
                routees << c;
        QCOMPARE(routees.size(), 2);

        // 0. Le tableau de bord : ses chiffres sont les sommes du serveur pour la journée.
        {
            auto *page = new PageTableauDeBord(
                DependancesTableauDeBord{.api = m_poste->coeur->api(), .routeur = m_routeur, .temps = &m_poste->temps, .notifier = nullptr});
            Fenetre f(page);
            QVERIFY(QTest::qWaitFor([page] { return !page->lectureEnCours(); }, 30000));
            QVERIFY2(page->tableau(), qPrintable(page->message()));
            const TableauDeBord &t = *page->tableau();
            // The day is taken in UTC and written as ISO text, so it can be compared with the
            // start of createdAt: "2025-12-18" matches "2025-12-18T08:05:09.000Z".
            const QString jour = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
            Montant total;
            int nombre = 0;
            for (const Vente &v : attendre(m_poste->coeur->api().ventes()))
                if (v.createdAt.startsWith(jour) && v.statut != QLatin1String("ANNULEE")) {
                    // Cancelled sales count neither in the sum nor in the number.
                    total += v.montantTotal;
                    ++nombre;
                }
            // (Tôt dans la journée UTC, le serveur peut n'avoir encore aucune vente : 0 = 0.)
            QCOMPARE(t.ventesDuJour.nombre, nombre);
            QVERIFY2(t.ventesDuJour.total == total, qPrintable(t.ventesDuJour.total.texteDecimal() + QStringLiteral(" / ") + total.texteDecimal()));
            // Start and end are the same day. The turnover is thus checked from two sides, the
            // sales added up above and the server's own report.
            const Rapport duJour = attendre(m_poste->coeur->api().rapports(QDate::fromString(jour, Qt::ISODate), QDate::fromString(jour, Qt::ISODate)));
            QVERIFY(duJour.ca == t.ventesDuJour.total);
            int urgentes = 0;
            // Each comparison adds 0 or 1.
            for (const Commande &c : liste)
                urgentes += c.status == QLatin1String("ORDONNANCE_A_VERIFIER") || c.status == QLatin1String("PAYEE")
                            || c.status == QLatin1String("EN_PREPARATION");
            QCOMPARE(t.commandesAConfirmer, 2);
            // The two routed orders are added apart because their status, awaiting payment, is not
            // among the three counted above. With 5 urgent orders the dashboard must show 7.
            QCOMPARE(tableau::commandesATraiter(t), urgentes + 2);
            QCoreApplication::sendPostedEvents();
            QCOMPARE(texte(page, QStringLiteral("enteteCommandes")), tableau::enteteCommandes(urgentes + 2));
            enregistrerCapture(&f.fenetre, QStringLiteral("e2e-tableau-de-bord"));
        }

        // 1. Routée, confirmée : elle reste ici, sans échéance.
        {
            PageCommande *page = ouvrir(routees[0].id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            QVERIFY(visible(page, QStringLiteral("panneauRoutage")));
            // Only the beginning is compared, so the minutes may vary. The deadline must still be
            // at least three hours away when the page is read.
            QVERIFY(texte(page, QStringLiteral("tempsRestant")).startsWith(QStringLiteral("⏱️ Redirection automatique dans 3 h")));
            enregistrerCapture(&f.fenetre, QStringLiteral("e2e-commande-routee"));
            QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("confirmerDisponibilite"))));
            // cliquerAction only says that the action ended, not that it succeeded. The absence of
            // a message on the page is what shows success, and the message explains a failure.
            QVERIFY2(!visible(page, QStringLiteral("messageCommande")), qPrintable(page->logique().message()));
            QVERIFY(!visible(page, QStringLiteral("panneauRoutage")));
            // Confirming ends the routing but does not change the status; the order still awaits
            // payment.
            QCOMPARE(page->logique().commande()->status, QStringLiteral("EN_ATTENTE_PAIEMENT"));
        }
        // 2. Routée, refusée : la page part vers la liste, d'où la commande a disparu.
        {
            // Puts the router on the order's own path first. If it were already on "/commandes",
            // the wait below would pass at once and prove nothing.
            m_routeur.naviguer(QStringLiteral("/commandes/") + routees[1].id);
            PageCommande *page = ouvrir(routees[1].id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            // The refusal box opens during the click itself, so it can be answered on the next
            // line. The outcome is then watched on the router, since the page is expected to
            // leave.
            QTest::mouseClick(bouton(page, QStringLiteral("refuserRediriger")), Qt::LeftButton);
            QVERIFY(repondreRefus(true));
            QTRY_COMPARE_WITH_TIMEOUT(m_routeur.chemin(), QStringLiteral("/commandes"), 30000);
        }
        QVERIFY(!premiere(lireListe(), [&](const Commande &c) { return c.id == routees[1].id; }));

        // 3. L'ordonnance PDF à chiffrer : téléchargée, affichée, chiffrée avec deux produits.
        const std::optional<Commande> aChiffrer = premiere(liste, [](const Commande &c) {
            // No line means not yet priced, and the prescription id means there is a file to
            // download. Step 4 takes the opposite case, with lines.
            return c.status == QLatin1String("ORDONNANCE_A_VERIFIER") && c.lignes.isEmpty() && c.ordonnanceId;
        });
        QVERIFY(aChiffrer);
        {
            PageCommande *page = ouvrir(aChiffrer->id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            QSignalSpy fini(page, &PageCommande::telechargementFini);
            QTest::mouseClick(bouton(page, QStringLiteral("consulterOrdonnance")), Qt::LeftButton);
            QVERIFY(fini.wait(30000));
            // The end of the download does not tell what was received, so the content is checked
            // too: a PDF starts with "%PDF-".
            QVERIFY2(page->ordonnance().startsWith("%PDF-"), qPrintable(page->logique().message()));
            QTest::mouseClick(bouton(page, QStringLiteral("ouvrirOrdonnance")), Qt::LeftButton);
            VisionneuseOrdonnance *vue = page->visionneuse();
            QVERIFY(vue);
            QCOMPARE(vue->genre(), GenreDocument::Pdf);
            // Une page rendue, vue aux pixels : le texte de l'ordonnance n'est pas blanc.
            QTRY_VERIFY_WITH_TIMEOUT(partSombre(vue->vuePdf()->viewport()->grab().toImage()) > 0.001, 15000);
            enregistrerCapture(vue, QStringLiteral("e2e-visionneuse-ordonnance-demo"));
            vue->close();

            // The products on offer may arrive after the order itself, hence a separate wait. The
            // quote needs two of them.
            QTRY_VERIFY_WITH_TIMEOUT(page->logique().produitsOfferts().size() >= 2, 30000);
            QCoreApplication::sendPostedEvents();
            // Kept as a copy, so positions 0 and 1 name the same products even if the page's own
            // list changes while the quote is filled.
            const QList<Medicament> offerts = page->logique().produitsOfferts();
            QVERIFY(ajouterAuDevis(page, offerts[0].id));
            QVERIFY(ajouterAuDevis(page, offerts[1].id));
            // A second click on the same product must raise its quantity, not add a line. Three
            // clicks therefore give two lines, the second with quantity 2.
            QVERIFY(ajouterAuDevis(page, offerts[1].id));
            QCoreApplication::sendPostedEvents();
            enregistrerCapture(&f.fenetre, QStringLiteral("e2e-commande-devis"));
            QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("chiffrer"))));
            QVERIFY2(!visible(page, QStringLiteral("messageCommande")), qPrintable(page->logique().message()));
            const Commande &chiffree = *page->logique().commande();
            QCOMPARE(chiffree.lignes.size(), 2);
            QCOMPARE(chiffree.lignes[1].quantite, 2);
            // With prices of 12000 and 2500, for example, the expected total is 12000 + 2 × 2500 =
            // 17000.
            QCOMPARE(chiffree.montantTotal, offerts[0].prix + 2 * offerts[1].prix);
            QVERIFY(!visible(page, QStringLiteral("panneauChiffrage")));
        }

        // 4. L'ordonnance déjà chiffrée : validée, prête, retirée.
        const std::optional<Commande> chiffree = premiere(liste, [](const Commande &c) {
            // The order priced in step 3 cannot be picked here: the server now has lines for it,
            // but this snapshot dates from before and shows none.
            return c.status == QLatin1String("ORDONNANCE_A_VERIFIER") && !c.lignes.isEmpty();
        });
        QVERIFY(chiffree);
        {
            PageCommande *page = ouvrir(chiffree->id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            // The pairs follow the life of a pick-up order, and each step makes the next one
            // possible, so they cannot be reordered. The button is looked up again at each turn,
            // which also finds one created after the previous action.
            for (const auto &[cible, statut] : {std::pair{"action_EN_PREPARATION", "EN_PREPARATION"},
                                                std::pair{"action_PRETE_RETRAIT", "PRETE_RETRAIT"},
                                                std::pair{"action_RETIREE", "RETIREE"}}) {
                QVERIFY2(cliquerAction(page, bouton(page, QLatin1String(cible))), cible);
                QVERIFY2(!visible(page, QStringLiteral("messageCommande")), qPrintable(page->logique().message()));
                QCOMPARE(texte(page, QStringLiteral("statutBrut")), QStringLiteral("Statut : ") + QLatin1String(statut));
            }
            // A collected order is at its end: the page must say that nothing is left to do.
            QVERIFY(visible(page, QStringLiteral("aucuneAction")));
        }

        // 5. Une livraison en préparation : confiée à un livreur, puis livrée.
        const std::optional<Commande> aLivrer = premiere(liste, [](const Commande &c) {
            // The delivery test sets aside pick-up orders in preparation, which have no courier to
            // choose.
            return c.status == QLatin1String("EN_PREPARATION") && c.estLivraison();
        });
        QVERIFY(aLivrer);
        {
            PageCommande *page = ouvrir(aLivrer->id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            auto *choix = page->findChild<QComboBox *>(QStringLiteral("choixLivreur"));
            // The couriers may load after the order. Waiting for a second entry guarantees that
            // index 1 exists before it is selected.
            QTRY_VERIFY_WITH_TIMEOUT(choix->count() > 1, 30000);
            choix->setCurrentIndex(1);
            enregistrerCapture(&f.fenetre, QStringLiteral("e2e-commande-livraison"));
            QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("confierLivreur"))));
            QVERIFY2(!visible(page, QStringLiteral("messageCommande")), qPrintable(page->logique().message()));
            QCOMPARE(page->logique().commande()->status, QStringLiteral("EN_LIVRAISON"));
            QVERIFY(!visible(page, QStringLiteral("panneauLivraison")));
            // Handing over has already moved the order to EN_LIVRAISON, so the same page must now
            // offer delivery without being reopened.
            QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("action_LIVREE"))));
            QCOMPARE(page->logique().commande()->status, QStringLiteral("LIVREE"));
        }

        // 6. Payée : la préparation se commence depuis le poste, le vrai serveur l'accepte ;
        // le livreur assigné plus haut se lit sur sa page.
        const std::optional<Commande> payee = premiere(liste, [](const Commande &c) { return c.status == QLatin1String("PAYEE"); });
        QVERIFY(payee);
        {
            PageCommande *page = ouvrir(payee->id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            QVERIFY(cliquerAction(page, bouton(page, QStringLiteral("action_EN_PREPARATION"))));
            QVERIFY2(!visible(page, QStringLiteral("messageCommande")), qPrintable(page->logique().message()));
            QCOMPARE(page->logique().commande()->status, QStringLiteral("EN_PREPARATION"));
        }
        {
            // A new page on the order delivered in step 5, so the courier's name cannot be left
            // over from the widgets where he was chosen.
            PageCommande *page = ouvrir(aLivrer->id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            QVERIFY(texte(page, QStringLiteral("livreurCommande")).startsWith(QStringLiteral("Livreur : ")));
        }

        // La liste relue montre chaque issue.
        const QList<Commande> apres = lireListe();
        // An order missing from the list gives an empty string, so the comparison fails with both
        // values shown instead of dereferencing an empty optional.
        auto statut = [&](const QString &id) {
            const std::optional<Commande> c = premiere(apres, [&](const Commande &x) { return x.id == id; });
            return c ? c->status : QString();
        };
        // Pricing leaves the order waiting for the patient's payment; the other three must show
        // the last status their step reached.
        QCOMPARE(statut(aChiffrer->id), QStringLiteral("EN_ATTENTE_PAIEMENT"));
        QCOMPARE(statut(chiffree->id), QStringLiteral("RETIREE"));
        QCOMPARE(statut(aLivrer->id), QStringLiteral("LIVREE"));
        QCOMPARE(statut(payee->id), QStringLiteral("EN_PREPARATION"));

        // Serveur arrêté : la commande ouverte se montre du cache, l'action est refusée.
        demo.serveur.arreter();
        // Offline mode is forced, so the page opened next does not depend on how soon the lost
        // connection is noticed. That order was last read in step 6, after its delivery, so LIVREE
        // is the status expected from the cache.
        m_poste->coeur->synchro().forcerHorsLigne(true);
        {
            PageCommande *page = ouvrir(aLivrer->id);
            Fenetre f(page);
            QVERIFY(attendreCharge(page));
            QCOMPARE(page->logique().commande()->status, QStringLiteral("LIVREE"));
        }
        // Released here, once the last page is destroyed and while demo still exists. Left to the
        // test object, it would outlive demo, which is local to this method.
        m_poste.reset();
    }
};

// Creates the application and runs the slots. The .moc file is included below because the Q_OBJECT
// class is declared in a source file, not in a header.
QTEST_MAIN(TestE2eCommandes)
#include "test_e2e_commandes.moc"
