// Logique du comptoir : panier limité par le stock, quantités saisies, code-barres,
// encaissement et création de client ; pliage des accents ; détecteur de douchette.
#include "ui/widgets/saisie_nombres.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/recherche_texte.h"
#include "ui/sales/detecteur_douchette.h"
#include "ui/sales/logique_point_de_vente.h"
#include "ui/sales/liste_produits.h"
#include "core/storage/base_locale.h"
#include "core/transport/erreurs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace cerulia;

namespace {

// Builds a product whose status follows from its stock: 3 gives ACTIF, while 0 and also -2 give
// RUPTURE. A test that needs another state, such as a withdrawn product, must overwrite statut
// after the call. The price defaults to 1000 when prix is empty.
Medicament produit(const QString &id, const QString &libelle, int stock, const QString &prix = {})
{
    Medicament m;
    m.id = id;
    m.libelle = libelle;
    m.stock = stock;
    m.seuilAlerte = 2;
    // The parsed price is dereferenced without a check, so a non-empty prix must be text that
    // Montant::depuisTexte can read, written with a point as in "333.33".
    m.prix = prix.isEmpty() ? Montant(1000) : *Montant::depuisTexte(prix);
    m.statut = stock > 0 ? QStringLiteral("ACTIF") : QStringLiteral("RUPTURE");
    return m;
}

Client client(const QString &id, const QString &nom)
{
    Client c;
    c.id = id;
    c.nom = nom;
    return c;
}

// QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as a whole
// string. Expected bodies must therefore list their keys alphabetically: clientId, clientNom,
// lignes, modePaiement, montantPaye.
QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Stands for an absent optional in the data tables, so that one QString column can hold both "no
// message" and a real message. An empty string could not do this, since it would be confused with
// a message that is present but empty.
const QString aucun = QStringLiteral("<aucun>");

// Turns an optional into something QCOMPARE can compare with a table column and print on failure.
QString ou(const std::optional<QString> &t)
{
    return t.value_or(aucun);
}

// Un comptoir chargé : Doliprane (stock 3), Amoxicilline (stock 10), un produit retiré.
LogiquePointDeVente comptoir()
{
    LogiquePointDeVente l;
    // The withdrawn product has stock 4, so when the search leaves it out, its status is the
    // reason and not a lack of stock.
    Medicament retire = produit("p3", "Vitamine C", 4);
    // Must come after produit(), which set ACTIF from the positive stock.
    retire.statut = QStringLiteral("RETIRE");
    retire.codeBarre = QStringLiteral("3400000000003");
    Medicament doli = produit("p1", "Doliprane", 3, "2500");
    doli.dci = QStringLiteral("Paracétamol");
    doli.codeBarre = QStringLiteral("3400000000001");
    Medicament amox = produit("p2", "Amoxicilline", 10, "12000");
    Medicament vide = produit("p4", "Sirop toux", 0);
    vide.codeBarre = QStringLiteral("3400000000004");
    // The order matters: tests take products by rank, at(0) being Doliprane at 2500 and at(1)
    // Amoxicilline at 12000. The search tests also expect the ids in this order. Adding a product
    // is harmless only at the end, and even then the empty search would list one more id.
    l.definirProduits({doli, amox, retire, vide});
    l.definirClients({client("c1", "Mariama Diallo"), client("c2", "Alpha Camara")});
    return l;
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, calling it once per row. The class has no data members: every test builds the objects it
// needs locally, so a row can run alone or in another order without changing its result.
class TestPointDeVente : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pliage commun aux recherches : chaque lettre accentuée, en minuscule et en capitale.
    void pliage_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("plie");
        const QList<std::pair<const char *, const char *>> lettres = {
            {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"à", "a"}, {"â", "a"}, {"î", "i"}, {"ï", "i"}, {"ô", "o"},
            {"ö", "o"}, {"ù", "u"}, {"û", "u"}, {"ü", "u"}, {"ç", "c"}, {"œ", "oe"}, {"æ", "ae"}};
        // Each of the 16 pairs makes two rows, one per case, and both expect the same lower-case
        // result. The letter sits between x and y to show that folding happens in place and leaves
        // the neighbours alone, even when one letter becomes two: "XŒY" gives "xoey".
        for (const auto &[lettre, base] : lettres) {
            const QString l = QString::fromUtf8(lettre);
            QTest::newRow(qPrintable(l)) << QStringLiteral("x") + l + QStringLiteral("y") << QStringLiteral("x%1y").arg(base);
            QTest::newRow(qPrintable(l.toUpper())) << QStringLiteral("X") + l.toUpper() + QStringLiteral("Y")
                                                  << QStringLiteral("x%1y").arg(base);
        }
        QTest::newRow("mot") << "Paracétamol" << "paracetamol";
        QTest::newRow("ascii") << "IBUPROFENE 400" << "ibuprofene 400";
        QTest::newRow("vide") << "" << "";
        // Digits, the plus sign, spaces and the middle dot must come through unchanged, because
        // folding is not meant to strip punctuation.
        QTest::newRow("ni lettre ni accent") << "+224 622 · 11" << "+224 622 · 11";
    }

    void pliage()
    {
        QFETCH(QString, texte);
        QFETCH(QString, plie);
        QCOMPARE(plierTexte(texte), plie);
    }

    // La douchette : des touches (caractère, Entrée, autre) à leur heure ; ce qui atteint le
    // champ et les codes lus. « ~ » tient lieu d'Entrée, « ^ » d'un raccourci (Ctrl+V).
    void douchette_data()
    {
        // One character of touches is one key press. The champ column holds what the field ends up
        // with, including "~" when Enter was passed on to it, and codes holds what was recognised
        // as a scan.
        QTest::addColumn<QString>("touches");
        QTest::addColumn<int>("ecartMs"); // entre deux touches
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("lecture EAN-13") << "3400930000014~" << 4 << "" << QStringList{"3400930000014"};
        // This row and the next two set the pace: 13 digits 40 ms apart still make a code, while a
        // nine-character word typed at 70 ms goes to the field together with its Enter.
        QTest::newRow("douchette lente") << "3400930000014~" << 40 << "" << QStringList{"3400930000014"};
        QTest::newRow("dactylo rapide") << "clavulan4~" << 70 << "clavulan4~" << QStringList{};
        QTest::newRow("dactylo très lente") << "doli~" << 400 << "doli~" << QStringList{};
        // Speed alone is not enough. Three quick characters followed by Enter are given back as
        // typing, whereas eight are accepted as a code in the last row.
        QTest::newRow("rafale trop courte") << "123~" << 4 << "123~" << QStringList{};
        // Without the closing Enter nothing counts as a code, and the digits must still reach the
        // field in full.
        QTest::newRow("rafale sans Entrée") << "3400930000014" << 4 << "3400930000014" << QStringList{};
        // The shortcut goes straight to the field and does not spoil the burst that follows it.
        QTest::newRow("raccourci puis lecture") << "^3400930000014~" << 4 << "^" << QStringList{"3400930000014"};
        QTest::newRow("Entrée seule") << "~" << 4 << "~" << QStringList{};
        // The detector must start afresh after a code: the second reading contains no digit of the
        // first, and neither leaves anything in the field.
        QTest::newRow("deux lectures") << "12345678~87654321~" << 4 << "" << QStringList{"12345678", "87654321"};
    }

