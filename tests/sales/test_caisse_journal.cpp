// La caisse et le journal des ventes à l'écran, devant le vrai cœur et un faux serveur :
// ouverture, chiffres (en ligne et, hors ligne, tenus par les ventes faites sans réseau),
// clôture qui attend un comptage ; journal, crédits en cours, facture et règlement d'un
// crédit en ligne et hors ligne.
#include "receipt/imprimante_pdf.h"
#include "sales/officine_credits.h"
#include "core/storage/cache_lecture.h"
#include "support/capture.h"
#include "support/reponses_boites.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/frame/registre_routes.h"
#include "ui/widgets/theme.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/vue_facture.h"
#include "ui/sales/journal_ventes.h"
#include "ui/widgets/combo_creation.h"
#include "ui/sales/page_caisse.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/sales/page_ventes.h"
#include "ui/sales/pages_vente.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QHeaderView>
#include <QScrollBar>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString aucun = QStringLiteral("<aucun>");

// Une fenêtre qui porte une page ; les boîtes se posent sur elle.
struct Fenetre
{
    QWidget fenetre;
    explicit Fenetre(QWidget *page)
    {
        fenetre.resize(1100, 800);
        auto *v = new QVBoxLayout(&fenetre);
        v->setContentsMargins(16, 24, 16, 24);
        page->setParent(&fenetre);
        v->addWidget(page);
        fenetre.show();
    }
    // Le premier widget montré de ce nom : ceux d'une boîte refermée attendent leur
    // destruction différée.
    template <typename T>
    T *enfant(const QString &nom) const
    {
        for (T *w : fenetre.findChildren<T *>(nom))
            if (w->isVisibleTo(&fenetre))
                return w;
        return nullptr;
    }
    // Le texte de la première étiquette montrée de ce nom.
    QString texte(const QString &nom) const
    {
        for (const QLabel *l : fenetre.findChildren<QLabel *>(nom))
            if (l->isVisibleTo(&fenetre))
                return l->text();
        return aucun;
    }
    // Les textes des étiquettes montrées de ce nom, dans l'ordre.
    QStringList textes(const QString &nom) const
    {
        QStringList t;
        for (const QLabel *l : fenetre.findChildren<QLabel *>(nom))
            if (l->isVisibleTo(&fenetre))
                t << l->text();
        return t;
    }
    void saisir(const QString &champ, const QString &texte)
    {
        auto *c = enfant<QLineEdit>(champ);
        c->selectAll();
        QTest::keyClicks(c, texte);
        if (texte.isEmpty())
            c->clear();
    }
    void cliquer(const QString &bouton) { QTest::mouseClick(enfant<QPushButton>(bouton), Qt::LeftButton); }
};

bool capturer(QWidget *w, const QString &nom)
{
    QTest::qWait(50);
    return !enregistrerCapture(w, nom).isEmpty();
}

QJsonObject dernierCorps(const FauxServeur &serveur, const QByteArray &methode, const QString &chemin)
{
    const auto r = serveur.requetes(methode, chemin);
    return r.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(r.last().corps).object();
}

// Le bouton montré d'une ligne (journal ou panneau) portant l'id de la vente ; ceux d'une
// lecture précédente, cachés, attendent leur destruction différée.
QPushButton *boutonDe(const QWidget &fenetre, const QString &nom, const QString &id)
{
    for (QPushButton *b : fenetre.findChildren<QPushButton *>(nom))
        if (b->property("ligneId").toString() == id && b->isVisibleTo(&fenetre))
            return b;
    return nullptr;
}

} // namespace

class TestCaisseJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    // Les deux pages sont montées sous leurs routes, à côté du comptoir.
    void routes()
    {
        RegistreRoutes registre;
        enregistrerPagesVente(registre);
        for (const char *motif : {motifs::vente, motifs::caisse, motifs::ventes})
            QVERIFY2(registre.contient(QString::fromLatin1(motif)), motif);
    }

    // Au comptoir, Tab depuis la boîte « Nouveau client » n'atteint plus « Encaisser » dessous ;
    // Échap la ferme et rend le clavier au choix du client.
    void tabDansLaBoiteDuComptoir()
    {
        MondeVente monde;
        auto *page = new PagePointDeVente(DependancesPointDeVente{.api = monde.api(), .synchro = monde.synchro(),
                                                                  .parametres = monde.parametres});
        Fenetre f(page);
        QVERIFY(QTest::qWaitForWindowActive(&f.fenetre));
        QTRY_VERIFY(!page->chargementEnCours());
        auto *choix = f.enfant<ComboCreation>("choixClient");
        choix->champ()->setFocus();
        QTest::keyClicks(choix->champ(), "Fatou Bah");
        QTest::keyClick(choix->champ(), Qt::Key_Return);
        QVERIFY(page->dialogueClient() && page->dialogueClient()->isOpen());
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i % 3 ? Qt::Key_Tab : Qt::Key_Backtab);
            QVERIFY2(page->dialogueClient()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!page->dialogueClient());
        QTRY_COMPARE(QApplication::focusWidget(), choix->champ());
    }

    // ---- Caisse ----

    // En ligne : un fond vide part comme 0 ; les chiffres sont ceux du serveur ; la clôture
    // envoie le comptage tapé et la page revient à « Aucune caisse ouverte. ».
    void caisseEnLigne()
    {
        OfficineCredits o;
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        QCOMPARE(f.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        QCOMPARE(f.enfant<QLineEdit>("fondInitial")->placeholderText(), QStringLiteral("Fond de caisse initial (GNF)"));
        QVERIFY(f.enfant<QPushButton>("boutonOuvrir")->isEnabled());
        QVERIFY(capturer(&f.fenetre, QStringLiteral("caisse_fermee")));

        f.cliquer("boutonOuvrir");
        QTRY_COMPARE(page->lectures(), 2);
        QCOMPARE(dernierCorps(o.serveur, "POST", "/api/officine/caisse/ouvrir"), (QJsonObject{{"fondInitial", 0}}));
        QCOMPARE(f.texte("caisseFond"), QStringLiteral("0 GNF"));

        o.caisse = QJsonObject{{"id", "k2"}, {"fondInitial", "50000.00"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                               {"nombreVentes", 3}, {"totalEncaisse", 27500}, {"totalTheorique", 77500}};
        auto *relue = new PageCaisse(o.api());
        Fenetre g(relue);
        QTRY_COMPARE(relue->lectures(), 1);
        QCOMPARE(g.texte("caisseOuverteLe"), formaterDateHeure("2025-12-18T07:00:00.000Z"));
        QCOMPARE(g.texte("caisseFond"), QStringLiteral("50\u202F000 GNF"));
        QCOMPARE(g.texte("caisseVentes"), QStringLiteral("3 · 27\u202F500 GNF"));
        QCOMPARE(g.texte("caisseTheorique"), QStringLiteral("77\u202F500 GNF"));
        QCOMPARE(g.texte("aucuneCaisse"), aucun);
        QVERIFY(capturer(&g.fenetre, QStringLiteral("caisse_ouverte")));

        QVERIFY(!g.enfant<QPushButton>("boutonCloturer")->isEnabled());
        g.saisir("montantReel", "48000");
        // L'écart se lit avant de clôturer, et la clôture demande confirmation : « Annuler »
        // revient au comptage sans rien envoyer.
        QCOMPARE(g.texte("ecartCaisse"), QStringLiteral("Écart : -29\u202F500 GNF (manque)"));
        g.cliquer("boutonCloturer");
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteConfirmation"));
        QVERIFY(boite);
        QCOMPARE(test::texteBoite(boite),
                 QStringLiteral("Clôturer la caisse ?\n\nEspèces attendues dans le tiroir : %1\nMontant compté : %2\nÉcart : %3")
                     .arg(QStringLiteral("77\u202F500 GNF"), QStringLiteral("48\u202F000 GNF"), QStringLiteral("-29\u202F500 GNF (manque)")));
        QVERIFY(capturer(boite, QStringLiteral("caisse_confirmation_cloture")));
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), false));
        QTRY_VERIFY(!test::boiteOuverte(QStringLiteral("boiteConfirmation"), 0));
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/caisse/fermer"), 0);
        QVERIFY(relue->caisse());
        g.cliquer("boutonCloturer");
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QTRY_COMPARE(relue->lectures(), 2);
        QCOMPARE(dernierCorps(o.serveur, "POST", "/api/officine/caisse/fermer"), (QJsonObject{{"montantReel", 48000}}));
        QCOMPARE(g.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        QCOMPARE(g.fenetre.findChild<QLineEdit *>("montantReel")->text(), QString()); // vidé, caché
        // Le résumé de la clôture reste sur la page.
        QVERIFY(g.enfant<QFrame>("carteResumeCloture"));
        QVERIFY(g.textes("valeurResume").contains(QStringLiteral("-29\u202F500 GNF (manque)")));
        QVERIFY(capturer(&g.fenetre, QStringLiteral("caisse_resume_cloture")));
    }

    // Le tiroir : fond et espèces ; carte et mobile money à côté, quand le serveur les donne.
    // Une plateforme qui n'envoie que les cinq champs montre son total théorique.
    void tiroirEtDetail_data()
    {
        QTest::addColumn<QJsonObject>("caisse");
        QTest::addColumn<QString>("tiroir");
        QTest::addColumn<QStringList>("detail"); // espèces, carte, mobile money ; vide : caché
        const QJsonObject cinq{{"id", "k"}, {"fondInitial", "200000"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                               {"nombreVentes", 9}, {"totalEncaisse", 155000}, {"totalTheorique", 355000}};
        QJsonObject detail = cinq;
        detail.insert("totalTheorique", 268500);
        detail.insert("totalEspeces", 68500);
        detail.insert("totalCarte", 30000);
        detail.insert("totalMobileMoney", "56500.5");
        detail.insert("totalReglements", 0);
        QTest::newRow("cinq champs") << cinq << QStringLiteral("355\u202F000 GNF") << QStringList{};
        QTest::newRow("détail") << detail << QStringLiteral("268\u202F500 GNF")
                                << QStringList{QStringLiteral("68\u202F500 GNF"), QStringLiteral("30\u202F000 GNF"),
                                               QStringLiteral("56\u202F500,5 GNF")};
    }
    void tiroirEtDetail()
    {
        QFETCH(QJsonObject, caisse);
        QFETCH(QString, tiroir);
        QFETCH(QStringList, detail);
        OfficineCredits o;
        o.caisse = caisse;
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_VERIFY(page->caisse());
        QCOMPARE(f.texte("caisseTheoriqueLibelle"), QStringLiteral("Espèces attendues dans le tiroir"));
        QCOMPARE(f.texte("caisseTheorique"), tiroir);
        QStringList montres;
        for (const char *nom : {"caisseEspeces", "caisseCarte", "caisseMobileMoney"})
            if (f.fenetre.findChild<QLabel *>(nom)->isVisibleTo(&f.fenetre))
                montres << f.texte(nom);
        QCOMPARE(montres, detail);
        if (!detail.isEmpty())
            QVERIFY(capturer(&f.fenetre, QStringLiteral("caisse_tiroir")));
    }

    // Un comptage vide n'est pas 0 : « Clôturer la caisse » attend un montant de 0 ou plus.
    void clotureAttendUnComptage_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<bool>("actif");
        QTest::newRow("vide") << "" << false;
        QTest::newRow("blancs") << "   " << false;
        QTest::newRow("lettres") << "abc" << false;
        QTest::newRow("négatif") << "-5" << false;
        QTest::newRow("zéro") << "0" << true;
        QTest::newRow("groupé") << "48 000" << true;
        QTest::newRow("virgule") << "48000,5" << true;
    }
    void clotureAttendUnComptage()
    {
        QFETCH(QString, saisie);
        QFETCH(bool, actif);
        OfficineCredits o;
        o.caisse = QJsonObject{{"id", "k1"}, {"fondInitial", "0"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                               {"nombreVentes", 0}, {"totalEncaisse", 0}, {"totalTheorique", 0}};
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_VERIFY(page->caisse());
        f.enfant<QLineEdit>("montantReel")->setText(saisie);
        QCOMPARE(f.enfant<QPushButton>("boutonCloturer")->isEnabled(), actif);
        // Entrée ne clôture jamais d'emblée : elle ouvre la confirmation, dont Entrée annule.
        QTest::keyClick(f.enfant<QLineEdit>("montantReel"), Qt::Key_Return);
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteConfirmation"), actif ? 2000 : 0);
        QCOMPARE(boite != nullptr, actif);
        if (boite) {
            QTest::keyClick(boite, Qt::Key_Return);
            QTRY_VERIFY(!boite->isVisible());
        }
        QVERIFY(coeurAuRepos(*o.monde.coeur)); // un envoi parti serait arrivé
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/caisse/fermer"), 0);
        QVERIFY(page->caisse());
    }

    // Refus d'ouverture : le message du serveur, et le fond tapé reste dans son champ ;
    // une lecture impossible montre l'erreur au-dessus du formulaire d'ouverture.
    void refusEtLectureImpossible()
    {
        OfficineCredits o;
        QVERIFY(lectureDAvanceFinie(*o.monde.coeur, o.serveur)); // la panne scriptée est pour la page
        o.serveur.programmer("POST", "/api/officine/caisse/ouvrir",
                             ReponseScriptee::json(409, R"({"message":"Une caisse est déjà ouverte."})"));
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_COMPARE(f.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        f.saisir("fondInitial", "50 000");
        f.cliquer("boutonOuvrir");
        QTRY_COMPARE(f.texte("erreurCaisse"), QStringLiteral("Une caisse est déjà ouverte."));
        QCOMPARE(f.enfant<QLineEdit>("fondInitial")->text(), QStringLiteral("50 000"));
        QVERIFY(f.enfant<QPushButton>("boutonOuvrir")->isEnabled());

        o.serveur.programmer("GET", "/api/officine/caisse/courante",
                             ReponseScriptee::json(500, R"({"message":"Base indisponible."})"));
        auto *autre = new PageCaisse(o.api());
        Fenetre g(autre);
        QTRY_COMPARE(g.texte("erreurCaisse"), QStringLiteral("Base indisponible."));
        QCOMPARE(g.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
    }

    // Hors ligne : ouverture à 50000, puis une vente de 12000 en espèces et une à crédit avec
    // 5000 d'acompte faites au comptoir sans réseau ; la page, rouverte, montre les chiffres
    // du cache ; la clôture à 48000 est mise en file et la page revient au formulaire.
    void caisseHorsLigne()
    {
        OfficineCredits o;
        attendre(o.api().catalogue());
        attendre(o.api().clients());
        attendre(o.api().maPharmacie());
        QVERIFY(!attendre(o.api().caisseCourante())); // aucune caisse, connue du cache
        o.synchro().forcerHorsLigne(true);
        auto ouvrirPage = [&](std::unique_ptr<Fenetre> &f) {
            f.reset();
            auto *page = new PageCaisse(o.api());
            f = std::make_unique<Fenetre>(page);
            return QTest::qWaitFor([page] { return page->lectures() >= 1; }, 5000);
        };
        std::unique_ptr<Fenetre> f;
        QVERIFY(ouvrirPage(f));
        f->saisir("fondInitial", "50000");
        f->cliquer("boutonOuvrir");
        QTRY_COMPARE(f->texte("caisseFond"), QStringLiteral("50\u202F000 GNF"));
        QCOMPARE(f->texte("caisseVentes"), QStringLiteral("0 · 0 GNF"));
        QCOMPARE(f->texte("caisseTheorique"), QStringLiteral("50\u202F000 GNF"));

        DonneesVente especes;
        especes.lignes = {{"p2", 1}};
        especes.modePaiement = "ESPECES";
        attendre(o.api().creerVente(especes.versJson()));
        QVERIFY(ouvrirPage(f));
        QCOMPARE(f->texte("caisseVentes"), QStringLiteral("1 · 12\u202F000 GNF"));
        QCOMPARE(f->texte("caisseTheorique"), QStringLiteral("62\u202F000 GNF"));

        DonneesVente credit = especes;
        credit.modePaiement = "CREDIT";
        credit.montantPaye = 5000;
        credit.clientId = "c1";
        attendre(o.api().creerVente(credit.versJson()));
        QVERIFY(ouvrirPage(f));
        QCOMPARE(f->texte("caisseVentes"), QStringLiteral("2 · 17\u202F000 GNF"));
        QCOMPARE(f->texte("caisseTheorique"), QStringLiteral("67\u202F000 GNF"));
        QCOMPARE(f->texte("caisseFond"), QStringLiteral("50\u202F000 GNF"));

        f->saisir("montantReel", "48000");
        f->cliquer("boutonCloturer");
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QTRY_COMPARE(f->texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        const QList<Operation> file = o.monde.coeur->outbox().operationsEnAttente();
        QCOMPARE(file.size(), 4);
        // Ouverture et clôture datées du moment où elles ont été faites, comme les ventes.
        QCOMPARE(file.first().corps->toObject().value("fondInitial"), QJsonValue(50000));
        QVERIFY(file.first().corps->toObject().value("effectueLe").isString());
        QCOMPARE(file.last().chemin, QStringLiteral("/officine/caisse/fermer"));
        QCOMPARE(file.last().corps->toObject().value("montantReel"), QJsonValue(48000));
        QVERIFY(file.last().corps->toObject().value("effectueLe").isString());
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/caisse/fermer"), 0);
    }

    // ---- Journal des ventes ----

    // 41 crédits ouverts : leur panneau a sa propre barre de défilement, son total reste
    // visible, et l'en-tête du journal et ses premières lignes sont sur le premier écran
    // (1366 × 768, sous le cadre) ; deux crédits tiennent sans barre.
    void panneauCreditsPlafonne_data()
    {
        QTest::addColumn<int>("credits");
        QTest::addColumn<bool>("defile");
        QTest::newRow("41 crédits") << 41 << true;
        QTest::newRow("2 crédits") << 2 << false;
    }
    void panneauCreditsPlafonne()
    {
        QFETCH(int, credits);
        QFETCH(bool, defile);
        OfficineCredits o;
        for (int i = 0; i < credits; ++i)
            o.ajouterCredit(QStringLiteral("v%1").arg(i), "c1", 10000, 1000);
        o.journal.append(venteJournal("p1", "PAYEE", 12000, 12000, {}));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        f.fenetre.resize(1366, 768 - 134); // la hauteur laissée aux pages par le cadre
        QTRY_COMPARE(page->lectures(), 1);
        QTest::qWait(0);
        QCOMPARE(f.texte("totalCredits"), formaterMontant(9000 * credits));
        auto *defilement = f.fenetre.findChild<QScrollArea *>("defilementCredits");
        QVERIFY(defilement);
        QCOMPARE(defilement->verticalScrollBar()->maximum() > 0, defile);
        auto *table = f.enfant<QTableView>("tableJournal");
        QVERIFY(table);
        const int basPremiereLigne = table->mapTo(&f.fenetre, QPoint(0, 0)).y() + table->horizontalHeader()->height()
            + table->rowHeight(0);
        QVERIFY2(basPremiereLigne <= f.fenetre.height(), qPrintable(QString::number(basPremiereLigne)));
        if (defile)
            QVERIFY(capturer(&f.fenetre, QStringLiteral("journal_credits_plafonnes")));
    }

    void journalEtCredits()
    {
        OfficineCredits o;
        o.ajouterCredit("v1", "c1", 80000, 10000); // reste 70000
        o.journal.append(venteJournal("v2", "CREDIT", 9000, 4000, {{"clientNom", "Fanta Keïta"}})); // reste 5000
        o.journal.append(venteJournal("v3", "PAYEE", 12000, 12000, {{"modePaiement", "MOBILE_MONEY"},
                                                                   {"numeroHorsLigne", "HL-20251217-103000-2"},
                                                                   {"clientNom", "<b>Awa</b> & fils"}}));
        o.journal.append(venteJournal("v4", "ANNULEE", 3000, 0, {{"numeroFacture", QJsonValue::Null},
                                                                 {"modePaiement", "CHEQUE"}}));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);

        QCOMPARE(f.texte("teteCredits"), QStringLiteral("💳 Crédits en cours (2)"));
        QCOMPARE(f.texte("totalCredits"), QStringLiteral("75\u202F000 GNF"));
        const auto clients = f.fenetre.findChildren<QLabel *>("clientCredit");
        QCOMPARE(clients.size(), 2);
        QCOMPARE(clients[0]->text(), QStringLiteral("Mariama Diallo"));
        QCOMPARE(clients[1]->text(), QStringLiteral("Fanta Keïta"));
        QCOMPARE(f.fenetre.findChildren<QLabel *>("factureCredit")[0]->text(),
                 QStringLiteral("FACT-v1 · ") + formaterDate("2025-12-17T10:30:00.000Z"));
        QCOMPARE(f.fenetre.findChildren<QLabel *>("restantCredit")[0]->text(), QStringLiteral("70\u202F000 GNF"));

        ModeleJournal *m = page->modeleJournal();
        QCOMPARE(m->columnCount(), 7);
        QStringList titres;
        for (int c = 0; c < m->columnCount(); ++c)
            titres << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titres, (QStringList{"Facture", "Date", "Client", "Paiement", "Statut", "Montant", "Actions"}));
        const auto cellule = [&](int rang, int colonne, int role = Qt::DisplayRole) {
            return m->index(rang, colonne).data(role).toString();
        };
        QCOMPARE(cellule(0, ModeleJournal::Facture), QStringLiteral("FACT-v1"));
        QCOMPARE(cellule(0, ModeleJournal::Date), formaterDateHeure("2025-12-17T10:30:00.000Z"));
        QCOMPARE(cellule(0, ModeleJournal::Paiement), QStringLiteral("Crédit"));
        QCOMPARE(cellule(0, ModeleJournal::Statut, ModeleJournal::RoleTon), QStringLiteral("ambre"));
        QCOMPARE(cellule(0, ModeleJournal::Montant), QStringLiteral("80\u202F000 GNF"));
        QCOMPARE(cellule(2, ModeleJournal::Paiement), QStringLiteral("Mobile Money"));
        // Faite hors ligne puis rejouée : le numéro de son ticket à côté de celui du serveur.
        QCOMPARE(cellule(2, ModeleJournal::Facture), QStringLiteral("FACT-v3 (HL-20251217-103000-2)"));
        QCOMPARE(cellule(2, ModeleJournal::Statut, ModeleJournal::RoleTon), QStringLiteral("vert"));
        QCOMPARE(cellule(2, ModeleJournal::ClientCol), QStringLiteral("<b>Awa</b> & fils")); // texte brut
        QVERIFY(m->index(2, ModeleJournal::ClientCol).data(Qt::ToolTipRole).isNull()); // une infobulle serait lue riche
        // Sans numéro ni client : des tirets ; annulée : pastille rouge ; mode inconnu : son code.
        QCOMPARE(cellule(3, ModeleJournal::Facture), QStringLiteral("—"));
        QCOMPARE(cellule(3, ModeleJournal::ClientCol), QStringLiteral("—"));
        QCOMPARE(cellule(3, ModeleJournal::Statut), QStringLiteral("ANNULEE"));
        QCOMPARE(cellule(3, ModeleJournal::Statut, ModeleJournal::RoleTon), QStringLiteral("rouge"));
        QCOMPARE(cellule(3, ModeleJournal::Paiement), QStringLiteral("CHEQUE"));
        QCOMPARE(m->index(0, ModeleJournal::Montant).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                 Qt::AlignRight);

        // « Régler » seulement sur une vente au crédit ouvert ; « 🧾 Facture » partout.
        QVERIFY(boutonDe(f.fenetre, "lienRegler", "v1"));
        QVERIFY(boutonDe(f.fenetre, "lienRegler", "v2"));
        QVERIFY(!boutonDe(f.fenetre, "lienRegler", "v3"));
        QVERIFY(!boutonDe(f.fenetre, "lienRegler", "v4"));
        for (const QString id : {"v1", "v2", "v3", "v4"})
            QCOMPARE(boutonDe(f.fenetre, "lienFacture", id)->text(), QStringLiteral("🧾 Facture"));
        QVERIFY(capturer(&f.fenetre, QStringLiteral("journal_ventes")));
    }

    // Aucun crédit, ou leur lecture en panne : ni panneau ni message, le tableau reste.
    void panneauAbsent_data()
    {
        QTest::addColumn<bool>("panne");
        QTest::newRow("aucun crédit") << false;
        QTest::newRow("lecture des crédits en panne") << true;
    }
    void panneauAbsent()
    {
        QFETCH(bool, panne);
        OfficineCredits o;
        o.journal.append(venteJournal("v3", "PAYEE", 12000, 12000));
        if (panne)
            o.ajouterCredit("v1", "c1", 80000, 10000);
        o.creditsEnPanne = panne;
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        QVERIFY(!f.enfant<QFrame>("panneauCredits"));
        QCOMPARE(f.texte("erreurVentes"), aucun);
        QVERIFY(f.enfant<QTableView>("tableJournal"));
        QVERIFY(!boutonDe(f.fenetre, "lienRegler", "v1"));
    }

    void journalVide()
    {
        OfficineCredits o;
        QVERIFY(lectureDAvanceFinie(*o.monde.coeur, o.serveur)); // la panne scriptée est pour la page
        o.serveur.programmer("GET", "/api/officine/ventes", ReponseScriptee::json(500, R"({"message":"Maintenance."})"));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(f.texte("erreurVentes"), QStringLiteral("Maintenance."));
        QCOMPARE(page->lectures(), 1);
        QCOMPARE(f.texte("aucuneVente"), QStringLiteral("Aucune vente enregistrée."));
    }

    // Régler depuis le tableau ou le panneau, en partie ou en entier, en ligne ou hors ligne.
    void reglement_data()
    {
        QTest::addColumn<bool>("horsLigne");
        QTest::addColumn<bool>("depuisPanneau");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<bool>("solde");
        QTest::newRow("en ligne, partiel") << false << false << "20 000" << false;
        QTest::newRow("en ligne, soldé") << false << true << "" << true;
        QTest::newRow("hors ligne, partiel") << true << true << "20000,0" << false;
        QTest::newRow("hors ligne, soldé") << true << false << "" << true;
    }
    void reglement()
    {
        QFETCH(bool, horsLigne);
        QFETCH(bool, depuisPanneau);
        QFETCH(QString, montant);
        QFETCH(bool, solde);
        OfficineCredits o;
        o.ajouterCredit("v1", "c1", 80000, 10000);
        o.journal.append(venteJournal("v3", "PAYEE", 12000, 12000));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        if (horsLigne)
            o.synchro().forcerHorsLigne(true);

        QTest::mouseClick(boutonDe(f.fenetre, depuisPanneau ? "reglerCredit" : "lienRegler", "v1"), Qt::LeftButton);
        QVERIFY(page->modaleReglement() && page->modaleReglement()->isOpen());
        QCOMPARE(page->modaleReglement()->titre(), QStringLiteral("Régler un crédit"));
        QCOMPARE(page->modaleReglement()->objectName(), QStringLiteral("modale")); // le voile du thème
        QCOMPARE(f.texte("clientReglement"), QStringLiteral("Mariama Diallo"));
        QCOMPARE(f.texte("resteReglement"), QStringLiteral("70\u202F000 GNF"));
        auto *champ = f.enfant<QLineEdit>("montantVerse");
        auto *enregistrer = f.enfant<QPushButton>("boutonEnregistrerReglement");
        QCOMPARE(champ->text(), QStringLiteral("70000"));
        QCOMPARE(f.enfant<QPushButton>("boutonSolder")->text(), QStringLiteral("Solder (%1)").arg(QStringLiteral("70\u202F000 GNF")));
        QVERIFY(enregistrer->isEnabled());
        champ->setText("0");
        QVERIFY(!enregistrer->isEnabled());
        champ->clear();
        QVERIFY(!enregistrer->isEnabled());
        f.cliquer("boutonSolder");
        QCOMPARE(champ->text(), QStringLiteral("70000"));
        if (!montant.isEmpty())
            champ->setText(montant);
        if (!horsLigne)
            QVERIFY(capturer(&f.fenetre, QStringLiteral("journal_reglement")));

        f.cliquer("boutonEnregistrerReglement");
        QTRY_COMPARE(page->lectures(), 2);
        QVERIFY(!page->modaleReglement());
        QCOMPARE(f.texte("succesVentes"), QStringLiteral("Règlement enregistré."));
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/ventes/v1/reglement"), horsLigne ? 0 : 1);
        QCOMPARE(o.synchro().pending(), horsLigne ? 1 : 0);
        if (solde) {
            QVERIFY(page->credits().isEmpty());
            QVERIFY(!f.enfant<QFrame>("panneauCredits"));
            QCOMPARE(page->modeleJournal()->index(0, ModeleJournal::Statut).data().toString(), QStringLiteral("PAYEE"));
            QVERIFY(!boutonDe(f.fenetre, "lienRegler", "v1"));
        } else {
            QCOMPARE(page->credits().size(), 1);
            QTRY_COMPARE(f.texte("restantCredit"), QStringLiteral("50\u202F000 GNF")); // lignes montrées au tour suivant
            QCOMPARE(f.texte("totalCredits"), QStringLiteral("50\u202F000 GNF"));
            QVERIFY(boutonDe(f.fenetre, "lienRegler", "v1"));
        }

        // Un nouveau « Régler » efface le message vert.
        if (!solde) {
            QTest::mouseClick(boutonDe(f.fenetre, "lienRegler", "v1"), Qt::LeftButton);
            QCOMPARE(f.texte("succesVentes"), aucun);
            QCOMPARE(f.enfant<QLineEdit>("montantVerse")->text(), QStringLiteral("50000"));
        }
    }

    // Un grand reste se préremplit en chiffres, jamais en notation exponentielle ; un refus
    // laisse la boîte ouverte avec le montant saisi, le message en haut de la page.
    void grandResteEtRefus()
    {
        OfficineCredits o;
        o.ajouterCredit("v1", "c1", 1244567, 10000); // reste 1234567
        o.serveur.programmer("POST", "/api/officine/ventes/v1/reglement",
                             ReponseScriptee::json(422, R"({"message":"Le montant versé dépasse le reste à payer."})"));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        page->ouvrirReglement("v1");
        auto *champ = f.enfant<QLineEdit>("montantVerse");
        QCOMPARE(champ->text(), QStringLiteral("1234567"));
        QCOMPARE(f.enfant<QPushButton>("boutonSolder")->text(), QStringLiteral("Solder (%1)").arg(QStringLiteral("1\u202F234\u202F567 GNF")));
        champ->setText("2 000 000");
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_COMPARE(f.texte("erreurVentes"), QStringLiteral("Le montant versé dépasse le reste à payer."));
        QCOMPARE(dernierCorps(o.serveur, "POST", "/api/officine/ventes/v1/reglement"), (QJsonObject{{"montant", 2000000}}));
        QVERIFY(page->modaleReglement() && page->modaleReglement()->isOpen());
        QCOMPARE(champ->text(), QStringLiteral("2 000 000"));
        QVERIFY(f.enfant<QPushButton>("boutonEnregistrerReglement")->isEnabled());
        QCOMPARE(page->lectures(), 1);
    }

    // « 🧾 Facture » : la boîte « Facture » montre la vente lue et imprime au format enregistré ;
    // une facture introuvable donne le message du serveur.
    void facture()
    {
        OfficineCredits o;
        o.ajouterCredit("v1", "c1", 80000, 10000);
        o.journal.append(venteJournal("v3", "PAYEE", 12000, 12000));
        enregistrerFormatFacture(o.monde.parametres, QStringLiteral("A5"));
        ImprimantePdf imprimante(m_dossier.filePath(QStringLiteral("journal.pdf")));
        auto *page = new PageVentes(
            DependancesVentes{.api = o.api(), .parametres = o.monde.parametres, .imprimante = &imprimante});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        QTest::mouseClick(boutonDe(f.fenetre, "lienFacture", "v1"), Qt::LeftButton);
        QTRY_VERIFY(page->modaleFacture());
        QCOMPARE(page->modaleFacture()->titre(), QStringLiteral("Facture"));
        QVERIFY(page->modaleFacture()->large());
        QCOMPARE(page->vueFacture()->vente()->id, QStringLiteral("v1"));
        auto *imprimer = f.enfant<QPushButton>("boutonImprimerFacture");
        QCOMPARE(imprimer->text(), QStringLiteral("🖨️ Imprimer la facture"));
        QVERIFY(imprimer->width() > page->modaleFacture()->panneau()->width() - 60); // toute la largeur
        QVERIFY(capturer(&f.fenetre, QStringLiteral("journal_facture")));
        QTest::mouseClick(imprimer, Qt::LeftButton);
        QCOMPARE(imprimante.titres, QStringList{"Facture FACT-v1"});
        QCOMPARE(imprimante.formats, QStringList{"A5"});
        QTest::mouseClick(page->modaleFacture()->boutonFermer(), Qt::LeftButton);
        QVERIFY(!page->modaleFacture());

        o.serveur.programmer("GET", "/api/officine/ventes/v3", ReponseScriptee::json(404, R"({"message":"Vente introuvable."})"));
        QTest::mouseClick(boutonDe(f.fenetre, "lienFacture", "v3"), Qt::LeftButton);
        QTRY_COMPARE(f.texte("erreurVentes"), QStringLiteral("Vente introuvable."));
        QVERIFY(!page->modaleFacture());
    }

    // La page part pendant une lecture : la réponse tardive arrive au cœur, la coroutine de
    // la page reprend sans rien toucher (ASan le verrait), et une page neuve lit normalement.
    void departPendantLecture()
    {
        OfficineCredits o;
        QVERIFY(lectureDAvanceFinie(*o.monde.coeur, o.serveur)); // la réponse lente est pour la page
        o.serveur.effacerRequetes();
        o.serveur.programmer("GET", "/api/officine/ventes", [] {
            ReponseScriptee r = ReponseScriptee::json(200, R"([{"id":"tardive","numeroFacture":"FACT-T"}])");
            r.delaiMs = 300;
            return r;
        }());
        const int traiteesAvant = o.serveur.reponsesTraitees();
        {
            auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
            Fenetre f(page);
            QTRY_COMPARE(o.serveur.nombre("GET", "/api/officine/ventes"), 1);
        } // la page part, la lecture des ventes en route
        QTRY_VERIFY(o.serveur.reponsesTraitees() > traiteesAvant + 1); // ventes (tardive) et crédits servis
        QVERIFY(coeurAuRepos(*o.monde.coeur));
        // La réponse tardive a bien été lue jusqu'au bout : le cache la garde.
        const auto enCache = o.monde.coeur->cache().lire(QStringLiteral("/officine/ventes"));
        QVERIFY(enCache);
        QCOMPARE(enCache->data.toArray().first().toObject().value("id").toString(), QStringLiteral("tardive"));

        auto *neuve = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(neuve);
        QTRY_COMPARE(neuve->lectures(), 1);
        QCOMPARE(neuve->ventes().size(), qsizetype(o.journal.size()));
    }
};

QTEST_MAIN(TestCaisseJournal)
#include "test_caisse_journal.moc"
