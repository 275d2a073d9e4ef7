// Le vocabulaire des statuts (libellés, teintes, actions, chiffrage) et la logique de la
// page d'une commande (panneaux, devis, quantités entières, compte à rebours), sans écran.
#include "core/api/enregistrements_commandes.h"
#include "ui/orders/logique_commande.h"
#include "ui/orders/page_commandes.h"
#include "ui/orders/statuts_commande.h"

#include <QTest>

using namespace cerulia;

namespace {

// Builds a minimal order with the fixed id c1. The number of lines matters more than their
// content: zero lines is what makes a prescription need pricing. Each generated line has quantity
// 2, price 1000 and no product id, so tests that need a link to the catalogue must set the lines
// themselves.
Commande commande(const QString &status, int lignes = 0, const QString &mode = QStringLiteral("RETRAIT_PHARMACIE"))
{
    Commande c;
    c.id = QStringLiteral("c1");
    c.status = status;
    c.modeRemise = mode;
    for (int i = 0; i < lignes; ++i)
        c.lignes.append({QStringLiteral("Produit %1").arg(i), 2, 1000});
    return c;
}

// The status defaults to ACTIF, so a product can be offered unless the test says otherwise. The
// dosage stays unset here and is filled in by the tests that depend on it.
Medicament produit(const QString &id, const QString &libelle, Montant prix, const QString &statut = QStringLiteral("ACTIF"))
{
    Medicament m;
    m.id = id;
    m.libelle = libelle;
    m.prix = prix;
    m.statut = statut;
    return m;
}

// Flattens each action to "label→target", with a final "!" when it is flagged as dangerous. One
// list comparison then checks wording, target status, danger flag and display order together.
QStringList libellesActions(const QList<ActionStatut> &actions)
{
    QStringList l;
    for (const ActionStatut &a : actions)
        l << a.libelle + u'→' + a.cible + (a.danger ? QStringLiteral("!") : QString());
    return l;
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds each slot from the one of the same
// name ending in _data, once per row. Each test builds its own LogiqueCommande, so no state passes
// from one to the next.
class TestVocabulaireCommandes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last two columns hold the actions expected for an order without lines and for one with
    // lines. They differ only for ORDONNANCE_A_VERIFIER, the one status here whose actions depend
    // on pricing.
    void statuts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("liste");
        QTest::addColumn<QString>("tableau");
        QTest::addColumn<QString>("ton");
        QTest::addColumn<QStringList>("sansLignes");
        QTest::addColumn<QStringList>("avecLignes");
        const QStringList aucune;
        const QString refuser = QStringLiteral("Refuser l’ordonnance→ORDONNANCE_REFUSEE!");
        QTest::newRow("EN_ATTENTE_PAIEMENT") << "EN_ATTENTE_PAIEMENT" << "En attente paiement" << "À confirmer" << "marque" << aucune << aucune;
        // Payée : la préparation se commence depuis le poste (le serveur l'accepte).
        const QStringList preparer{QStringLiteral("Commencer la préparation→EN_PREPARATION")};
        QTest::newRow("PAYEE") << "PAYEE" << "Payée" << "Payée — à préparer" << "marque" << preparer << preparer;
        // Without lines there is nothing to prepare, so refusal is the sole action. Once lines
        // exist, validation appears and must come first, ahead of the dangerous action.
        QTest::newRow("ORDONNANCE_A_VERIFIER") << "ORDONNANCE_A_VERIFIER" << "Ordonnance à vérifier" << "Ordonnance à vérifier"
                                               << "ambre" << QStringList{refuser}
                                               << QStringList{QStringLiteral("Valider l’ordonnance → préparer→EN_PREPARATION"), refuser};
        // The dashboard has its own wording for some statuses only. For the others the expected
        // text is the raw code, even where the list has a proper label.
        QTest::newRow("ORDONNANCE_REFUSEE") << "ORDONNANCE_REFUSEE" << "Ordonnance refusée" << "ORDONNANCE_REFUSEE" << "rouge" << aucune << aucune;
        const QStringList prete{QStringLiteral("Prête pour retrait→PRETE_RETRAIT")};
        QTest::newRow("EN_PREPARATION") << "EN_PREPARATION" << "En préparation" << "En préparation" << "marque" << prete << prete;
        const QStringList retiree{QStringLiteral("Marquer retirée→RETIREE")};
        QTest::newRow("PRETE_RETRAIT") << "PRETE_RETRAIT" << "Prête (retrait)" << "PRETE_RETRAIT" << "marque" << retiree << retiree;
        const QStringList livree{QStringLiteral("Marquer livrée→LIVREE")};
        QTest::newRow("EN_LIVRAISON") << "EN_LIVRAISON" << "En livraison" << "EN_LIVRAISON" << "marque" << livree << livree;
        QTest::newRow("LIVREE") << "LIVREE" << "Livrée" << "LIVREE" << "vert" << aucune << aucune;
        QTest::newRow("RETIREE") << "RETIREE" << "Retirée" << "RETIREE" << "vert" << aucune << aucune;
        QTest::newRow("ANNULEE") << "ANNULEE" << "Annulée" << "ANNULEE" << "rouge" << aucune << aucune;
        // A status the program doesn't know must stay displayable: both labels fall back to the
        // raw code, the tone to "marque", and no action is offered.
        QTest::newRow("inconnu") << "EXPEDIEE_PAR_DRONE" << "EXPEDIEE_PAR_DRONE" << "EXPEDIEE_PAR_DRONE" << "marque" << aucune << aucune;
    }