    // Replays the row against the detector and rebuilds the field as a user would see it. The text
    // in recu grows from two sources, the keys the detector had held back and now returns, and the
    // current key when it is passed through.
    void douchette()
    {
        QFETCH(QString, touches);
        QFETCH(int, ecartMs);
        QFETCH(QString, champ);
        QFETCH(QStringList, codes);
        DetecteurDouchette d;
        QString recu;
        QStringList lus;
        auto rendre = [&](const QList<DetecteurDouchette::Touche> &ts) {
            for (const auto &t : ts)
                recu += t.texte;
        };
        // Time is simulated, so the test does not depend on the speed of the machine. With a gap
        // of 4 ms the keys arrive at 1000, 1004, 1008 and so on.
        qint64 ms = 1000;
        for (const QChar c : touches) {
            const bool entree = c == QLatin1Char('~');
            const bool raccourci = c == QLatin1Char('^');
            DetecteurDouchette::Touche t;
            t.genre = DetecteurDouchette::genre(QString(c), entree, raccourci);
            t.texte = QString(c);
            t.ms = ms;
            ms += ecartMs;
            const DetecteurDouchette::Decision dec = d.recevoir(t);
            // Held keys are older than the current one, so they are written first. Swapping this
            // with the test on Passer would put the characters in the wrong order, for example the
            // Enter of "123~" before its digits.
            rendre(dec.aRendre);
            // With any other action than Passer or Code nothing is added here: the key has to come
            // back later through aRendre or expirer(), or end up inside a code.
            if (dec.action == DetecteurDouchette::Action::Passer)
                recu += t.texte;
            else if (dec.action == DetecteurDouchette::Action::Code)
                lus << dec.code;
        }
        // Plays the part of the timeout after the last key. In "rafale sans Entrée" the digits are
        // held back while Enter could still follow, so without this call they would be missing
        // from recu.
        rendre(d.expirer());
        QCOMPARE(recu, champ);
        QCOMPARE(lus, codes);
    }

    // Un collage arrive d'un bloc (un texte de plusieurs caractères) : jamais pris pour une rafale.
    void collageJamaisLu()
    {
        DetecteurDouchette d;
        // Thirteen digits in one key event are classed as Autre, although the same digits sent one
        // by one would make a valid code. The classification looks at the text of a single event,
        // not only at its characters.
        DetecteurDouchette::Touche t{DetecteurDouchette::genre(QStringLiteral("3400930000014"), false, false),
                                     QStringLiteral("3400930000014"), 0, 1};
        QCOMPARE(t.genre, DetecteurDouchette::Genre::Autre);
        QCOMPARE(d.recevoir(t).action, DetecteurDouchette::Action::Passer);
        // Enter comes 2 ms after the paste, well within the pace of a scanner. It must still pass,
        // which shows that the pasted text was not stored as the start of a burst.
        t = {DetecteurDouchette::Genre::Entree, QStringLiteral("\r"), 2, 2};
        QCOMPARE(d.recevoir(t).action, DetecteurDouchette::Action::Passer);
    }

    // Aperçus : monnaie à rendre en espèces, reste à payer à crédit.
    void apercus()
    {
        LogiquePointDeVente l = comptoir();
        // With an empty basket and nothing received there is nothing to announce, so the preview
        // is an empty text and not "0 GNF".
        QCOMPARE(l.apercuMonnaie().texte, QString());
        l.ajouter(l.produits().at(1)); // 12 000
        l.definirMontantRecu(QStringLiteral("20 000"));
        // 20 000 - 12 000 = 8 000. Amounts are shown with U+202F, the narrow no-break space, as
        // thousands separator, so an ordinary space in the expected text would fail. The input
        // above does use an ordinary space, which the reader accepts.
        QCOMPARE(l.apercuMonnaie().texte, QStringLiteral("Monnaie à rendre : 8\u202F000 GNF"));
        QVERIFY(!l.apercuMonnaie().alerte);
        l.definirMontantRecu(QStringLiteral("10000"));
        // 10 000 is 2 000 short of 12 000. The preview changes its wording and raises alerte, it
        // does not show a negative change.
        QCOMPARE(l.apercuMonnaie().texte, QStringLiteral("Il manque 2\u202F000 GNF") + QLatin1Char('.'));
        QVERIFY(l.apercuMonnaie().alerte);
        l.definirMode(QStringLiteral("CREDIT"));
        // No deposit has been entered yet, so the whole total remains due. An empty deposit counts
        // as zero here, not as an error.
        QCOMPARE(l.apercuReste().texte, QStringLiteral("Reste à payer : 12\u202F000 GNF"));
        l.definirAcompte(QStringLiteral("5000"));
        QCOMPARE(l.apercuReste().texte, QStringLiteral("Reste à payer : 7\u202F000 GNF"));
        l.definirAcompte(QStringLiteral("15000"));
        // 15 000 exceeds the total of 12 000, so the preview warns before the sale is even
        // attempted.
        QVERIFY(l.apercuReste().alerte);
    }

