// Le journal des ventes à l'écran, devant le vrai cœur et un faux serveur : journal,
// chargement, filtres, crédits en cours, facture et règlement d'un crédit en ligne et hors
// ligne. (La caisse : test_page_caisse.)
#include "receipt/imprimante_pdf.h"
#include "sales/officine_credits.h"
#include "core/storage/cache_lecture.h"
#include "sales/fenetre_page.h"
#include "support/reponses_boites.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/frame/registre_routes.h"
#include "ui/widgets/theme.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/vue_facture.h"
#include "ui/sales/filtres_journal.h"
#include "ui/sales/journal_ventes.h"
#include "ui/widgets/combo_creation.h"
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

    // Tant que la lecture n'est pas revenue (et ses lignes bâties), la page dit
    // « Chargement… », jamais qu'il n'y a aucune vente.
    void chargementAvantLesLignes()
    {
        OfficineCredits o;
        o.journal.append(venteJournal("v3", "PAYEE", 12000, 12000));
        QVERIFY(lectureDAvanceFinie(*o.monde.coeur, o.serveur)); // la réponse lente est pour la page
        ReponseScriptee lente = ReponseScriptee::json(200, QJsonDocument(o.journal).toJson());
        lente.delaiMs = 400;
        o.serveur.programmer("GET", "/api/officine/ventes", lente);
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(o.serveur.nombre("GET", "/api/officine/ventes"), 1);
        QCOMPARE(f.texte("chargementVentes"), QStringLiteral("Chargement…"));
        QCOMPARE(f.texte("aucuneVente"), aucun);
        QVERIFY(!f.enfant<QTableView>("tableJournal"));
        QTRY_COMPARE(page->lectures(), 1);
        QCOMPARE(f.texte("chargementVentes"), aucun);
        QCOMPARE(f.texte("aucuneVente"), aucun);
        QVERIFY(f.enfant<QTableView>("tableJournal"));
        QCOMPARE(page->modeleJournal()->rowCount(), 1);
    }

    // Un long journal : les boutons des premières lignes sont là dès la lecture, les autres
    // suivent, paquet par paquet, sans qu'un filtre posé entre-temps en reçoive de trop.
    void longJournal()
    {
        OfficineCredits o;
        for (int i = 0; i < 70; ++i)
            o.journal.append(venteJournal(QStringLiteral("v%1").arg(i), "PAYEE", 1000 + i, 1000 + i,
                                          {{"clientNom", i % 2 ? "Awa Sow" : "Ibrahima Bah"}}));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        QVERIFY(boutonDe(f.fenetre, "lienFacture", "v0"));
        QVERIFY(boutonDe(f.fenetre, "lienFacture", "v19"));
        QTRY_VERIFY(boutonDe(f.fenetre, "lienFacture", "v69"));
        f.saisir("filtreClient", "awa");
        QCOMPARE(page->modeleJournal()->rowCount(), 35);
        QTRY_VERIFY(boutonDe(f.fenetre, "lienFacture", "v69"));
        QVERIFY(!boutonDe(f.fenetre, "lienFacture", "v0"));
    }

    // Les colonnes « au contenu » du journal : aussi larges que leur plus large cellule (rien
    // de coupé), pas plus, comme les mesurerait la vue cellule par cellule ; un filtre qui
    // ne garde que les petits montants les resserre.
    void largeursDesColonnes()
    {
        OfficineCredits o;
        const double montants[] = {1000, 987654321, 45000, 7, 1234567};
        for (int i = 0; i < 5; ++i)
            o.journal.append(venteJournal(QStringLiteral("v%1").arg(i), i == 3 ? "ANNULEE" : "PAYEE", montants[i], montants[i],
                                          {{"clientNom", i == 1 ? "Awa Sow" : "Ibrahima Bah"},
                                           {"modePaiement", i == 4 ? "MOBILE_MONEY" : "ESPECES"},
                                           {"numeroFacture", QStringLiteral("FACT-%1").arg(i * 1111)}}));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        auto *table = f.enfant<QTableView>("tableJournal");
        QVERIFY(table);
        // La mesure de référence : une vue ordinaire, même modèle, même rôle, mêmes délégués.
        QTableView reference(table->parentWidget());
        reference.setProperty("role", "tableListe");
        reference.setModel(table->model());
        reference.setItemDelegateForColumn(ModeleJournal::Statut, table->itemDelegateForColumn(ModeleJournal::Statut));
        reference.setShowGrid(false);
        reference.setWordWrap(false);
        reference.ensurePolished();
        const auto verifier = [&] {
            QHeaderView *tete = table->horizontalHeader();
            for (int c : {ModeleJournal::Facture, ModeleJournal::Date, ModeleJournal::Paiement, ModeleJournal::Statut,
                          ModeleJournal::Montant}) {
                const int attendue = std::max(static_cast<QAbstractItemView &>(reference).sizeHintForColumn(c), tete->sectionSizeHint(c));
                QVERIFY2(tete->sectionSize(c) == std::max(attendue, tete->minimumSectionSize()),
                         qPrintable(QStringLiteral("colonne %1 : %2 au lieu de %3").arg(c).arg(tete->sectionSize(c)).arg(attendue)));
            }
        };
        verifier();
        // Sans le plus grand montant, la colonne se resserre ; il revient, elle s'élargit.
        const int large = table->horizontalHeader()->sectionSize(ModeleJournal::Montant);
        f.saisir("filtreClient", "ibrahima");
        QCOMPARE(page->modeleJournal()->rowCount(), 4);
        QTRY_VERIFY(table->horizontalHeader()->sectionSize(ModeleJournal::Montant) < large);
        verifier();
        f.saisir("filtreClient", QString());
        QCOMPARE(page->modeleJournal()->rowCount(), 5);
        QTRY_COMPARE(table->horizontalHeader()->sectionSize(ModeleJournal::Montant), large);
        verifier();
    }

    // Les filtres au clavier : Tab de champ en champ, les listes aux flèches ; ils se
    // combinent, « Aucune vente ne correspond à ces filtres. » quand rien ne passe (pas le
    // texte du journal vide), Échap efface tout.
    void filtresAuClavier()
    {
        OfficineCredits o;
        o.ajouterCredit("v1", "c1", 80000, 10000); // Mariama Diallo, crédit
        o.journal.append(venteJournal("v2", "PAYEE", 9000, 9000, {{"clientNom", "Mariama Diallo"},
                                                                 {"createdAt", "2025-12-15T12:00:00.000Z"}}));
        o.journal.append(venteJournal("v3", "PAYEE", 12000, 12000, {{"modePaiement", "MOBILE_MONEY"},
                                                                   {"clientNom", "Fanta Keïta"}}));
        o.journal.append(venteJournal("v4", "ANNULEE", 3000, 0, {{"clientNom", "Fanta Keïta"}}));
        auto *page = new PageVentes(DependancesVentes{.api = o.api(), .parametres = o.monde.parametres});
        Fenetre f(page);
        f.fenetre.resize(1366, 768 - 134);
        QVERIFY(QTest::qWaitForWindowActive(&f.fenetre));
        QTRY_COMPARE(page->lectures(), 1);
        const auto ids = [&] {
            QStringList l;
            for (int r = 0; r < page->modeleJournal()->rowCount(); ++r)
                l << page->modeleJournal()->ligne(r).id;
            return l;
        };
        const auto touche = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        QCOMPARE(ids(), (QStringList{"v1", "v2", "v3", "v4"}));
        QCOMPARE(f.texte("totauxJournal"), QStringLiteral("4 ventes · 101\u202F000 GNF"));
        QVERIFY(!f.enfant<QPushButton>("effacerFiltres")->isEnabled());

        // Du 16/12 : la vente du 15 sort.
        page->barreFiltres()->premierChamp()->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "16/12/2025");
        QCOMPARE(ids(), (QStringList{"v1", "v3", "v4"}));
        touche(Qt::Key_Tab); // au
        touche(Qt::Key_Tab); // client
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("filtreClient"));
        QTest::keyClicks(QApplication::focusWidget(), "keita");
        QCOMPARE(ids(), (QStringList{"v3", "v4"}));
        touche(Qt::Key_Tab); // mode : Mobile Money est le troisième après « Tous les modes »
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("filtreMode"));
        while (page->logique().filtres().mode != QLatin1String("MOBILE_MONEY"))
            touche(Qt::Key_Down);
        QCOMPARE(ids(), QStringList{"v3"});
        QCOMPARE(f.texte("totauxJournal"), QStringLiteral("1 vente sur 4 · 12\u202F000 GNF"));
        touche(Qt::Key_Tab); // statut
        while (page->logique().filtres().statut != QLatin1String("ANNULEE"))
            touche(Qt::Key_Down);
        QCOMPARE(ids(), QStringList{});
        QCOMPARE(f.texte("aucunResultat"), QStringLiteral("Aucune vente ne correspond à ces filtres."));
        QCOMPARE(f.texte("aucuneVente"), aucun);
        QVERIFY(!f.enfant<QTableView>("tableJournal"));
        QVERIFY(f.enfant<QFrame>("panneauCredits")); // les crédits ne sont pas filtrés
        QVERIFY(capturer(&f.fenetre, QStringLiteral("journal_aucun_resultat")));

        // La vente annulée de Fanta Keïta est en espèces : elle revient, tous modes remis.
        touche(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("effacerFiltres"));
        touche(Qt::Key_Backtab);
        touche(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("filtreMode"));
        while (!page->logique().filtres().mode.isEmpty())
            touche(Qt::Key_Up);
        QCOMPARE(ids(), QStringList{"v4"});
        QCOMPARE(f.texte("totauxJournal"), QStringLiteral("1 vente sur 4 · 0 GNF"));
        QVERIFY(capturer(&f.fenetre, QStringLiteral("journal_filtre")));
        touche(Qt::Key_Escape);
        QCOMPARE(ids(), (QStringList{"v1", "v2", "v3", "v4"}));
        QCOMPARE(page->logique().filtres(), FiltresJournal{});
        QVERIFY(!f.enfant<QPushButton>("effacerFiltres")->isEnabled());

        // Une date illisible ne filtre pas ; elle est dite une fois le champ quitté, pas
        // pendant la frappe.
        page->barreFiltres()->premierChamp()->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "32/13");
        QCOMPARE(f.texte("messageFiltres"), aucun);
        touche(Qt::Key_Tab);
        QCOMPARE(f.texte("messageFiltres"), QStringLiteral("Date illisible : écrivez jj/mm/aaaa (ex. 19/12/2026)."));
        QCOMPARE(ids().size(), 4);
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