    void statuts()
    {
        QFETCH(QString, status);
        QFETCH(QString, liste);
        QFETCH(QString, tableau);
        QFETCH(QString, ton);
        QFETCH(QStringList, sansLignes);
        QFETCH(QStringList, avecLignes);
        QCOMPARE(libelleStatutListe(status), liste);
        QCOMPARE(libelleStatutTableau(status), tableau);
        QCOMPARE(nomTon(tonStatutCommande(status)), ton);
        // Pricing is needed when two conditions meet: the prescription is waiting to be checked
        // and the order has no lines. With 2 lines the answer is no for every status in the table.
        const bool chiffrage = status == QLatin1String("ORDONNANCE_A_VERIFIER");
        QCOMPARE(necessiteChiffrage(commande(status, 0)), chiffrage);
        QVERIFY(!necessiteChiffrage(commande(status, 2)));
        // The flag comes from necessiteChiffrage here rather than from a literal, so the two
        // functions are checked as a chain. The next comparison passes false, which is the case of
        // an order that already has lines.
        QCOMPARE(libellesActions(actionsStatut(status, necessiteChiffrage(commande(status, 0)))), sansLignes);
        QCOMPARE(libellesActions(actionsStatut(status, false)), avecLignes);
    }

    void remiseEtRoutage()
    {
        QCOMPARE(libelleRemise(QStringLiteral("LIVRAISON_DOMICILE")), QStringLiteral("Livraison"));
        QCOMPARE(libelleRemise(QStringLiteral("RETRAIT_PHARMACIE")), QStringLiteral("Retrait"));
        // A missing delivery mode reads as a pharmacy pickup.
        QCOMPARE(libelleRemise(QString()), QStringLiteral("Retrait"));
        Commande c = commande(QStringLiteral("EN_ATTENTE_PAIEMENT"), 2);
        // Being routed takes both the waiting status and a deadline. The order starts with the
        // status alone, then gains the deadline, then moves to PAYEE while keeping it, and only
        // the middle state counts as routed.
        QVERIFY(!estCommandeRoutee(c));
        c.routageExpireAt = QStringLiteral("2025-12-18T12:00:00.000Z");
        QVERIFY(estCommandeRoutee(c));
        c.status = QStringLiteral("PAYEE");
        QVERIFY(!estCommandeRoutee(c));
    }