    // Prix décimaux : le total est exact, un acompte égal au total passe, un négatif non.
    void acompteSurTotalDecimal_data()
    {
        // Prices are written with a point and deposits with a comma, as typed at the counter. An
        // empty reste column means that the deposit is refused, and erreur then gives the text
        // expected in both the preview and the sale.
        QTest::addColumn<QString>("prix");
        QTest::addColumn<int>("quantite");
        QTest::addColumn<QString>("acompte");
        QTest::addColumn<QString>("reste"); // vide : refusé avec erreur
        QTest::addColumn<QString>("erreur");
        // This row fails if the total is computed in binary floating point: 0.7 × 3 gives
        // 2.0999999999999996 there, and a deposit of 2,1 would then appear to exceed the total.
        // The sum must be exactly 2,1, leaving 0 GNF.
        QTest::newRow("0,7 × 3, acompte 2,1") << "0.7" << 3 << "2,1" << QStringLiteral("0 GNF") << QString();
        QTest::newRow("333,33 × 3, tout payé") << "333.33" << 3 << "999,99" << QStringLiteral("0 GNF") << QString();
        QTest::newRow("333,33 × 3, acompte 0") << "333.33" << 3 << "0" << QStringLiteral("999,99 GNF")
                                               << QString();
        // 2,11 exceeds 2,1 by one hundredth and is refused, so the comparison allows no tolerance.
        // The message quotes the total, not the deposit.
        QTest::newRow("un centime de trop") << "0.7" << 3 << "2,11" << QString()
                                            << QStringLiteral("L’acompte ne peut pas dépasser le total de la vente (%1).")
                                                   .arg(QStringLiteral("2,1 GNF"));
        QTest::newRow("négatif") << "1000" << 1 << "-100" << QString() << QStringLiteral("L’acompte ne peut pas être négatif.");
    }
    void acompteSurTotalDecimal()
    {
        QFETCH(QString, prix);
        QFETCH(int, quantite);
        QFETCH(QString, acompte);
        QFETCH(QString, reste);
        QFETCH(QString, erreur);
        LogiquePointDeVente l;
        l.definirProduits({produit("p1", "Pastille", 100, prix)});
        l.definirClients({client("c1", "Awa")});
        // Each call adds one unit. The product has a stock of 100, so the quantity never meets the
        // stock limit and only the deposit can cause a refusal.
        for (int i = 0; i < quantite; ++i)
            l.ajouter(l.produits().at(0));
        l.definirMode(QStringLiteral("CREDIT"));
        // A credit sale without a client is refused for that reason, so a client is chosen to let
        // the deposit rules be the ones under test.
        l.choisirClient(QStringLiteral("c1"));
        l.definirAcompte(acompte);
        // The preview and commencerVente must agree: a refused deposit shows in the preview the
        // very text that the sale later puts in erreur(). If the two checks drifted apart, the
        // cashier would see a valid remainder and then a refusal.
        QCOMPARE(l.apercuReste().texte, reste.isEmpty() ? erreur : QStringLiteral("Reste à payer : ") + reste);
        QCOMPARE(l.apercuReste().alerte, reste.isEmpty());
        const std::optional<DonneesVente> d = l.commencerVente();
        QCOMPARE(d.has_value(), !reste.isEmpty());
        QCOMPARE(l.erreur().value_or(QString()), erreur);
        // The deposit is compared as an amount after being read back from the JSON, so "999,99"
        // typed and 999.99 sent count as equal whatever their spelling.
        if (d)
            QCOMPARE(Montant::lire(d->versJson().value(u"montantPaye")), *lireMontant(acompte));
    }

    // Les messages d'avant ne restent pas : client choisi, panier suivant, file vidée.
    void messagesPerimes()
    {
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(1));
        l.definirMode(QStringLiteral("CREDIT"));
        // The refused sale leaves the counter free: the same basket is sent a few lines below once
        // the client is chosen.
        QVERIFY(!l.commencerVente());
        QCOMPARE(ou(l.erreur()), QStringLiteral("Une vente à crédit doit être associée à un client enregistré."));
        l.choisirClient(QStringLiteral("c1"));
        QVERIFY(!l.erreur());

        QVERIFY(l.commencerVente());
        Vente r;
        // The HL- prefix of the invoice number is what marks the sale as recorded offline and
        // selects the longer announcement.
        r.numeroFacture = QStringLiteral("HL-20251218-080509");
        l.venteEnregistree(r);
        QVERIFY(l.info()->startsWith(QStringLiteral("Vente enregistrée hors ligne")));
        // Once the queue is empty, the promise of a later synchronisation is out of date, so it is
        // removed. Further down, the announcement of an online sale survives the same call.
        l.fileVidee();
        QVERIFY(!l.info());

