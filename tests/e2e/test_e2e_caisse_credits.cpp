// De bout en bout, devant le vrai serveur de démonstration et avec les vrais écrans : la
// caisse ouverte, une vente en espèces et une à crédit avec acompte au comptoir, les
// chiffres de la caisse, le crédit soldé depuis le journal et disparu de la fiche du
// client ; puis la même chose serveur arrêté, rejouée à son retour, et la caisse et les
// crédits du serveur qui rejoignent ce que le poste montrait hors ligne.

#include "receipt/imprimante_pdf.h"
#include "support/reponses_boites.h"
#include "support/attente.h"
#include "support/capture.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/parametres.h"
#include "ui/customers/page_clients.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/theme.h"
#include "ui/receipt/vue_facture.h"
#include "ui/sales/page_caisse.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/sales/page_ventes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000078");
const QString motDePasseDemo = QStringLiteral("e2e-caisse-78");
constexpr int delai = 40000;

// Une fenêtre qui porte une page à la fois, comme la zone de page du cadre.
struct Poste
{
    QWidget fenetre;
    QVBoxLayout *zone = nullptr;
    QWidget *page = nullptr;

    Poste()
    {
        fenetre.resize(1280, 900);
        zone = new QVBoxLayout(&fenetre);
        zone->setContentsMargins(16, 24, 16, 24);
        fenetre.show();
    }
    template <typename P>
    P *monter(P *nouvelle)
    {
        delete page;
        page = nouvelle;
        zone->addWidget(page);
        page->show(); // sans attendre le tour de boucle où la disposition la montrerait
        return nouvelle;
    }
    QString texte(const QString &nom) const
    {
        for (const QLabel *l : fenetre.findChildren<QLabel *>(nom))
            if (l->isVisibleTo(&fenetre))
                return l->text();
        return {};
    }
    QPushButton *bouton(const QString &nom, const QString &ligneId = {}) const
    {
        for (QPushButton *b : fenetre.findChildren<QPushButton *>(nom))
            if (b->isVisibleTo(&fenetre) && (ligneId.isEmpty() || b->property("ligneId").toString() == ligneId))
                return b;
        return nullptr;
    }
};

struct Chiffres
{
    int ventes = 0;
    Montant encaisse;
    Montant theorique;
};

} // namespace

class TestE2eCaisseCredits : public QObject
{
    Q_OBJECT