    // Chaque panneau suit la commande lue en dernier.
    void panneaux_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("lignes");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("routee");
        QTest::addColumn<bool>("ordonnance");
        // The letters are joined in the order R, C, O, L, so an expected value has to follow that
        // order: "CO" can match, "OC" cannot.
        QTest::addColumn<QString>("attendus"); // R routage, C chiffrage, O ordonnance, L livraison
        QTest::newRow("routée") << "EN_ATTENTE_PAIEMENT" << 2 << "LIVRAISON_DOMICILE" << true << false << "R";
        QTest::newRow("attente sans échéance") << "EN_ATTENTE_PAIEMENT" << 2 << "RETRAIT_PHARMACIE" << false << false << "";
        // Home delivery is set, yet no L is expected: the delivery panel waits for EN_PREPARATION.
        // It is gone again in the EN_LIVRAISON row, when the order has already left.
        QTest::newRow("ordonnance à chiffrer") << "ORDONNANCE_A_VERIFIER" << 0 << "LIVRAISON_DOMICILE" << false << true << "CO";
        QTest::newRow("ordonnance chiffrée") << "ORDONNANCE_A_VERIFIER" << 2 << "RETRAIT_PHARMACIE" << false << true << "O";
        QTest::newRow("préparation livrée") << "EN_PREPARATION" << 1 << "LIVRAISON_DOMICILE" << false << false << "L";
        QTest::newRow("préparation retirée") << "EN_PREPARATION" << 1 << "RETRAIT_PHARMACIE" << false << false << "";
        QTest::newRow("en livraison") << "EN_LIVRAISON" << 1 << "LIVRAISON_DOMICILE" << false << false << "";
    }

    void panneaux()
    {
        QFETCH(QString, status);
        QFETCH(int, lignes);
        QFETCH(QString, mode);
        QFETCH(bool, routee);
        QFETCH(bool, ordonnance);
        QFETCH(QString, attendus);
        Commande c = commande(status, lignes, mode);
        if (routee)
            c.routageExpireAt = QStringLiteral("2025-12-18T12:00:00.000Z");
        if (ordonnance)
            c.ordonnanceId = QStringLiteral("o1");
        LogiqueCommande l;
        // Before an order has been read, no panel may show.
        QVERIFY(!l.afficheRoutage() && !l.afficheChiffrage() && !l.afficheOrdonnance() && !l.afficheLivraison());
        l.commandeLue(c);
        QString vus;
        vus += l.afficheRoutage() ? QStringLiteral("R") : QString();
        vus += l.afficheChiffrage() ? QStringLiteral("C") : QString();
        vus += l.afficheOrdonnance() ? QStringLiteral("O") : QString();
        vus += l.afficheLivraison() ? QStringLiteral("L") : QString();
        QCOMPARE(vus, attendus);
        QCOMPARE(l.doitLireLivreurs(), attendus.contains(u'L'));
        // The catalogue is tied to the pricing panel here because lines built by commande() carry
        // no product id. Where lines do carry one, as in dosageDesLignes, it is also wanted for
        // orders to validate or prepare that have no pricing panel.
        QCOMPARE(l.doitLireCatalogue(), attendus.contains(u'C'));
    }

    // Recherche pliée (accents, casse), dosage compris, filtre incrémental qui revient en
    // arrière quand on efface.
    void rechercheDevis_data()
    {
        QTest::addColumn<QStringList>("frappes");
        QTest::addColumn<QStringList>("attendus");
        // The strings are typed one after the other into the same object. p5 also contains
        // "Paracétamol" but has status RETIRE, so it must not come out.
        QTest::newRow("accents et casse") << QStringList{"p", "pa", "paracetamol"} << QStringList{"p1", "p2"};
        QTest::newRow("majuscules accentuées") << QStringList{"PARACÉTAMOL"} << QStringList{"p1", "p2"};
        // "0,4 MG" does not extend "acide", so the search has to start again from the whole
        // catalogue. It then matches p4 through its dosage, since the label holds no figure.
        QTest::newRow("dosage") << QStringList{"acide", "0,4 MG"} << QStringList{"p4"};
        // "comprimé 5" fits p3 alone, by label followed by dosage. The shorter "comprime" must
        // bring p4 back: narrowing the previous result again would lose it for good.
        QTest::newRow("retour en arrière") << QStringList{"comprimé 5", "comprime", "acide"} << QStringList{"p3", "p4"};
        QTest::newRow("rien") << QStringList{"zz"} << QStringList{};
        // An empty search offers the whole catalogue except p5 and p6, left out by their statuses
        // RETIRE and RUPTURE.
        QTest::newRow("effacé") << QStringList{"zz", ""} << QStringList{"p1", "p2", "p3", "p4"};
    }

    void rechercheDevis()
    {
        QFETCH(QStringList, frappes);
        QFETCH(QStringList, attendus);
        Medicament p3 = produit("p3", "Acide folique comprimé", 1500);
        p3.dosage = QStringLiteral("5 mg");
        Medicament p4 = produit("p4", "Acide folique comprimé", 1200);
        p4.dosage = QStringLiteral("0,4 mg");
        LogiqueCommande l;
        l.definirProduits({produit("p1", "Paracétamol 500", 800), produit("p2", "PARACÉTAMOL sirop", 2500), p3, p4,
                           produit("p5", "Paracétamol retiré", 100, "RETIRE"), produit("p6", "Acide en rupture", 100, "RUPTURE")});
        // Intermediate results are not compared. A filter that keeps too little from one entry to
        // the next shows up in the final list.
        for (const QString &f : frappes)
            l.definirRecherche(f);
        QStringList vus;
        for (const Medicament &m : l.produitsOfferts())
            vus << m.id;
        QCOMPARE(vus, attendus);
    }

    void devis()
    {
        LogiqueCommande l;
        l.definirProduits({produit("p1", "Amoxicilline 1 g", 12000), produit("p2", "Doliprane", 2500)});
        QVERIFY(!l.peutChiffrer());
        // Adding the same product again raises its quantity instead of creating a second line:
        // three calls for p1 and one for p2 give two lines, with quantities 3 and 1.
        for (int i = 0; i < 3; ++i)
            l.ajouterProduit(QStringLiteral("p1"));
        l.ajouterProduit(QStringLiteral("p2"));
        QCOMPARE(l.selection().size(), 2);
        QCOMPARE(l.selection()[0].quantite, 3);
        // 3 × 12000 + 1 × 2500 = 38500.
        QCOMPARE(l.totalDevis(), Montant(3 * 12000 + 2500));
        QVERIFY(l.peutChiffrer());
        // Typing replaces the quantity rather than adding to it: p2 goes from 1 to 4, not to 5.
        l.saisirQuantite(QStringLiteral("p2"), QStringLiteral("4"));
        QCOMPARE(l.selection()[1].quantite, 4);
        // Vide pendant la saisie : rien encore ; champ quitté vide : la ligne part.
        QCOMPARE(l.saisirQuantite(QStringLiteral("p2"), QString()), LogiqueCommande::Saisie::EnCours);
        QCOMPARE(l.selection().size(), 2);
        // A field holding just a space counts as empty. Leaving it removes the line, whereas
        // emptying it while typing kept the line so that a new number could be entered.
        l.quitterQuantite(QStringLiteral("p2"), QStringLiteral(" "));
        QCOMPARE(l.selection().size(), 1);
        const QList<LigneQuantite> lignes = l.lignesDevis();
        QCOMPARE(lignes.size(), 1);
        QCOMPARE(lignes[0].medicamentId, QStringLiteral("p1"));
        QCOMPARE(lignes[0].quantite, 3);
        // 0 ou négatif : retiré ; plus rien à chiffrer.
        QCOMPARE(l.saisirQuantite(QStringLiteral("p1"), QStringLiteral("0")), LogiqueCommande::Saisie::Retiree);
        QVERIFY(l.selection().isEmpty());
        QVERIFY(!l.peutChiffrer());
        l.ajouterProduit(QStringLiteral("p1"));
        // A negative whole number follows the same path as 0 and removes the line. It is not a
        // refused entry, so no error is expected for it.
        l.saisirQuantite(QStringLiteral("p1"), QStringLiteral("-3"));
        QVERIFY(l.selection().isEmpty());
        // Un produit hors catalogue n'entre pas dans le devis.
        l.ajouterProduit(QStringLiteral("inconnu"));
        QVERIFY(l.selection().isEmpty());
    }

    // Ce qui ne serait pas envoyé tel qu'écrit est refusé avec un message, jamais arrondi
    // ni plafonné en silence ; rien ne se chiffre tant qu'un refus reste.
    void quantitesRefusees_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::newRow("fraction virgule") << "2,5";
        QTest::newRow("fraction point") << "2.5";
        QTest::newRow("trop grand") << "99999999";
        // One above the highest accepted quantity, 9999, which is tested as valid at the end of
        // quantitesRefusees.
        QTest::newRow("juste au-dessus") << "10000";
        QTest::newRow("lettres") << "abc";
        // Read as a floating-point number this would be 1000, within range. It is refused all the
        // same, because only plain whole numbers are accepted.
        QTest::newRow("exposant") << "1e3";
    }

    void quantitesRefusees()
    {
        QFETCH(QString, texte);
        LogiqueCommande l;
        Medicament p = produit("p1", "Acide folique comprimé", 1500);
        p.dosage = QStringLiteral("5 mg");
        l.definirProduits({p});
        l.ajouterProduit(QStringLiteral("p1"));
        // Two additions bring the quantity to 2, a value that differs from the initial 1, so a
        // reset by the refused entry would be noticed.
        l.ajouterProduit(QStringLiteral("p1"));
        QCOMPARE(l.saisirQuantite(QStringLiteral("p1"), texte), LogiqueCommande::Saisie::Refusee);
        // Leaving the field with the bad text still in it must neither remove the line nor lift
        // the refusal, unlike leaving it empty.
        QCOMPARE(l.quitterQuantite(QStringLiteral("p1"), texte), LogiqueCommande::Saisie::Refusee);
        QCOMPARE(l.selection()[0].quantite, 2); // la quantité comptée ne bouge pas
        // The selection still holds a valid quantity of 2, but the pending refusal blocks the
        // quote. Otherwise 2 would be sent while the field shows something else.
        QVERIFY(!l.peutChiffrer());
        QCOMPARE(l.messageQuantite(),
                 QStringLiteral("Quantité refusée pour « Acide folique comprimé 5 mg » : entrez un nombre entier de 1 à 9999."));
        // Corrigée : le refus part, le chiffrage revient.
        QCOMPARE(l.saisirQuantite(QStringLiteral("p1"), QStringLiteral("9999")), LogiqueCommande::Saisie::Posee);
        QVERIFY(l.messageQuantite().isEmpty());
        QVERIFY(l.peutChiffrer());
        QCOMPARE(l.lignesDevis()[0].quantite, 9999);
    }

    // Les lignes d'une ordonnance à valider prennent le dosage du catalogue ; sans produit
    // connu ou quand le libellé le porte déjà, la ligne reste telle que le serveur l'écrit.
    void dosageDesLignes()
    {
        LogiqueCommande l;
        Commande c = commande(QStringLiteral("ORDONNANCE_A_VERIFIER"), 0);
        // The first two lines share the same label and differ by product id. The dosage therefore
        // has to be looked up by id; a search by label would give both the same one.
        c.lignes = {{QStringLiteral("Acide folique comprimé"), 1, 1500, QStringLiteral("p3")},
                    {QStringLiteral("Acide folique comprimé"), 1, 1200, QStringLiteral("p4")},
                    {QStringLiteral("Doliprane 500 mg"), 1, 800, QStringLiteral("p5")},
                    {QStringLiteral("Sans produit"), 1, 800, std::nullopt}};
        l.commandeLue(c);
        QVERIFY(l.doitLireCatalogue());
        Medicament p3 = produit("p3", "Acide folique comprimé", 1500);
        p3.dosage = QStringLiteral("5 mg");
        Medicament p4 = produit("p4", "Acide folique comprimé", 1200, "RUPTURE"); // hors devis, mais connu
        p4.dosage = QStringLiteral("0,4 mg");
        Medicament p5 = produit("p5", "Doliprane 500 mg", 800);
        // The label says "500 mg" and the dosage "500 MG". The check for a dosage already present
        // must ignore case, or the line would read "Doliprane 500 mg 500 MG".
        p5.dosage = QStringLiteral("500 MG");
        l.definirProduits({p3, p4, p5});
        QStringList vus;
        for (const LigneCommande &x : c.lignes)
            vus << l.libelleLigne(x);
        // The extra parentheses are required: QCOMPARE is a macro, and the commas inside the
        // braces would otherwise split the list into several arguments.
        QCOMPARE(vus, (QStringList{"Acide folique comprimé 5 mg", "Acide folique comprimé 0,4 mg", "Doliprane 500 mg", "Sans produit"}));
        // Lu aussi pour préparer ; pas pour une commande livrée.
        c.status = QStringLiteral("EN_PREPARATION");
        l.commandeLue(c);
        QVERIFY(l.doitLireCatalogue());
        c.status = QStringLiteral("LIVREE");
        l.commandeLue(c);
        QVERIFY(!l.doitLireCatalogue());
    }

    // Les commandes routées d'abord, l'échéance la plus proche en tête ; les autres gardent
    // l'ordre du serveur.
    void ordreDeLaListe()
    {
        auto cmd = [](const QString &id, const QString &status, std::optional<QString> echeance = std::nullopt) {
            Commande c = commande(status, 1);
            c.id = id;
            c.routageExpireAt = echeance;
            return c;
        };
        // The checks on marqueRoutage below use positions in this input list, not in the sorted
        // one, so inserting an order shifts them.
        const QList<Commande> lues{cmd("a", "PAYEE"),
                                   cmd("tard", "EN_ATTENTE_PAIEMENT", QStringLiteral("2025-12-18T12:00:00.000Z")),
                                   cmd("b", "EN_ATTENTE_PAIEMENT"),
                                   cmd("illisible", "EN_ATTENTE_PAIEMENT", QStringLiteral("bientôt")),
                                   cmd("tot", "EN_ATTENTE_PAIEMENT", QStringLiteral("2025-12-18T09:00:00.000Z")),
                                   cmd("c", "LIVREE", QStringLiteral("2025-12-18T08:00:00.000Z"))};
        QStringList ids;
        for (const Commande &c : ordonnerCommandes(lues))
            ids << c.id;
        // "tot" (09:00) precedes "tard" (12:00), and the unreadable deadline closes the routed
        // group. "c" has the earliest deadline, 08:00, but is delivered, so it stays in server
        // order with "a" and "b".
        QCOMPARE(ids, (QStringList{"tot", "tard", "illisible", "a", "b", "c"}));
        const QDateTime maintenant(QDate(2025, 12, 18), QTime(8, 5, 9), Qt::UTC);
        // From 08:05:09 to 12:00:00 there are 3 h 54 min 51 s. From one hour up the seconds are
        // dropped, not rounded.
        QCOMPARE(marqueRoutage(lues[1], maintenant), QStringLiteral("⏱️ À confirmer — 3 h 54 min"));
        // 3000 s later it is 08:55:09, which leaves 4 min 51 s before 09:00. With 4000 s it is
        // 09:11:49, past the deadline.
        QCOMPARE(marqueRoutage(lues[4], maintenant.addSecs(3000)), QStringLiteral("⏱️ À confirmer — 4 min 51 s"));
        QCOMPARE(marqueRoutage(lues[4], maintenant.addSecs(4000)), QStringLiteral("⏱️ Délai dépassé"));
        // An unreadable deadline still marks the order as routed, but without a countdown.
        QCOMPARE(marqueRoutage(lues[3], maintenant), QStringLiteral("⏱️ À confirmer"));
        QVERIFY(marqueRoutage(lues[0], maintenant).isEmpty());
        QVERIFY(marqueRoutage(lues[5], maintenant).isEmpty()); // livrée : l'échéance ne compte plus
    }

    void actionsEtMessages()
    {
        LogiqueCommande l;
        // With no message from the server, a default text takes its place.
        l.lectureEchouee(std::nullopt);
        QCOMPARE(l.message(), QStringLiteral("Erreur de chargement."));
        l.commandeLue(commande(QStringLiteral("EN_PREPARATION"), 1, QStringLiteral("LIVRAISON_DOMICILE")));
        QCOMPARE(l.message(), QStringLiteral("Erreur de chargement.")); // une lecture n'efface pas le message
        // Starting an action clears the old message and marks the page as busy. Further starts
        // return false while it is busy.
        QVERIFY(l.commencerAction());
        QVERIFY(l.message().isEmpty());
        QVERIFY(!l.commencerAction()); // double clic : une seule requête
        l.choisirLivreur(QStringLiteral("l1"));
        // A courier is chosen, but the running action blocks the assignment. It becomes possible
        // after actionTerminee, without choosing again.
        QVERIFY(!l.peutConfierLivreur());
        l.actionEchouee(std::nullopt, QStringLiteral("Assignation impossible."));
        QCOMPARE(l.message(), QStringLiteral("Assignation impossible."));
        // A text from the server wins over the caller's fallback and is kept whole, line break
        // included.
        l.actionEchouee(QStringLiteral("Transition refusée.\nDeuxième ligne."), QStringLiteral("Action impossible."));
        QCOMPARE(l.message(), QStringLiteral("Transition refusée.\nDeuxième ligne."));
        l.actionTerminee();
        QVERIFY(l.peutConfierLivreur());
        // An empty id cancels the choice.
        l.choisirLivreur(QString());
        QVERIFY(!l.peutConfierLivreur());
        QCOMPARE(LogiqueCommande::nomLivreur(Livreur{QStringLiteral("l2"), {}}), QStringLiteral("Livreur"));
        QCOMPARE(LogiqueCommande::nomLivreur(Livreur{QStringLiteral("l2"), {QStringLiteral("Aminata Condé")}}),
                 QStringLiteral("Aminata Condé"));
    }

    void tempsRestant()
    {
        LogiqueCommande l;
        Commande c = commande(QStringLiteral("EN_ATTENTE_PAIEMENT"), 1);
        c.routageExpireAt = QStringLiteral("2025-12-18T12:00:00.000Z");
        l.commandeLue(c);
        const QDateTime echeance(QDate(2025, 12, 18), QTime(12, 0), Qt::UTC);
        // 3 h 05 min 09 s before the deadline: the seconds are dropped and the minutes padded to
        // two digits. Below one hour, as with the 65 s that follow, the seconds are shown and
        // padded instead.
        QCOMPARE(l.texteTempsRestant(echeance.addSecs(-(3 * 3600 + 5 * 60 + 9))),
                 QStringLiteral("⏱️ Redirection automatique dans 3 h 05 min."));
        QCOMPARE(l.texteTempsRestant(echeance.addSecs(-65)), QStringLiteral("⏱️ Redirection automatique dans 1 min 05 s."));
        QVERIFY(l.texteTempsRestant(echeance).contains(QStringLiteral("redirigée")));
        QVERIFY(!l.routageExpire(echeance.addSecs(-1)));
        // The limit is inclusive: the order is expired at the exact second of the deadline, and
        // not one second earlier. The text at that instant speaks of redirection, and 30 s later
        // of an exceeded delay.
        QVERIFY(l.routageExpire(echeance));
        QVERIFY(l.texteTempsRestant(echeance.addSecs(30)).contains(QStringLiteral("dépassé")));
        c.routageExpireAt = QStringLiteral("bientôt");
        l.commandeLue(c);
        QVERIFY(l.texteTempsRestant(echeance).isEmpty());
    }
};

// Creates a QCoreApplication rather than a graphical one, so the tests run without a display.
QTEST_GUILESS_MAIN(TestVocabulaireCommandes)
#include "test_vocabulaire_commandes.moc"