        r.numeroFacture = QStringLiteral("FA-1");
        l.ajouter(l.produits().at(1));
        // The client has to be chosen again because a recorded sale clears the choice.
        l.choisirClient(QStringLiteral("c1"));
        QVERIFY(l.commencerVente());
        l.venteEnregistree(r);
        QCOMPARE(ou(l.info()), QStringLiteral("Vente enregistrée — FA-1."));
        l.fileVidee(); // une vente en ligne garde son annonce
        QVERIFY(l.info());
        // Starting the next basket is what removes the announcement of an online sale.
        l.ajouter(l.produits().at(1));
        QVERIFY(!l.info());
    }

    // Retour au comptoir : le panier reste, les messages partent ; une vente laissée en
    // route au départ emporte son panier.
    void reprendreVisite()
    {
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(1));
        l.definirMode(QStringLiteral("CARTE"));
        l.definirErreur(QStringLiteral("x"));
        l.reprendreVisite();
        QCOMPARE(l.lignes().size(), 1);
        QCOMPARE(l.mode(), QStringLiteral("CARTE"));
        // The error set above is dropped on return, whereas the basket and the payment mode are
        // kept.
        QVERIFY(!l.erreur());
        // La page fermée lâche le catalogue, jamais le panier ; la relecture rend la liste.
        const QList<Medicament> catalogue = l.produits();
        // The search is set before the catalogue is dropped, to check that it still applies when
        // the products come back: the list must contain the matching product without the search
        // being typed again.
        l.definirRecherche(catalogue.at(1).libelle);
        l.oublierProduits();
        QVERIFY(l.produits().isEmpty());
        QVERIFY(l.produitsListes().isEmpty());
        QCOMPARE(l.lignes().size(), 1);
        // The basket line holds its own copy of the product, so its label, price and stock outlive
        // the catalogue. A reference or a rank into the product list would not survive
        // oublierProduits().
        QCOMPARE(l.lignes().first().med, catalogue.at(1));
        l.definirProduits(catalogue);
        QVERIFY(l.produitsListes().contains(catalogue.at(1)));
        // Leaves the sale in progress on purpose, with neither venteEnregistree nor venteEchouee
        // called. Coming back must then empty the basket and release occupe(), otherwise the
        // counter would stay blocked.
        QVERIFY(l.commencerVente());
        l.reprendreVisite();
        QVERIFY(l.lignes().isEmpty());
        QVERIFY(!l.occupe());
    }

    void ajout_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("clics");
        QTest::addColumn<QString>("qte"); // <aucun> : pas de ligne
        QTest::addColumn<QString>("erreur");
        QTest::newRow("trois clics, stock 3") << 3 << 3 << "3" << aucun;
        // The fourth click changes nothing in the line: the quantity stays at 3, the stock, and
        // only the message tells that the click was refused.
        QTest::newRow("quatrième clic") << 3 << 4 << "3" << "Stock insuffisant pour « Doliprane » : 3 disponible(s).";
        QTest::newRow("rupture") << 0 << 1 << aucun << "« Doliprane » est en rupture de stock.";
        // A negative stock is treated like an empty one. No line is created, and the message
        // speaks of a shortage and does not quote "-2 disponible(s)".
        QTest::newRow("stock négatif") << -2 << 2 << aucun << "« Doliprane » est en rupture de stock.";
    }

    void ajout()
    {
        QFETCH(int, stock);
        QFETCH(int, clics);
        QFETCH(QString, qte);
        QFETCH(QString, erreur);
        LogiquePointDeVente l;
        const Medicament m = produit("p1", "Doliprane", stock);
        // The product is passed directly and no catalogue is loaded: ajouter() relies on the stock
        // carried by its argument.
        for (int i = 0; i < clics; ++i)
            l.ajouter(m);
        const LignePanier *ligne = l.ligne("p1");
        QCOMPARE(ligne ? QString::number(ligne->qte) : aucun, qte);
        // The text shown in the quantity field must follow the number after each click, including
        // the refused one.
        if (ligne)
            QCOMPARE(ligne->saisie, qte);
        QCOMPARE(ou(l.erreur()), erreur);
    }

    // La ligne garde le produit du dernier ajout : son stock est le plus récent connu.
    void ajoutAvecStockPlusRecent()
    {
        LogiquePointDeVente l;
        l.ajouter(produit("p1", "Doliprane", 5));
        l.ajouter(produit("p1", "Doliprane", 5));
        // The line already holds 2 units when the product arrives with a stock of 1. The quantity
        // is brought down to 1, not raised to 3 or left at 2, and the error reports the new stock.
        l.ajouter(produit("p1", "Doliprane", 1));
        QCOMPARE(l.ligne("p1")->qte, 1);
        QCOMPARE(l.ligne("p1")->med.stock, 1);
        QCOMPARE(ou(l.erreur()), QStringLiteral("Stock insuffisant pour « Doliprane » : 1 disponible(s)."));
        // Un ajout réussi efface l'erreur.
        l.ajouter(produit("p2", "Amoxicilline", 4));
        QVERIFY(!l.erreur());
    }

    void quantiteSaisie_data()
    {
        // Two moments are checked: qte is the number used while the text is still being typed, and
        // apresSortie is the text once the field is left. The stock is 3 in every row.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("qte");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("apresSortie");
        const QString trop5 = QStringLiteral("⚠️ Quantité demandée (5) supérieure au stock disponible (3) pour « Doliprane ».");
        // A quantity above the stock is kept as typed and is not cut to 3. The line is flagged,
        // and the cashier decides what to correct.
        QTest::newRow("5 pour un stock de 3") << "5" << 5 << trop5 << "5";
        QTest::newRow("2") << "2" << 2 << aucun << "2";
        QTest::newRow("3, le stock") << "3" << 3 << aucun << "3";
        // An empty field counts as 1, so clearing it before typing another number neither removes
        // the line nor brings the total to zero.
        QTest::newRow("vide") << "" << 1 << aucun << "1";
        QTest::newRow("zéros de tête") << "002" << 2 << aucun << "2";
        QTest::newRow("zéros de tête au-delà du stock")
            << "007" << 7 << "⚠️ Quantité demandée (7) supérieure au stock disponible (3) pour « Doliprane »." << "7";
        QTest::newRow("zéro") << "0" << 1 << aucun << "1";
        QTest::newRow("négatif") << "-2" << 1 << aucun << "1";
        QTest::newRow("lettres") << "abc" << 1 << aucun << "1";
        // A decimal is rejected as a whole and falls back to 1; it is not truncated to 2.
        QTest::newRow("décimal") << "2.5" << 1 << aucun << "1";
        QTest::newRow("infini") << "inf" << 1 << aucun << "1";
    }

    void quantiteSaisie()
    {
        QFETCH(QString, texte);
        QFETCH(int, qte);
        QFETCH(QString, erreur);
        QFETCH(QString, apresSortie);
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(0)); // Doliprane, stock 3 : une ligne de 1
        l.saisirQuantite("p1", texte);
        // The text is stored exactly as typed, so "002" or an empty field is not rewritten under
        // the cursor. It becomes "2" or "1" only in quitterQuantite().
        QCOMPARE(l.ligne("p1")->saisie, texte);
        QCOMPARE(l.ligne("p1")->qte, qte);
        QCOMPARE(ou(l.erreur()), erreur);
        // The bound is the stock itself: 3 is allowed, 4 and above are flagged. The same condition
        // decides whether payment is possible, so a flagged line and an enabled payment cannot
        // coexist here.
        QCOMPARE(l.horsStock(*l.ligne("p1")), qte > 3);
        QCOMPARE(l.peutEncaisser(), qte <= 3);
        l.quitterQuantite("p1");
        QCOMPARE(l.ligne("p1")->saisie, apresSortie);
        // Leaving the field tidies the text only; the quantity must not move.
        QCOMPARE(l.ligne("p1")->qte, qte);
    }

    // Taper 5 marque la ligne et bloque l'encaissement ; taper 2 lève les deux.
    void quantiteCorrigee()
    {
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(0));
        l.saisirQuantite("p1", "5");
        QCOMPARE(l.lignesHorsStock().size(), 1);
        // The attempt replaces the typing warning with a message that names the product.
        // Correcting the quantity below must clear this one as well, not just the warning it came
        // from.
        QVERIFY(!l.commencerVente());
        QCOMPARE(ou(l.erreur()), QStringLiteral("Impossible d'encaisser : quantité supérieure au stock pour Doliprane."));
        l.saisirQuantite("p1", "2");
        QVERIFY(!l.erreur());
        QVERIFY(l.lignesHorsStock().isEmpty());
        QVERIFY(l.peutEncaisser());
        // 2 × 2 500 = 5 000: the total follows the corrected quantity.
        QCOMPARE(l.total(), Montant(5000));
    }

    void ordreDesLignesEtRetrait()
    {
        LogiquePointDeVente l = comptoir();
        // Copies are taken so that the same products can be added again after their line is
        // removed.
        const Medicament doli = l.produits().at(0), amox = l.produits().at(1);
        l.ajouter(doli);
        l.ajouter(amox);
        l.ajouter(amox);
        QCOMPARE(l.total(), Montant(2500 + 2 * 12000));
        l.ajouter(doli);
        l.ajouter(doli);
        // Doliprane was added once above, so this is its fourth unit for a stock of 3.
        l.ajouter(doli); // erreur de stock
        QVERIFY(l.erreur());
        l.retirer("p1");
        // The stock error concerned the line just removed, so it goes with it.
        QVERIFY(!l.erreur());
        // Lines keep the order in which they were created. Doliprane comes back after Amoxicilline
        // with a quantity of 1: nothing is remembered of the 3 units it had before.
        l.ajouter(doli); // recréée : elle passe en dernier
        QCOMPARE(l.lignes().size(), 2);
        QCOMPARE(l.lignes().at(0).med.id, QStringLiteral("p2"));
        QCOMPARE(l.lignes().at(1).med.id, QStringLiteral("p1"));
        QCOMPARE(l.lignes().at(1).qte, 1);
    }

    void recherche_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("ids");
        // p4 is listed although it is out of stock; only the status RETIRE hides a product.
        QTest::newRow("vide : tout sauf les retirés") << "" << QStringList{"p1", "p2", "p4"};
        QTest::newRow("libellé, casse ignorée") << "DOLI" << QStringList{"p1"};
        QTest::newRow("DCI") << "paracé" << QStringList{"p1"};
        // The leading space is part of the search. No label or DCI contains " doli", so the result
        // is empty, unlike barcodes, which are trimmed first.
        QTest::newRow("non rognée") << " doli" << QStringList{};
        QTest::newRow("produit retiré jamais listé") << "vitamine" << QStringList{};
        QTest::newRow("plusieurs") << "i" << QStringList{"p1", "p2", "p4"};
        QTest::newRow("DCI sans accent") << "paracetamol" << QStringList{"p1"};
        QTest::newRow("DCI en capitales sans accent") << "PARACETAMOL" << QStringList{"p1"};
        // Folding applies to the typed text as well as to the product, so a needless accent does
        // not prevent the match.
        QTest::newRow("accent tapé de trop") << "dolîprane" << QStringList{"p1"};
    }

    void recherche()
    {
        QFETCH(QString, texte);
        QFETCH(QStringList, ids);
        LogiquePointDeVente l = comptoir();
        l.definirRecherche(texte);
        QStringList trouves;
        for (const Medicament &m : l.produitsListes())
            trouves << m.id;
        QCOMPARE(trouves, ids);
    }

    // La recherche qui prolonge, raccourcit ou change celle d'avant donne les mêmes
    // produits qu'une recherche faite à neuf ; la liste qui la suit ne se remet à zéro que
    // pour un autre catalogue, et ne signale que ce qui change (modèle vérifié par Qt).
    void rechercheIncrementale()
    {
        QList<Medicament> catalogue;
        const QStringList noms = {"Paracétamol", "Paracétamol codéiné", "Amoxicilline", "Ibuprofène", "Para-pharmacie"};
        for (int i = 0; i < 60; ++i) {
            Medicament m = produit(QStringLiteral("p%1").arg(i), noms[i % noms.size()] + QStringLiteral(" %1").arg(i), 5);
            // The label and the DCI follow different cycles, 5 and 4, so they often disagree. For
            // example p2 is "Amoxicilline 2" with the DCI "Paracétamol" and must be found by
            // "para" as well as by "amox".
            m.dci = i % 4 ? QStringLiteral("Paracétamol") : QStringLiteral("Amoxicilline");
            // Withdraws ranks 0, 11, 22, 33, 44 and 55, which leaves 54 products to list. From p0
            // on, the rank in the list differs from the rank in the catalogue, so mixing up the
            // two would show.
            if (i % 11 == 0)
                m.statut = QStringLiteral("RETIRE");
            catalogue.append(m);
        }
        LogiquePointDeVente l;
        l.definirProduits(catalogue);
        ModeleProduits modele(l);
        // The tester listens to the model and checks each insertion, removal and reset it signals;
        // the QtTest mode turns an inconsistency into a test failure. It is declared after the
        // model so that it is destroyed first.
        QAbstractItemModelTester verif(&modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first filling takes place before the spy exists, so that whatever it signals is not
        // counted among the resets.
        modele.actualiser();
        QSignalSpy remises(&modele, &QAbstractItemModel::modelReset);
        // The reference result: a new object has no previous search to build on, so it has to
        // filter the whole catalogue. Any shortcut taken by the object under test must give the
        // same products in the same order.
        auto aNeuf = [&](const QString &texte) {
            LogiquePointDeVente neuve;
            neuve.definirProduits(catalogue);
            neuve.definirRecherche(texte);
            return neuve.produitsListes();
        };
        // The order of the searches is the test. It lengthens ("p" to "paracét"), shortens
        // ("paracé" to "para"), jumps to unrelated text ("amo" to "cod"), passes through "x" and
        // the empty search, and changes case. Sorting or removing entries would lose some of these
        // transitions.
        const QStringList saisies = {"p", "pa", "par", "para", "parac", "paracé", "paracét", "paracé", "para", "",
                                     "amox", "amo", "cod", "codé", "x", "", "PARA", "para 1", "para 12", "para 1", ""};
        for (const QString &texte : saisies) {
            l.definirRecherche(texte);
            QCOMPARE(l.produitsListes(), aNeuf(texte));
            modele.actualiser();
            QCOMPARE(modele.rowCount(), l.indicesListes().size());
            // Comparing the ids row by row catches a model that has the right number of rows but
            // shows products from the previous search.
            for (int r = 0; r < modele.rowCount(); ++r)
                QCOMPARE(modele.index(r).data(ModeleProduits::RoleId).toString(), l.produitsListes().at(r).id);
        }
        // None of the 21 searches may reset the model. A reset would make an attached view lose
        // its selection and scroll position at each key.
        QCOMPARE(remises.count(), 0);
        // Un autre catalogue (stocks relus après une vente) : les rangs sont relus à neuf.
        catalogue[1].stock = 0;
        // The ids and their order are unchanged and only one stock differs, yet the model must
        // reload: otherwise it would go on showing the old stock of p1.
        l.definirProduits(catalogue);
        modele.actualiser();
        QCOMPARE(remises.count(), 1);
        QCOMPARE(modele.index(0).data(ModeleProduits::RoleId).toString(), QStringLiteral("p1")); // p0 est retiré
        // Only the stock was set to 0 and the status is still ACTIF, so the shortage mark follows
        // the stock.
        QCOMPARE(modele.index(0).data(ModeleProduits::RoleMarques).toString(), QStringLiteral("⛔ Rupture"));
    }

    void codeBarre_data()
    {
        // The local column tells whether the code is found among the loaded products. When it is
        // false, the three remaining columns stay at <aucun>, because a failed search by itself
        // shows no message.
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("qte");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("info");
        QTest::newRow("code chargé, espaces autour") << "  3400000000001 " << true << "1" << aucun << "✔ Doliprane ajouté";
        // A withdrawn product is hidden from the search but can still be sold by scanning it, as
        // long as it has stock.
        QTest::newRow("produit retiré en stock") << "3400000000003" << true << "1" << aucun << "✔ Vitamine C ajouté";
        QTest::newRow("en rupture : pas de confirmation")
            << "3400000000004" << true << aucun << "« Sirop toux » est en rupture de stock." << aucun;
        QTest::newRow("inconnu localement") << "999" << false << aucun << aucun << aucun;
        // This is the start of several known codes, one digit short. The comparison must be exact,
        // since a prefix match would add the wrong product.
        QTest::newRow("code presque égal") << "340000000000" << false << aucun << aucun << aucun;
    }

    void codeBarre()
    {
        QFETCH(QString, saisie);
        QFETCH(bool, local);
        QFETCH(QString, qte);
        QFETCH(QString, erreur);
        QFETCH(QString, info);
        LogiquePointDeVente l = comptoir();
        // The code is cleaned before the search, which is how "  3400000000001 " finds Doliprane.
        const QString code = LogiquePointDeVente::nettoyerCode(saisie);
        const std::optional<Medicament> m = l.produitParCode(code);
        QCOMPARE(m.has_value(), local);
        if (m)
            l.ajouterParCodeBarre(*m);
        const LignePanier *ligne = m ? l.ligne(m->id) : nullptr;
        QCOMPARE(ligne ? QString::number(ligne->qte) : aucun, qte);
        QCOMPARE(ou(l.erreur()), erreur);
        QCOMPARE(ou(l.info()), info);
    }

    // Le produit déjà au panier, relu en rupture puis scanné : refusé, sans confirmation.
    void codeBarreRuptureApresAjout()
    {
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(0));
        // A modified copy, as if the product had just been read again. The catalogue keeps its
        // stock of 3, so the refusal has to come from the product passed in.
        Medicament epuise = l.produits().at(0);
        epuise.stock = 0;
        l.ajouterParCodeBarre(epuise);
        // With a stock of 0 the add is refused and the line is left as it was. This differs from a
        // smaller but positive stock, which lowers the quantity to that stock.
        QCOMPARE(l.ligne("p1")->qte, 1);
        QCOMPARE(ou(l.erreur()), QStringLiteral("« Doliprane » est en rupture de stock."));
        QCOMPARE(ou(l.info()), aucun);
    }

    void codeBarreInconnu()
    {
        LogiquePointDeVente l = comptoir();
        // A code made only of spaces becomes empty, which lets a caller tell that there is nothing
        // to look up.
        QVERIFY(LogiquePointDeVente::nettoyerCode("   ").isEmpty());
        l.codeBarreInconnu("123 ABC");
        QCOMPARE(ou(l.erreur()),
                 QStringLiteral("Code-barres inconnu : 123 ABC. Associez-le au produit dans le Catalogue."));
    }

    // Le corps de la vente selon le mode, le client et l'acompte.
    void corpsDeVente_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("acompte");
        QTest::addColumn<QString>("corps"); // <aucun> : refusée
        QTest::addColumn<QString>("erreur");
        // Each row uses the same basket, 2 × 2 500 + 12 000 = 17 000. Lines carry only the product
        // id and the quantity: a price added to the body would break every accepted row.
        const QString lignes = R"("lignes":[{"medicamentId":"p1","quantite":2},{"medicamentId":"p2","quantite":1}])";
        QTest::newRow("espèces sans client") << "ESPECES" << "" << "" << "{" + lignes + R"(,"modePaiement":"ESPECES"})"
                                             << aucun;
        // The deposit typed earlier stays out of the body because montantPaye belongs to credit
        // sales only.
        QTest::newRow("espèces avec client, acompte ignoré")
            << "ESPECES" << "c1" << "5000"
            << "{" R"("clientId":"c1","clientNom":"Mariama Diallo",)" + lignes + R"(,"modePaiement":"ESPECES"})" << aucun;
        QTest::newRow("mobile money") << "MOBILE_MONEY" << "" << "" << "{" + lignes + R"(,"modePaiement":"MOBILE_MONEY"})"
                                      << aucun;
        // The deposit is valid here, so the missing client is the only reason for the refusal.
        QTest::newRow("crédit sans client") << "CREDIT" << "" << "1000" << aucun
                                            << "Une vente à crédit doit être associée à un client enregistré.";
        QTest::newRow("crédit, acompte vide : 0")
            << "CREDIT" << "c2" << ""
            << "{" R"("clientId":"c2","clientNom":"Alpha Camara",)" + lignes + R"(,"modePaiement":"CREDIT","montantPaye":0})"
            << aucun;
        // The typed deposit uses the narrow no-break space and a decimal comma, yet goes out as
        // the plain JSON number 10000.5.
        QTest::newRow("crédit, acompte groupé")
            << "CREDIT" << "c2" << QString::fromUtf8("10\u202F000,5")
            << "{" R"("clientId":"c2","clientNom":"Alpha Camara",)" + lignes
                   + R"(,"modePaiement":"CREDIT","montantPaye":10000.5})"
            << aucun;
        // Un acompte négatif ferait un reste au-delà du total et baisserait la caisse hors ligne.
        QTest::newRow("crédit, acompte négatif refusé")
            << "CREDIT" << "c2" << "-100" << aucun << QStringLiteral("L’acompte ne peut pas être négatif.");
        QTest::newRow("crédit, acompte nul")
            << "CREDIT" << "c2" << "0"
            << "{" R"("clientId":"c2","clientNom":"Alpha Camara",)" + lignes + R"(,"modePaiement":"CREDIT","montantPaye":0})"
            << aucun;
        QTest::newRow("crédit, acompte illisible") << "CREDIT" << "c2" << "dix mille" << aucun
                                                   << "Acompte illisible : saisissez un montant en chiffres.";
        // Total 17 000 GNF : le total lui-même passe, un franc de plus non.
        QTest::newRow("crédit, acompte égal au total")
            << "CREDIT" << "c2" << "17000"
            << "{" R"("clientId":"c2","clientNom":"Alpha Camara",)" + lignes + R"(,"modePaiement":"CREDIT","montantPaye":17000})"
            << aucun;
        QTest::newRow("crédit, acompte au-delà du total")
            << "CREDIT" << "c2" << "17001" << aucun
            << QStringLiteral("L’acompte ne peut pas dépasser le total de la vente (%1).").arg(QStringLiteral("17\u202F000 GNF"));
    }

    void corpsDeVente()
    {
        QFETCH(QString, mode);
        QFETCH(QString, client);
        QFETCH(QString, acompte);
        QFETCH(QString, corps);
        QFETCH(QString, erreur);
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(0));
        l.ajouter(l.produits().at(0));
        l.ajouter(l.produits().at(1));
        l.definirMode(mode);
        // An empty column means no client at all, which differs from a client whose id is empty.
        l.choisirClient(client.isEmpty() ? std::nullopt : std::optional(client));
        l.definirAcompte(acompte);
        // An old error is placed first to show that each attempt rewrites it: an accepted sale
        // must clear it, and a refused one must replace it with its own reason.
        l.definirErreur(QStringLiteral("ancienne erreur"));
        const std::optional<DonneesVente> d = l.commencerVente();
        QCOMPARE(d ? json(d->versJson()) : aucun, corps);
        QCOMPARE(ou(l.erreur()), erreur);
        // The counter becomes busy only if a body was produced. After a refusal it stays free, so
        // the cashier can correct the entry and try again.
        QCOMPARE(l.occupe(), d.has_value());
        QCOMPARE(l.lignes().size(), 2); // rien n'est perdu
    }

    void venteOccupeeOuPanierVide()
    {
        LogiquePointDeVente l = comptoir();
        // With an empty basket the attempt is refused silently: there is no error to read, since
        // nothing was entered.
        QVERIFY(!l.commencerVente());
        QVERIFY(!l.erreur());
        l.ajouter(l.produits().at(1));
        QVERIFY(l.commencerVente());
        QVERIFY(!l.peutEncaisser());
        // The second call returns nothing while the first sale awaits its answer, so a double
        // click cannot send the same basket twice.
        QVERIFY(!l.commencerVente()); // un clic, une requête
        QVERIFY(!l.peutEnregistrerClient());
    }

    void venteEnregistree_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("info");
        QTest::newRow("numéro du serveur") << "FACT-000124" << "Vente enregistrée — FACT-000124.";
        QTest::newRow("sans numéro") << aucun << "Vente enregistrée.";
        QTest::newRow("hors ligne")
            << "HL-20251218-080509"
            << "Vente enregistrée hors ligne (HL-20251218-080509) — elle sera synchronisée au retour de la connexion.";
    }

    void venteEnregistree()
    {
        QFETCH(QString, numero);
        QFETCH(QString, info);
        LogiquePointDeVente l = comptoir();
        l.definirRecherche("amox");
        l.ajouter(l.produits().at(1));
        l.definirMode("CREDIT");
        l.choisirClient(QStringLiteral("c1"));
        l.definirAcompte("2000");
        QVERIFY(l.commencerVente());
        Vente reponse;
        reponse.id = QStringLiteral("v1");
        // Without this assignment numeroFacture stays absent, and the announcement must then do
        // without a number.
        if (numero != aucun)
            reponse.numeroFacture = numero;
        // Closes the sale opened by commencerVente(): the basket, client and deposit are cleared
        // and the counter is released. The search text remains, so the product list on screen does
        // not change.
        l.venteEnregistree(reponse);
        QCOMPARE(ou(l.info()), info);
        QVERIFY(!l.erreur());
        QVERIFY(!l.occupe());
        QVERIFY(l.lignes().isEmpty());
        QVERIFY(!l.clientChoisi());
        QCOMPARE(l.acompte(), QString());
        // Le crédit ne reste pas choisi pour le client suivant (les autres modes restent).
        QCOMPARE(l.mode(), QStringLiteral("ESPECES"));
        QCOMPARE(l.recherche(), QStringLiteral("amox"));
    }

    void venteEchouee_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("refus du serveur") << "Stock insuffisant (serveur)" << "Stock insuffisant (serveur)";
        QTest::newRow("autre échec") << aucun << "Vente impossible.";
    }

    // A failure is the opposite of a recorded sale: everything typed is kept, even the deposit
    // that the CARTE mode does not use, so that the same sale can be tried again at once.
    void venteEchouee()
    {
        QFETCH(QString, message);
        QFETCH(QString, erreur);
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(1));
        l.definirMode("CARTE");
        l.choisirClient(QStringLiteral("c2"));
        l.definirAcompte("1");
        QVERIFY(l.commencerVente());
        // Without a message from the caller, a general text is used, so the cashier is told about
        // the failure in both cases.
        l.venteEchouee(message == aucun ? std::nullopt : std::optional(message));
        QCOMPARE(ou(l.erreur()), erreur);
        QVERIFY(!l.occupe());
        QCOMPARE(l.lignes().size(), 1);
        QCOMPARE(l.clientChoisi(), std::optional<QString>("c2"));
        QCOMPARE(l.mode(), QStringLiteral("CARTE"));
        QCOMPARE(l.acompte(), QStringLiteral("1"));
    }

    // L'échec d'une vente et son message : la base locale qui refuse l'écriture hors ligne
    // dit que la vente n'est pas enregistrée et que le panier attend, jamais « impossible ».
    void messageEchecVente_data()
    {
        // The genre column is an index into the echecs array of the test below. Rows and array
        // must keep the same order, and a new case has to be added to both.
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("debut");
        QTest::newRow("refus du serveur") << 0 << "Stock insuffisant (serveur)";
        QTest::newRow("refus sans texte") << 1 << "Vente impossible.";
        QTest::newRow("base locale en panne") << 2 << "Vente non enregistrée : la base locale du poste a refusé l’écriture";
        QTest::newRow("autre échec") << 3 << "Vente impossible.";
    }

    void messageEchecVente()
    {
        QFETCH(int, genre);
        QFETCH(QString, debut);
        // The four errors take different paths: an API error with text shows that text, an API
        // error with empty text falls back to the general message, a storage error has its own
        // message, and any other exception shows the general one without its "interne" detail.
        const std::exception_ptr echecs[] = {
            std::make_exception_ptr(ErreurApi(QStringLiteral("Stock insuffisant (serveur)"), 409)),
            std::make_exception_ptr(ErreurApi(QString(), 500)),
            std::make_exception_ptr(ErreurStockage("Base locale : database or disk is full")),
            std::make_exception_ptr(std::runtime_error("interne")),
        };
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(1));
        QVERIFY(l.commencerVente());
        l.venteEchouee(echecs[genre]);
        // Only the beginning is compared because the storage message continues with advice.
        // QVERIFY2 prints the whole text on failure, which QVERIFY would not do.
        QVERIFY2(ou(l.erreur()).startsWith(debut), qPrintable(ou(l.erreur())));
        QVERIFY(!ou(l.erreur()).contains(QLatin1String("Base locale :"))); // le détail interne reste au journal
        if (genre == 2)
            QVERIFY(ou(l.erreur()).contains(QStringLiteral("le panier est gardé")));
        QVERIFY(!l.occupe());
        QCOMPARE(l.lignes().size(), 1);
    }

    // Espèces reçues : vides, la vente part sans elles ; saisies, elles doivent couvrir le
    // total (au centime près) et sont gardées pour le ticket, jamais envoyées.
    void especesRecues_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recu");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("garde"); // aucun : rien pour le ticket
        // Entering the cash received is optional. An empty field does not block the sale, and
        // nothing is kept for the ticket.
        QTest::newRow("rien saisi") << "ESPECES" << "" << aucun << aucun;
        QTest::newRow("juste le total") << "ESPECES" << "12 000" << aucun << "12000";
        QTest::newRow("au-dessus") << "ESPECES" << "20000" << aucun << "20000";
        QTest::newRow("décimal") << "ESPECES" << "12000,5" << aucun << "12000.5";
        // 12 000 - 11 999,99 = 0,01: a single hundredth short is enough for a refusal, so amounts
        // are compared exactly and not rounded to the franc.
        QTest::newRow("un centime de moins") << "ESPECES" << "11999,99" << "Espèces reçues insuffisantes : il manque 0,01 GNF."
                                             << aucun;
        QTest::newRow("moins") << "ESPECES" << "10000" << "Espèces reçues insuffisantes : il manque 2\u202F000 GNF." << aucun;
        QTest::newRow("illisible") << "ESPECES" << "dix" << "Montant reçu illisible : saisissez un montant en chiffres."
                                   << aucun;
        // A negative amount received gets the "illisible" message, whereas a negative deposit has
        // a message of its own.
        QTest::newRow("négatif") << "ESPECES" << "-5" << "Montant reçu illisible : saisissez un montant en chiffres." << aucun;
        // 10 is far below 12 000 but does not matter when paying by card: the amount is neither
        // checked nor kept.
        QTest::newRow("autre mode : ignoré") << "CARTE" << "10" << aucun << aucun;
    }

    void especesRecues()
    {
        QFETCH(QString, mode);
        QFETCH(QString, recu);
        QFETCH(QString, erreur);
        QFETCH(QString, garde);
        LogiquePointDeVente l = comptoir();
        l.ajouter(l.produits().at(1)); // 12 000 GNF
        l.definirMode(mode);
        l.definirMontantRecu(recu);
        // Gives a value only when the amount can go on the ticket. Empty, unreadable or
        // insufficient cash and any mode other than cash in these rows give nothing, and the
        // reason for a refusal is left to commencerVente().
        const std::optional<Montant> especes = l.especesRecues();
        const std::optional<DonneesVente> corps = l.commencerVente();
        QCOMPARE(ou(l.erreur()), erreur);
        QCOMPARE(corps.has_value(), erreur == aucun);
        QCOMPARE(especes ? especes->texteDecimal() : aucun, garde);
        if (corps)
            QVERIFY(!corps->versJson().contains(QLatin1String("montantRecu")));
        // Le reçu corrigé efface le refus d'avant ; une autre erreur reste.
        l.definirMontantRecu(QStringLiteral("50000"));
        QCOMPARE(ou(l.erreur()), aucun);
        l.definirErreur(QStringLiteral("Accès caméra refusé."));
        // This amount is again too small, but typing it must not touch the camera error. Only a
        // refusal about the cash received is cleared by a new entry.
        l.definirMontantRecu(QStringLiteral("1"));
        QCOMPARE(ou(l.erreur()), QStringLiteral("Accès caméra refusé."));
    }

    void creationClient()
    {
        LogiquePointDeVente l = comptoir();
        // The text passed in prefills the name after trimming. One letter is not enough to save,
        // so the form opens but commencerCreationClient() returns nothing.
        l.ouvrirCreationClient("  K ");
        QVERIFY(l.dialogueClientOuvert());
        QCOMPARE(l.formulaireClient().nom, QStringLiteral("K"));
        QVERIFY(!l.peutEnregistrerClient());
        QVERIFY(!l.commencerCreationClient());
        // formulaireClient() gives direct access to the form, so the fields are edited in place.
        // The spaces around the name are removed when the request is built.
        l.formulaireClient().nom = QStringLiteral(" Kadiatou Bah ");
        l.formulaireClient().adresse = QStringLiteral("Ratoma");
        const std::optional<DonneesClient> d = l.commencerCreationClient();
        QVERIFY(d);
        // Fields left empty are omitted from the body and not sent as empty strings.
        QCOMPARE(json(d->versJson()), QStringLiteral(R"({"adresse":"Ratoma","nom":"Kadiatou Bah"})"));
        QVERIFY(l.occupe());
        // Creating a client and taking a payment share the same busy state, so neither can start
        // while the other awaits its answer.
        QVERIFY(!l.peutEncaisser());

        l.creationClientEchouee(std::nullopt);
        QCOMPARE(ou(l.erreur()), QStringLiteral("Création impossible."));
        // After a failure the dialog stays open with its contents and the busy state is released.
        // The next call relies on this: it succeeds without anything being typed again.
        QVERIFY(l.dialogueClientOuvert());
        QVERIFY(!l.occupe());

        QVERIFY(l.commencerCreationClient());
        l.creationClientEchouee(QStringLiteral("Téléphone déjà utilisé"));
        QCOMPARE(ou(l.erreur()), QStringLiteral("Téléphone déjà utilisé"));

        QVERIFY(l.commencerCreationClient());
        // Success adds the client to the two already loaded, selects it, closes the dialog and
        // empties the form for the next creation.
        l.clientCree(client("off-1234", "Kadiatou Bah"));
        QVERIFY(!l.dialogueClientOuvert());
        QVERIFY(!l.occupe());
        QCOMPARE(l.clientChoisi(), std::optional<QString>("off-1234"));
        QCOMPARE(l.clients().size(), 3);
        QCOMPARE(l.formulaireClient().nom, QString());
        // Le client créé hors ligne sert aussitôt pour une vente à crédit.
        l.ajouter(l.produits().at(1));
        l.definirMode("CREDIT");
        const std::optional<DonneesVente> v = l.commencerVente();
        QVERIFY(v);
        // The new client is usable straight away, and its name is found in the local list that
        // clientCree() extended. No reloading of clients happens between the two steps.
        QCOMPARE(v->clientId, QStringLiteral("off-1234"));
        QCOMPARE(v->clientNom, QStringLiteral("Kadiatou Bah"));
    }
};

// Runs with a QCoreApplication, so no display is needed; a test using widgets would require
// another main macro. The .moc include after it is necessary because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPointDeVente)
#include "test_point_de_vente.moc"