    // Une vente au comptoir : douchette, mode, client et acompte pour un crédit ; rend l'id.
    static QString vendre(Poste &poste, PagePointDeVente *comptoir, const Medicament &produit, const QString &mode,
                          const QString &client = {}, const QString &acompte = {})
    {
        auto *code = poste.fenetre.findChild<QLineEdit *>(QStringLiteral("champCodeBarre"));
        QTest::keyClicks(code, *produit.codeBarre);
        QTest::keyClick(code, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return comptoir->logique().lignes().size() == 1; }, delai))
            return {};
        QTest::mouseClick(poste.bouton(QStringLiteral("mode_") + mode), Qt::LeftButton);
        if (!client.isEmpty()) {
            auto *choix = poste.fenetre.findChild<ComboCreation *>(QStringLiteral("choixClient"));
            choix->champ()->setFocus();
            QTest::keyClicks(choix->champ(), client);
            QTest::keyClick(choix->champ(), Qt::Key_Return);
            QTest::keyClicks(poste.fenetre.findChild<QLineEdit *>(QStringLiteral("acompte")), acompte);
        }
        QTest::mouseClick(poste.bouton(QStringLiteral("boutonEncaisser")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return comptoir->dialogueFacture() != nullptr; }, delai))
            return {};
        const QString id = comptoir->vueFacture()->vente()->id;
        QTest::mouseClick(poste.bouton(QStringLiteral("boutonFermerFacture")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !comptoir->chargementEnCours(); }, delai))
            return {};
        return id;
    }

    static bool lireCaisse(Poste &poste, Api &api, Chiffres &chiffres, const QString &capture = {})
    {
        auto *page = poste.monter(new PageCaisse(api));
        if (!QTest::qWaitFor([&] { return page->lectures() >= 1; }, delai) || !page->caisse()) {
            qWarning() << "caisse illisible :" << poste.texte(QStringLiteral("erreurCaisse"));
            return false;
        }
        chiffres = {page->caisse()->nombreVentes, page->caisse()->totalEncaisse, page->caisse()->totalTheorique};
        if (!capture.isEmpty())
            enregistrerCapture(&poste.fenetre, capture);
        return poste.texte(QStringLiteral("caisseVentes"))
                   == QString::number(chiffres.ventes) + QStringLiteral(" · ") + formaterMontant(chiffres.encaisse)
               && poste.texte(QStringLiteral("caisseTheorique")) == formaterMontant(chiffres.theorique);
    }

    // Solde le crédit de la vente depuis le journal ; vrai quand il a quitté les crédits.
    static bool solderDepuisJournal(Poste &poste, Api &api, Parametres &parametres, const QString &venteId,
                                    const QString &capture = {})
    {
        auto *page = poste.monter(new PageVentes(DependancesVentes{.api = api, .parametres = parametres}));
        if (!QTest::qWaitFor([&] { return page->lectures() >= 1; }, delai))
            return false;
        QPushButton *regler = nullptr;
        if (!QTest::qWaitFor([&] { return (regler = poste.bouton(QStringLiteral("reglerCredit"), venteId)); }, 2000))
            return false;
        QTest::mouseClick(regler, Qt::LeftButton);
        if (!capture.isEmpty())
            enregistrerCapture(&poste.fenetre, capture);
        QTest::mouseClick(poste.bouton(QStringLiteral("boutonSolder")), Qt::LeftButton);
        QTest::mouseClick(poste.bouton(QStringLiteral("boutonEnregistrerReglement")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return page->lectures() >= 2; }, delai))
            return false;
        return poste.texte(QStringLiteral("succesVentes")) == QStringLiteral("Règlement enregistré.")
               && std::none_of(page->credits().cbegin(), page->credits().cend(),
                               [&](const Credit &c) { return c.vente.id == venteId; });
    }

    // La fiche du client ne liste plus ce crédit.
    static bool ficheSansCredit(Poste &poste, Api &api, const QString &clientId, const QString &venteId,
                                const QString &capture = {})
    {
        auto *page = poste.monter(new PageClients(api));
        int fiches = 0;
        QObject::connect(page, &PageClients::ficheLue, page, [&] { ++fiches; });
        page->ouvrirFiche(clientId);
        if (!QTest::qWaitFor([&] { return fiches >= 1; }, delai) || !page->clientFiche())
            return false;
        if (!capture.isEmpty()) {
            QTest::qWait(50);
            enregistrerCapture(&poste.fenetre, capture);
        }
        return std::none_of(page->creditsFiche().cbegin(), page->creditsFiche().cend(),
                            [&](const Credit &c) { return c.vente.id == venteId; });
    }

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void caisseVentesEtCredits()
    {
        MondeDemo demo(telephoneDemo, motDePasseDemo);
        QVERIFY2(demo.lancer(), demo.raison());
        PosteDemo machine;
        QVERIFY2(demo.connecter(machine), demo.raison());
        auto &coeur = machine.coeur;
        ParametresMemoire &parametres = machine.parametres;
        TempsFactice &temps = machine.temps;
        Api &api = coeur->api();
        attendre(api.maPharmacie()); // en cache pour les factures faites hors ligne

        // Deux produits vendables à code-barres et un client du jeu de démonstration.
        std::optional<Medicament> especes, credit;
        for (const Medicament &m : attendre(api.catalogue()))
            if (m.statut == QLatin1String("ACTIF") && m.stock >= 5 && m.codeBarre && m.prix > 2000) {
                if (!especes)
                    especes = m;
                else if (!credit && m.codeBarre != especes->codeBarre)
                    credit = m;
            }
        QVERIFY(especes && credit);
        // Un nom tapé au clavier par QTest : sans accent.
        std::optional<Client> trouve;
        for (const Client &c : attendre(api.clients()))
            if (!trouve && std::all_of(c.nom.cbegin(), c.nom.cend(), [](QChar ch) { return ch.unicode() < 128; }))
                trouve = c;
        QVERIFY(trouve);
        const Client client = *trouve;
        const Montant acompte = 1000;

        Poste poste;
        // La caisse du jour de la démonstration est clôturée, puis une caisse ouverte à 50000.
        auto *caisse = poste.monter(new PageCaisse(api));
        QTRY_VERIFY_WITH_TIMEOUT(caisse->lectures() >= 1, delai);
        if (caisse->caisse()) {
            QTest::keyClicks(poste.fenetre.findChild<QLineEdit *>(QStringLiteral("montantReel")), "0");
            QTest::mouseClick(poste.bouton(QStringLiteral("boutonCloturer")), Qt::LeftButton);
            QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
            QTRY_VERIFY_WITH_TIMEOUT(caisse->lectures() >= 2 && !caisse->caisse(), delai);
        }
        QTest::keyClicks(poste.fenetre.findChild<QLineEdit *>(QStringLiteral("fondInitial")), "50 000");
        QTest::mouseClick(poste.bouton(QStringLiteral("boutonOuvrir")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(caisse->caisse().has_value(), delai);
        QCOMPARE(poste.texte(QStringLiteral("caisseFond")), QStringLiteral("50\u202F000 GNF"));
        QCOMPARE(poste.texte(QStringLiteral("caisseVentes")), QStringLiteral("0 · 0 GNF"));
        QCOMPARE(poste.texte(QStringLiteral("caisseTheorique")), QStringLiteral("50\u202F000 GNF"));

        // En ligne : deux ventes au comptoir.
        ImprimantePdf imprimante(demo.fichier(QStringLiteral("facture.pdf")));
        DependancesPointDeVente d{.api = api, .synchro = coeur->synchro(), .parametres = parametres};
        d.imprimante = &imprimante;
        auto *comptoir = poste.monter(new PagePointDeVente(d));
        QTRY_VERIFY_WITH_TIMEOUT(!comptoir->chargementEnCours() && !comptoir->logique().produits().isEmpty(), delai);
        QVERIFY(!vendre(poste, comptoir, *especes, QStringLiteral("ESPECES")).isEmpty());
        const QString venteCredit = vendre(poste, comptoir, *credit, QStringLiteral("CREDIT"), client.nom, "1000");
        QVERIFY(!venteCredit.isEmpty() && !venteCredit.startsWith(QLatin1String("off-")));

        Chiffres chiffres;
        QVERIFY(lireCaisse(poste, api, chiffres, QStringLiteral("e2e_caisse_en_ligne")));
        QCOMPARE(chiffres.ventes, 2);
        QCOMPARE(chiffres.encaisse, especes->prix + acompte);
        QCOMPARE(chiffres.theorique, 50000 + especes->prix + acompte);
        QVERIFY(solderDepuisJournal(poste, api, parametres, venteCredit, QStringLiteral("e2e_journal_reglement")));
        // Le remboursement, payé en espèces, entre au tiroir (pas dans les ventes encaissées).
        QVERIFY(lireCaisse(poste, api, chiffres));
        QCOMPARE(chiffres.encaisse, especes->prix + acompte);
        QCOMPARE(chiffres.theorique, 50000 + especes->prix + credit->prix);
        QVERIFY(ficheSansCredit(poste, api, client.id, venteCredit, QStringLiteral("e2e_fiche_client")));
        attendre(api.credits()); // la liste de tous les crédits, en cache pour la suite
        const int creditsAvant = int(attendre(api.credits(client.id)).size());

        // Serveur arrêté : les mêmes gestes, servis par le cache et mis en file.
        demo.serveur.arreter();
        // L'horloge du poste avance jusqu'à maintenant : les ventes hors ligne sont datées
        // après l'ouverture de la caisse, comme elles le seraient au comptoir.
        temps.definirMaintenant(QDateTime::currentDateTimeUtc());
        comptoir = poste.monter(new PagePointDeVente(d));
        QTRY_VERIFY_WITH_TIMEOUT(!comptoir->chargementEnCours() && !comptoir->logique().produits().isEmpty(), delai);
        QVERIFY(!vendre(poste, comptoir, *especes, QStringLiteral("ESPECES")).isEmpty());
        const QString creditLocal = vendre(poste, comptoir, *credit, QStringLiteral("CREDIT"), client.nom, "1000");
        QVERIFY2(creditLocal.startsWith(QLatin1String("off-")), qPrintable(creditLocal));
        QVERIFY(coeur->synchro().offline());

        Chiffres horsLigne;
        QVERIFY(lireCaisse(poste, api, horsLigne, QStringLiteral("e2e_caisse_hors_ligne")));
        QCOMPARE(horsLigne.ventes, 4);
        QCOMPARE(horsLigne.encaisse, 2 * (especes->prix + acompte));
        QCOMPARE(horsLigne.theorique, 50000 + 2 * especes->prix + credit->prix + acompte);
        QVERIFY(solderDepuisJournal(poste, api, parametres, creditLocal));
        QVERIFY(lireCaisse(poste, api, horsLigne));
        QCOMPARE(horsLigne.theorique, 50000 + 2 * (especes->prix + credit->prix));
        QVERIFY(ficheSansCredit(poste, api, client.id, creditLocal));
        QCOMPARE(coeur->synchro().pending(), 3);
        delete poste.page;
        poste.page = nullptr;

        // Le serveur revient : la file part dans l'ordre et le serveur rejoint le poste.
        QVERIFY2(demo.lancer(), demo.raison());
        QVERIFY(attendre(coeur->synchro().sonder()));
        QTRY_COMPARE_WITH_TIMEOUT(coeur->synchro().pending(), 0, delai);
        QCOMPARE(coeur->outbox().operationsRefusees().size(), 0);
        const std::optional<Caisse> duServeur = attendre(api.caisseCourante());
        QVERIFY(duServeur);
        QCOMPARE(duServeur->nombreVentes, horsLigne.ventes);
        QCOMPARE(duServeur->totalEncaisse, horsLigne.encaisse);
        QCOMPARE(duServeur->totalTheorique, horsLigne.theorique);
        const QList<Credit> creditsServeur = attendre(api.credits(client.id));
        QCOMPARE(int(creditsServeur.size()), creditsAvant);
        const QList<Vente> journal = attendre(api.ventes());
        // Les deux ventes rejouées, datées du moment où elles ont été faites, en tête du journal :
        // le crédit y est soldé.
        QVERIFY(journal.size() >= 2);
        const auto rejouee = std::find_if(journal.cbegin(), journal.cbegin() + 2,
                                          [](const Vente &v) { return v.modePaiement == QLatin1String("CREDIT"); });
        QVERIFY(rejouee != journal.cbegin() + 2);
        QCOMPARE(rejouee->statut, QStringLiteral("PAYEE"));
        QCOMPARE(rejouee->montantPaye, credit->prix);
        // Le numéro du ticket remis hors ligne est gardé à côté de celui du serveur.
        QVERIFY(rejouee->numeroHorsLigne && rejouee->numeroHorsLigne->startsWith(QLatin1String("HL-")));
        QVERIFY(rejouee->numeroFacture && rejouee->numeroFacture->startsWith(QLatin1String("FA-")));

        // La fin de la journée, de retour en ligne : une vente par carte, une par mobile money ;
        // elles comptent dans les ventes encaissées, pas au tiroir, qui reste le fond et les
        // espèces (deux ventes en espèces, deux acomptes, deux remboursements).
        comptoir = poste.monter(new PagePointDeVente(d));
        QTRY_VERIFY_WITH_TIMEOUT(!comptoir->chargementEnCours() && !comptoir->logique().produits().isEmpty(), delai);
        QVERIFY(!vendre(poste, comptoir, *especes, QStringLiteral("CARTE")).isEmpty());
        QVERIFY(!vendre(poste, comptoir, *credit, QStringLiteral("MOBILE_MONEY")).isEmpty());
        caisse = poste.monter(new PageCaisse(api));
        QTRY_VERIFY_WITH_TIMEOUT(caisse->lectures() >= 1 && caisse->caisse(), delai);
        const Caisse soir = *caisse->caisse();
        const Montant especesRecues = 2 * especes->prix + 2 * credit->prix;
        QCOMPARE(soir.nombreVentes, 6);
        QCOMPARE(soir.totalCarte, std::optional<Montant>(especes->prix));
        QCOMPARE(soir.totalMobileMoney, std::optional<Montant>(credit->prix));
        QCOMPARE(soir.totalEspeces, std::optional<Montant>(especesRecues));
        QCOMPARE(soir.attenduTiroir(), 50000 + especesRecues);
        QCOMPARE(poste.texte(QStringLiteral("caisseTheorique")), formaterMontant(50000 + especesRecues));
        enregistrerCapture(&poste.fenetre, QStringLiteral("e2e_caisse_soir"));

        // Clôture avec le comptage du tiroir : l'écart est nul, le résumé reste affiché.
        QTest::keyClicks(poste.fenetre.findChild<QLineEdit *>(QStringLiteral("montantReel")),
                         (50000 + especesRecues).texteDecimal());
        QTest::mouseClick(poste.bouton(QStringLiteral("boutonCloturer")), Qt::LeftButton);
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QTRY_VERIFY_WITH_TIMEOUT(caisse->lectures() >= 2 && !caisse->caisse(), delai);
        QVERIFY(caisse->resume());
        QCOMPARE(caisse->resume()->lignes().last().second, formaterMontant(0) + QStringLiteral(" (caisse juste)"));
        enregistrerCapture(&poste.fenetre, QStringLiteral("e2e_caisse_resume"));
        QVERIFY(!attendre(api.caisseCourante()));
        coeur.reset();
    }
};

QTEST_MAIN(TestE2eCaisseCredits)
#include "test_e2e_caisse_credits.moc"
