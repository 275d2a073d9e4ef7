// Lecture tolérante des enregistrements et corps des écritures.
#include "test_enregistrements.h"

#include "core/api/corps_requete.h"
#include "core/api/enregistrements.h"
#include "core/api/lecture_json.h"
#include "core/api/listes_stock.h"
#include "core/texte_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace cerulia;

namespace {

// The text is wrapped in a list and the first element returned, so that a bare value such as 42 or
// null can be read like a document. Give one value per call: with "1,2" the second would be
// dropped silently.
QJsonValue lire(const char *texte)
{
    const QByteArray doc = QByteArray("[") + texte + "]";
    QJsonParseError erreur;
    const QJsonDocument d = QJsonDocument::fromJson(doc, &erreur);
    // A typing error in a test's own JSON stops the whole run, so it cannot pass for a value that
    // the reader rejected.
    if (erreur.error != QJsonParseError::NoError)
        qFatal("JSON de test invalide : %s", texte);
    return d.array().at(0);
}

// Un exemplaire complet et bien formé de chaque enregistrement, tel que le serveur l'envoie.
struct Modele
{
    // Serves as the failure message of QVERIFY2, to tell which record broke in a loop over all of
    // them.
    const char *nom;
    const char *json;
    // The function hides the record type, which lets records of unrelated types sit in one list
    // and go through the same checks.
    std::function<bool(const QJsonValue &)> donneVide; // la lecture rend l'enregistrement par défaut
};

// T needs a static depuisJson, a default constructor and an equality operator. The comparison is
// made against T{}, so a field left out of that operator would escape the tests built on it.
template <typename T>
Modele modele(const char *nom, const char *json)
{
    return {nom, json, [](const QJsonValue &v) { return T::depuisJson(v) == T{}; }};
}

// The order is part of the contract: exemplesComplets() and caisseCourante() pick entries by
// index, 4 for the sale, 5 for the credit, 6 for the till, 7 for the client detail, 10 for the
// dashboard and 12 for the order. Add new records at the end.
QList<Modele> modeles()
{
    // Amounts come on purpose both as texts, such as "10000", and as numbers, such as 7500, since
    // the readers must accept the two forms.
    return {
        modele<Pharmacie>("pharmacie", R"({"id":"p1","nom":"Pharmacie du Port","adresse":"Kaloum",
            "telephone":"+224620000000","email":"a@b.gn","description":"d","horaires":"8h-20h",
            "numeroAutorisation":"AUT-1","gardePermanente":true,"latitude":9.5,"longitude":-13.7})"),
        modele<Medicament>("medicament", R"({"id":"m1","libelle":"Paracétamol","dci":"paracétamol",
            "code":"C1","codeBarre":"6001","forme":"cp","dosage":"500 mg","conditionnement":"b/20",
            "categorie":"antalgique","fabricant":"Lab","description":"d","photoKey":"k","prix":"1500.50",
            "prixAchat":"900","stock":12,"seuilAlerte":5,"necessiteOrdonnance":true,"statut":"ACTIF"})"),
        modele<Client>("client", R"({"id":"c1","nom":"Awa","telephone":"622","adresse":"Dixinn",
            "notes":"n","createdAt":"2024-05-01T10:00:00.000Z"})"),
        modele<Fournisseur>("fournisseur", R"({"id":"f1","nom":"Ubipharm","telephone":"6","adresse":"a"})"),
        modele<Vente>("vente", R"({"id":"v1","numeroFacture":"F-1","modePaiement":"CREDIT",
            "statut":"CREDIT","montantTotal":"10000","montantPaye":"2500","clientNom":"Awa",
            "clientTelephone":"622","createdAt":"2024-05-01T10:00:00.000Z",
            "client":{"id":"c1","nom":"Awa","telephone":"622","adresse":"Dixinn"},
            "pharmacie":{"nom":"P","adresse":"A","telephone":"T","email":"E","numeroAutorisation":"N"},
            "lignes":[{"id":"l1","libelle":"Paracétamol","prixUnitaire":"5000","quantite":2}]})"),
        modele<Credit>("credit", R"({"id":"v1","statut":"CREDIT","montantTotal":"10000",
            "numeroFacture":"F-1","clientNom":"Awa","restant":7500})"),
        modele<Caisse>("caisse", R"({"id":"k1","fondInitial":"50000","ouvertAt":"2024-05-01T07:00:00.000Z",
            "nombreVentes":3,"totalEncaisse":30000,"totalTheorique":80000})"),
        modele<ClientDetail>("clientDetail", R"({"id":"c1","nom":"Awa","creditsEnCours":"7500",
            "totalAchats":42000,"ventes":[{"id":"v1","montantTotal":"10000","statut":"CREDIT"}]})"),
        modele<Lot>("lot", R"({"id":"lo1","numeroLot":"L-7","datePeremption":"2026-01-31","quantite":40,
            "medicament":{"libelle":"Paracétamol"},"fournisseur":{"nom":"Ubipharm"}})"),
        modele<AlertesStock>("alertes", R"({"stockBas":[{"medicamentId":"m1","libelle":"P","stock":2}],
            "peremption":[{"lotId":"lo1","medicament":"P","numeroLot":"L-7",
            "datePeremption":"2024-06-01","quantite":4}]})"),
        modele<TableauDeBord>("dashboard", R"({"ventesDuJour":{"total":120000,"nombre":9},
            "valeurStock":5000000,"creditsEnCours":75000,"alertes":{"rupture":3,"peremption":2},
            "commandesEnLigneEnCours":4,"commandesUrgentes":[{"id":"o1","status":"EN_ATTENTE",
            "ordonnanceId":"or1","modeRemise":"LIVRAISON_DOMICILE","montantTotal":"25000"}],
            "commandesAConfirmer":1})"),
        modele<Rapport>("rapport", R"({"periode":{"du":"2024-05-01","au":"2024-05-31"},"ca":900000,
            "nombreVentes":80,"panierMoyen":11250,"nbArticles":210,"margeEstimee":250000,"tauxMarge":27.7,
            "valeurStock":5000000,"serie":[{"date":"2024-05-01","montant":30000}],
            "parMode":[{"mode":"ESPECES","count":60,"montant":700000}],
            "topProduits":[{"libelle":"P","quantite":50,"ca":75000}]})"),
        modele<Commande>("commande", R"({"id":"o1","status":"EN_PREPARATION","createdAt":"2024-05-01T10:00:00.000Z",
            "lignes":[{"libelle":"P","quantite":2,"prix":"1500"}],"montantTotal":"3000",
            "modeRemise":"RETRAIT","adresse":"a","ordonnanceId":"or1","routageExpireAt":"2024-05-01T10:05:00.000Z"})"),
        modele<Livreur>("livreur", R"({"id":"d1","user":{"nomComplet":"Mamadou Diallo"}})"),
        modele<ReponseConnexion>("connexion", R"({"accessToken":"a","refreshToken":"r",
            "user":{"id":"u1","role":"ADMIN_PHARMACIE","telephone":"+224620","tenantId":"t1"}})"),
    };
}

// Remplace chaque valeur de premier niveau de l'objet.
QJsonValue remplacerTout(const QJsonValue &modele, const QJsonValue &par)
{
    // Works on a copy: the example passed in keeps its values and can be used again by the caller.
    QJsonObject o = modele.toObject();
    // The keys stay and only their values change, so the reader does find each field, but with the
    // wrong content. A nested object or list is replaced as a whole, not searched.
    for (auto it = o.begin(); it != o.end(); ++it)
        it.value() = par;
    return o;
}

} // namespace

// Each row gives one JSON value, the number expected from nombre(), and whether nombreOuRien()
// finds one. The last column is needed because nombre() returns 0 for anything unreadable, which
// alone cannot be told from a real zero.
void TestEnregistrements::lectureNombre_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("attendu");
    QTest::addColumn<bool>("present"); // nombreOuRien donne une valeur

    QTest::newRow("nombre") << QByteArray("1500.5") << 1500.5 << true;
    QTest::newRow("texte décimal") << QByteArray(R"("1500.50")") << 1500.5 << true;
    QTest::newRow("texte entier") << QByteArray(R"("25000")") << 25000.0 << true;
    QTest::newRow("texte négatif") << QByteArray(R"("-12.5")") << -12.5 << true;
    // Blanks around the digits are tolerated, unlike the foreign characters of the rows further
    // down.
    QTest::newRow("blancs autour") << QByteArray(R"(" 42 ")") << 42.0 << true;
    QTest::newRow("texte vide") << QByteArray(R"("")") << 0.0 << false;
    QTest::newRow("texte non numérique") << QByteArray(R"("abc")") << 0.0 << false;
    // The text must be a number from end to end; stopping at the first letter would give 12, a
    // plausible but invented value.
    QTest::newRow("nombre suivi de lettres") << QByteArray(R"("12abc")") << 0.0 << false;
    // Refused rather than guessed: reading up to the comma would turn 1,500 into 1.
    QTest::newRow("virgule de milliers") << QByteArray(R"("1,500")") << 0.0 << false;
    QTest::newRow("infini en texte") << QByteArray(R"("inf")") << 0.0 << false;
    QTest::newRow("nan en texte") << QByteArray(R"("nan")") << 0.0 << false;
    QTest::newRow("nul") << QByteArray("null") << 0.0 << false;
    // A boolean is not converted to 1, and the list of the next row is not unwrapped to reach the
    // number inside it.
    QTest::newRow("booléen") << QByteArray("true") << 0.0 << false;
    QTest::newRow("liste") << QByteArray("[1]") << 0.0 << false;
    QTest::newRow("objet") << QByteArray(R"({"valeur":1})") << 0.0 << false;
}
void TestEnregistrements::lectureNombre()
{
    QFETCH(QByteArray, json);
    QFETCH(double, attendu);
    QFETCH(bool, present);
    const QJsonValue v = lire(json.constData());
    QCOMPARE(json::nombre(v), attendu);
    // The two readers must agree: where nombreOuRien() is empty, the expected column holds the 0
    // that nombre() falls back to.
    QCOMPARE(json::nombreOuRien(v).has_value(), present);
    // The optional may only be dereferenced when the row announces a value.
    if (present)
        QCOMPARE(*json::nombreOuRien(v), attendu);
    // Absent se lit comme nul.
    QCOMPARE(json::nombre(QJsonObject().value(u"x")), 0.0);
}

void TestEnregistrements::lectureEntierEtTexte()
{
    QCOMPARE(json::entier(lire(R"("12")")), 12);
    // The decimal part is cut off, not rounded: 2.9 gives 2 and not 3.
    QCOMPARE(json::entier(lire("2.9")), 2);
    QCOMPARE(json::entier(lire("1e30")), 0); // hors plage : pas de dépassement indéfini
    // A number is accepted where a text is expected and is written without decimals, which suits
    // identifiers sent as numbers.
    QCOMPARE(json::texte(lire("42")), QStringLiteral("42"));
    // A list is not searched for a text: the one-element list gives an empty text, not its
    // content.
    QCOMPARE(json::texte(lire("[\"a\"]")), QString());
    QVERIFY(!json::texteOuRien(lire("null")).has_value());
    QVERIFY(!json::texteOuRien(lire("{}")).has_value());
    QCOMPARE(*json::texteOuRien(lire(R"("")")), QString()); // un texte vide reste un texte
}

// Toute valeur hostile, en document entier ou à la place de chaque champ, donne
// l'enregistrement par défaut : textes vides, nombres nuls, listes vides, « rien ».
void TestEnregistrements::valeursHostiles_data()
{
    QTest::addColumn<QByteArray>("hostile");
    QTest::addColumn<bool>("commeChamps"); // aussi mise à la place de chaque champ

    // The rows marked true hold values that are wrong or neutral for any field, so they can also
    // replace each field of an example and must still give the default record.
    QTest::newRow("nul") << QByteArray("null") << true;
    QTest::newRow("liste vide") << QByteArray("[]") << true;
    // Mixes a number, a text, a null, nested lists and a boolean: a field that expects a list of
    // objects must drop each of these elements and end up empty.
    QTest::newRow("liste d'ordures") << QByteArray(R"([1,"x",null,[[]],true])") << true;
    // False is also the default of a boolean field, so it can replace any field without leaving a
    // trace; true could not.
    QTest::newRow("faux") << QByteArray("false") << true;
    // Tried as a whole document only: inside a record, a text is a legitimate value for a field
    // such as nom, so the result would rightly differ from the default.
    QTest::newRow("texte") << QByteArray(R"("n'importe quoi")") << false;
    QTest::newRow("nombre") << QByteArray("-1e308") << false;
    // An object is the shape that fields such as client or user expect, so the two object rows are
    // also limited to whole documents.
    QTest::newRow("objet vide") << QByteArray("{}") << false;
    QTest::newRow("objet étranger") << QByteArray(R"({"a":{"b":[1,{"c":null}]}})") << false;
}
// For each record, checks the example first, then the hostile value as the whole document, then
// the example with all its fields replaced by that value.
void TestEnregistrements::valeursHostiles()
{
    QFETCH(QByteArray, hostile);
    QFETCH(bool, commeChamps);
    const QJsonValue valeur = lire(hostile.constData());
    for (const Modele &m : modeles()) {
        const QJsonValue exemple = lire(m.json);
        // Without this control, a reader that returned the default record for everything would
        // pass the checks below.
        QVERIFY2(!m.donneVide(exemple), m.nom); // l'exemple lui-même est bien lu
        QVERIFY2(m.donneVide(valeur), m.nom);
        if (commeChamps)
            QVERIFY2(m.donneVide(remplacerTout(exemple, valeur)), m.nom);
    }
}

// Champs mal typés un à un : la lecture garde ce qui est lisible.
void TestEnregistrements::champsMalTypes()
{
    // One product with nearly all its fields wrong, each in its own way. The reading must neither
    // fail as a whole nor let one bad field spoil its neighbours.
    const Medicament m = Medicament::depuisJson(lire(R"({"id":17,"libelle":["x"],
        "prix":"abc","prixAchat":"","stock":"12","seuilAlerte":{"n":1},
        "necessiteOrdonnance":"true","statut":null,"dci":false})"));
    // The identifier sent as the number 17 becomes the text "17" instead of being lost.
    QCOMPARE(m.id, QStringLiteral("17"));
    QCOMPARE(m.libelle, QString());
    // A mandatory amount that cannot be read falls back to 0, while the optional prixAchat, sent
    // as an empty text, becomes an absent value just below.
    QCOMPARE(m.prix, Montant(0));
    QVERIFY(!m.prixAchat);
    // A quantity sent as text is still readable, so it is kept, whereas the object given for
    // seuilAlerte yields 0.
    QCOMPARE(m.stock, 12);
    QCOMPARE(m.seuilAlerte, 0);
    // The text "true" is not the boolean true: a flag takes effect only when it has the right JSON
    // type.
    QVERIFY(!m.necessiteOrdonnance);
    QVERIFY(!m.dci);

    // client is a list and pharmacie a text where objects are expected, and three of the four
    // lines are not objects.
    const Vente v = Vente::depuisJson(lire(R"({"id":"v1","montantTotal":"10000",
        "client":[{"id":"c1"}],"pharmacie":"P",
        "lignes":[1,"x",null,{"libelle":["a"],"quantite":{"a":1},"prixUnitaire":"2500.5"}]})"));
    QCOMPARE(v.montantTotal, Montant(10000));
    QCOMPARE(v.montantPaye, Montant(0)); // absent : rien de payé
    // A list that contains a client is not a client: the field becomes absent rather than taking
    // the first element.
    QVERIFY(!v.client);
    QVERIFY(!v.pharmacie);
    // The three elements that are not objects are skipped, but the fourth is kept even though its
    // label and quantity are unreadable.
    QCOMPARE(v.lignes.size(), 1);
    QCOMPARE(v.lignes[0].libelle, QString());
    QCOMPARE(v.lignes[0].quantite, 0);
    // The unit price "2500.5" keeps its half unit: 2500.5 times 100 gives 250050 hundredths.
    QCOMPARE(v.lignes[0].prixUnitaire, Montant::depuisCentimes(250050));

    // medicament is a plain member, so it exists with an empty label even when the JSON holds a
    // text, while fournisseur is optional and disappears on null.
    const Lot lot = Lot::depuisJson(lire(R"({"medicament":"Paracétamol","fournisseur":null})"));
    QCOMPARE(lot.medicament.libelle, QString());
    QVERIFY(!lot.fournisseur);

    // Stricter than an identifier: the number 123 is not converted to a text here, unlike the id
    // 17 above.
    const ReponseConnexion r = ReponseConnexion::depuisJson(lire(R"({"accessToken":123,"user":"u"})"));
    QVERIFY(r.accessToken.isEmpty()); // un jeton doit être un texte
    QVERIFY(r.user.id.isEmpty());
}

// Champs imbriqués et montants en texte des exemples complets.
void TestEnregistrements::exemplesComplets()
{
    // Index 4 is the sale in modeles(), and the indexes below follow the same list.
    const Vente v = Vente::depuisJson(lire(modeles()[4].json));
    QCOMPARE(v.montantPaye, Montant(2500));
    // The optional client is dereferenced without a prior check, so this line relies on the
    // example containing one.
    QCOMPARE(v.client->nom, QStringLiteral("Awa"));
    QCOMPARE(*v.pharmacie->numeroAutorisation, QStringLiteral("N"));
    QCOMPARE(v.lignes[0].prixUnitaire, Montant(5000));

    // The JSON has no client key: id and nom sit at the top level next to the totals, and the
    // reader builds d.client from the same object.
    const ClientDetail d = ClientDetail::depuisJson(lire(modeles()[7].json));
    QCOMPARE(d.client.nom, QStringLiteral("Awa"));
    QCOMPARE(d.creditsEnCours, Montant(7500)); // texte ou nombre, lu pareil
    QCOMPARE(d.totalAchats, Montant(42000));
    QCOMPARE(d.ventes[0].montantTotal, Montant(10000));

    const Credit c = Credit::depuisJson(lire(modeles()[5].json));
    // Same flat layout: the identifier at the top level of the credit ends up in its vente member,
    // with restant beside it.
    QCOMPARE(c.vente.id, QStringLiteral("v1"));
    QCOMPARE(c.restant, Montant(7500));

    const TableauDeBord t = TableauDeBord::depuisJson(lire(modeles()[10].json));
    // Text amounts are also converted inside nested records, here an order within the dashboard.
    QCOMPARE(t.commandesUrgentes[0].montantTotal, Montant(25000));
    // This order carries LIVRAISON_DOMICILE and counts as a delivery, while the one read below
    // carries RETRAIT and does not.
    QVERIFY(t.commandesUrgentes[0].estLivraison());
    QCOMPARE(t.alertes.peremption, 2);

    const Commande o = Commande::depuisJson(lire(modeles()[12].json));
    QVERIFY(!o.estLivraison());
    QCOMPARE(o.lignes[0].prix, Montant(1500));
}

void TestEnregistrements::caisseCourante()
{
    // A default QJsonValue is null. Null, an empty object, an empty text and an empty list all
    // have to mean that no till is open, rather than giving a till full of zeros.
    QVERIFY(!Caisse::courante(QJsonValue()));
    QVERIFY(!Caisse::courante(lire("{}")));
    QVERIFY(!Caisse::courante(lire(R"("")")));
    QVERIFY(!Caisse::courante(lire("[]")));
    const auto c = Caisse::courante(lire(modeles()[6].json));
    // Stops the test before the dereferences below if the complete example was not recognised as
    // an open till.
    QVERIFY(c);
    QCOMPARE(c->fondInitial, Montant(50000));
    // The example is consistent: the opening float of 50000 plus 30000 taken gives 80000.
    QCOMPARE(c->totalTheorique, Montant(80000));
    // Cinq champs seulement : le tiroir est le total théorique donné.
    QVERIFY(!c->totalEspeces && !c->totalCarte);
    // Without the cash detail, attenduTiroir() has nothing finer to use and returns totalTheorique
    // as received.
    QCOMPARE(c->attenduTiroir(), Montant(80000));
    // Avec le détail : fond et espèces, la carte à côté.
    const auto detail = Caisse::courante(lire(R"({"id":"k","fondInitial":"50000","nombreVentes":3,"totalEncaisse":45000,
        "totalTheorique":95000,"totalEspeces":"20000.5","totalCarte":25000,"totalMobileMoney":0,"totalReglements":5000})"));
    QVERIFY(detail);
    // Float 50000 plus cash 20000.5 gives 70000.5, that is 7000050 hundredths. The 95000 of
    // totalTheorique is no longer used, and neither the 25000 by card nor the 5000 of
    // totalReglements is added.
    QCOMPARE(detail->attenduTiroir(), Montant::depuisCentimes(7000050));
    QCOMPARE(detail->totalCarte, std::optional<Montant>(25000));
    QCOMPARE(detail->totalReglements, std::optional<Montant>(5000));
}

// Un corps de réponse : une seule valeur JSON, quelle qu'elle soit ; le reste est illisible.
void TestEnregistrements::lectureCorps_data()
{
    QTest::addColumn<QByteArray>("corps");
    // The expected text is the value written again in compact form, so the blanks of the input do
    // not appear in it.
    QTest::addColumn<QByteArray>("attendu"); // vide : illisible

    QTest::newRow("objet") << QByteArray(R"({"a":[1,2]})") << QByteArray(R"({"a":[1,2]})");
    QTest::newRow("liste précédée de blancs") << QByteArray(" \n [1, {\"b\":null}] ") << QByteArray(R"([1,{"b":null}])");
    // A bare number is a valid body, as are the text and the null below, although older versions
    // of QJsonDocument accept only a list or an object at the top level.
    QTest::newRow("nombre") << QByteArray("42") << QByteArray("42");
    QTest::newRow("texte") << QByteArray(R"("ok")") << QByteArray(R"("ok")");
    // A JSON null was read successfully and must be told apart from an unreadable body, which
    // gives no value at all.
    QTest::newRow("null") << QByteArray("null") << QByteArray("null");
    // Wrapping the body in brackets to parse it, as lire() does here, would make this valid JSON
    // with two elements. The reader therefore has to refuse anything other than exactly one value;
    // the row with 1,2 tests the same trap with numbers.
    QTest::newRow("deux listes") << QByteArray("[1],[2]") << QByteArray();
    QTest::newRow("objet suivi d'autre chose") << QByteArray(R"({"a":1} x)") << QByteArray();
    QTest::newRow("deux nombres") << QByteArray("1,2") << QByteArray();
    // A response cut off in transit must not yield a partly filled object.
    QTest::newRow("objet coupé") << QByteArray(R"({"a":)") << QByteArray();
    QTest::newRow("page HTML") << QByteArray("<html></html>") << QByteArray();
    QTest::newRow("vide") << QByteArray() << QByteArray();
}

void TestEnregistrements::lectureCorps()
{
    QFETCH(QByteArray, corps);
    QFETCH(QByteArray, attendu);
    const std::optional<QJsonValue> lu = lireJson(corps);
    // Leaves before the dereference below; the return ends this row only, and QTest goes on with
    // the next one.
    if (attendu.isEmpty()) {
        QVERIFY(!lu);
        return;
    }
    QVERIFY(lu);
    QCOMPARE(texteJson(*lu), attendu);
}

// Les textes égaux d'une liste n'ont qu'une copie ; les valeurs lues n'en changent pas.
void TestEnregistrements::listePartageLesTextes()
{
    // Forms and statuses repeat between products while manufacturers differ, and the third product
    // has none: this covers sharing, distinct texts and absence.
    const QJsonValue v = lire(R"([{"id":"a","libelle":"A","forme":"comprimé","fabricant":"Lab","statut":"ACTIF"},
                                   {"id":"b","libelle":"B","forme":"comprimé","fabricant":"Autre","statut":"ACTIF"},
                                   {"id":"c","libelle":"C","forme":"sirop","statut":"RETIRE"}])");
    const QList<Medicament> produits = json::liste<Medicament>(v);
    QCOMPARE(produits.size(), 3);
    // Reading the list as a whole must give the same records as reading its elements one by one,
    // so that sharing stays invisible to callers.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(produits.at(i), Medicament::depuisJson(v.toArray().at(i)));
    // Compares the addresses of the character buffers, not the characters: equal contents in two
    // separate copies would fail here.
    QCOMPARE(produits.at(0).forme->constData(), produits.at(1).forme->constData());
    QCOMPARE(produits.at(0).statut.constData(), produits.at(1).statut.constData());
    // A text that differs from its neighbour's must not be replaced by the shared copy.
    QCOMPARE(*produits.at(1).fabricant, QStringLiteral("Autre"));
    QCOMPARE(*produits.at(2).forme, QStringLiteral("sirop"));
    QVERIFY(!produits.at(2).fabricant);
}

// Les champs facultatifs vides sont omis ; les obligatoires partent toujours.
// Les listes serrées de la page Stock rendent, champ pour champ, ce que la lecture complète
// lit : textes absents ou vides, accents, textes partagés, éléments qui ne sont pas des objets.
void TestEnregistrements::listesSerrees()
{
    // The stray 7 sits between two products to check the indexes: once it is skipped, m2 must be
    // at position 1 and m3 at position 2 in both readings.
    const QJsonValue produits = lire(R"([
        {"id":"m1","libelle":"Érythromycine","dosage":"500 mg","prix":"1500.50","stock":3,"seuilAlerte":5,"statut":"ACTIF"},
        7,
        {"id":"m2","libelle":"","dosage":"500 mg","prix":"0","stock":-2,"statut":"RUPTURE"},
        {"id":"m3","libelle":"Sirop « toux » 🍯","stock":40,"seuilAlerte":5,"statut":"ACTIF","dci":"x"}])");
    // The complete reading serves as the reference; its own behaviour is checked by the tests
    // above.
    const QList<Medicament> complets = json::liste<Medicament>(produits);
    const ProduitsStock serres = ProduitsStock::depuisJson(produits);
    QCOMPARE(serres.size(), 3);
    for (qsizetype i = 0; i < complets.size(); ++i) {
        const Medicament &m = complets.at(i);
        // Only the fields that the compact list carries are copied; the others keep their
        // defaults. The dci of m3 is there to show this: the complete reading has it, the compact
        // one does not return it.
        Medicament attendu;
        attendu.id = m.id;
        attendu.libelle = m.libelle;
        attendu.dosage = m.dosage;
        attendu.prix = m.prix;
        attendu.stock = m.stock;
        attendu.seuilAlerte = m.seuilAlerte;
        attendu.statut = m.statut;
        QCOMPARE(serres.at(i), attendu);
        // The threshold itself counts as low stock. Here m1 is low with 3 against 5, m2 with -2
        // against an absent threshold read as 0, and m3 is not with 40 against 5.
        QCOMPARE(serres.stockBas(i), m.stock <= m.seuilAlerte);
    }
    // m3 has no dosage, and the compact form must return an absent value, not an empty text.
    QCOMPARE(serres.dosage(2), std::nullopt);

    // The second lot lacks its number, date and supplier, while the third has an empty number and
    // a supplier with an empty name. The two cases must stay distinct once packed.
    const QJsonValue lots = lire(R"([
        {"id":"l1","numeroLot":"A-1","datePeremption":"2026-01-31","quantite":5,
         "medicament":{"id":"m1","libelle":"Érythromycine"},"fournisseur":{"id":"f1","nom":"Laborex"}},
        {"id":"l2","quantite":0,"medicament":{"id":"m1","libelle":"Érythromycine"}},
        {"id":"l3","numeroLot":"","datePeremption":"2026-01-31","quantite":9,
         "medicament":{"id":"m3","libelle":"Sirop"},"fournisseur":{"id":"f1","nom":""}}])");
    const QList<Lot> lotsComplets = json::liste<Lot>(lots);
    // Not const, because a lot is added to it further down.
    LotsStock lotsSerres = LotsStock::depuisJson(lots);
    QCOMPARE(lotsSerres.enListe(), lotsComplets);
    // Un lot ajouté ensuite (réception) se lit comme les autres.
    lotsSerres.ajouter(lotsComplets.first());
    // The list held three lots, so the added one is at index 3, although its texts are the same as
    // those of the first.
    QCOMPARE(lotsSerres.at(3), lotsComplets.first());
}

// The expected texts list their keys alphabetically because QJsonObject sorts them; the order of
// the members in the C++ types does not show.
void TestEnregistrements::corps_data()
{
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<QByteArray>("attendu");

    // A telephone made only of spaces counts as empty and is omitted, just like the truly empty
    // fields.
    QTest::newRow("client minimal") << DonneesClient{"Awa", "  ", "", ""}.versJson()
                                    << QByteArray(R"({"nom":"Awa"})");
    QTest::newRow("client complet")
        << DonneesClient{"Awa", "622", "Dixinn", "n"}.versJson()
        << QByteArray(R"({"adresse":"Dixinn","nom":"Awa","notes":"n","telephone":"622"})");
    QTest::newRow("fournisseur") << DonneesFournisseur{"Ubipharm", "", "Kaloum"}.versJson()
                                 << QByteArray(R"({"adresse":"Kaloum","nom":"Ubipharm"})");
    {
        DonneesMedicament m;
        m.libelle = QStringLiteral("Paracétamol");
        m.prix = 1500;
        m.dosage = QStringLiteral("500 mg");
        m.seuilAlerte = 0; // zéro est une valeur, pas un vide
        // False set explicitly must be sent: it is not the same as a field that was never filled
        // in, and those are missing from the expected body.
        m.necessiteOrdonnance = false;
        QTest::newRow("médicament") << m.versJson()
            << QByteArray(R"({"dosage":"500 mg","libelle":"Paracétamol","necessiteOrdonnance":false,"prix":1500,"seuilAlerte":0})");
    }
    {
        DonneesVente v;
        // This object is used for two rows. versJson() has already produced the first body when
        // the mode changes below, so the cash row is not affected.
        v.lignes = {{"m1", 2}, {"m2", 1}};
        v.modePaiement = QStringLiteral("ESPECES");
        v.montantPaye = 5000; // ignoré hors crédit
        // The 5000 set above must not appear: montantPaye belongs in the body of a credit sale
        // only.
        QTest::newRow("vente comptant") << v.versJson()
            << QByteArray(R"({"lignes":[{"medicamentId":"m1","quantite":2},{"medicamentId":"m2","quantite":1}],"modePaiement":"ESPECES"})");
        v.modePaiement = QStringLiteral("CREDIT");
        // Nothing paid up front is still information for a credit sale, so the zero is sent, as
        // the expected body shows.
        v.montantPaye = 0;
        v.clientId = QStringLiteral("off-1");
        QTest::newRow("vente à crédit") << v.versJson()
            << QByteArray(R"({"clientId":"off-1","lignes":[{"medicamentId":"m1","quantite":2},{"medicamentId":"m2","quantite":1}],"modePaiement":"CREDIT","montantPaye":0})");
    }
    // The empty text and the unset optional in the middle of the list leave no key behind, while
    // the expiry date and the supplier that follow them are sent.
    QTest::newRow("réception")
        << DonneesReception{"m1", 10, "", "2026-01-31", std::nullopt, "f1"}.versJson()
        << QByteArray(R"({"datePeremption":"2026-01-31","fournisseurId":"f1","medicamentId":"m1","quantite":10})");
    // Zero is a legitimate new quantity, for a product that has run out; dropping it would leave
    // the request without its purpose.
    QTest::newRow("ajustement") << DonneesAjustement{"m1", 0}.versJson()
                                << QByteArray(R"({"medicamentId":"m1","nouvelleQuantite":0})");
    // The latitude is sent even though the longitude is unset: each coordinate is decided on its
    // own. The empty texts are omitted here, unlike in the profile rows below.
    QTest::newRow("inscription")
        << DonneesInscription{"+224620", "", "Fanta", "Pharmacie X", "s3cret", "", 9.5, std::nullopt}.versJson()
        << QByteArray(R"({"latitude":9.5,"nomComplet":"Fanta","password":"s3cret","pharmacieNom":"Pharmacie X","telephone":"+224620"})");
    // Les textes vidés partent vides (sinon le serveur garderait l'ancien e-mail) ; la
    // position seulement quand elle est posée ; le nom tel que tapé.
    QTest::newRow("profil, champs vidés, sans position")
        << DonneesProfil{" P ", "", "", "", "", "8h-20h", "", true, std::nullopt, std::nullopt}.versJson()
        << QByteArray(R"({"adresse":"","description":"","email":"","gardePermanente":true,"horaires":"8h-20h","nom":" P ","numeroAutorisation":"","telephone":""})");
    // With both coordinates set the two keys appear, and gardePermanente is sent even when it is
    // false.
    QTest::newRow("profil avec position")
        << DonneesProfil{"P", "Kaloum", "+224", "", "", "", "AUT-1", false, 9.5, -13.7}.versJson()
        << QByteArray(R"({"adresse":"Kaloum","description":"","email":"","gardePermanente":false,"horaires":"","latitude":9.5,"longitude":-13.7,"nom":"P","numeroAutorisation":"AUT-1","telephone":"+224"})");
}
void TestEnregistrements::corps()
{
    QFETCH(QJsonObject, corps);
    QFETCH(QByteArray, attendu);
    // The comparison is made on the exact bytes, so a number sent as text, an extra key or a
    // missing one makes the row fail.
    QCOMPARE(QJsonDocument(corps).toJson(QJsonDocument::Compact), attendu);
}

// A QCoreApplication is enough, as these tests only convert data and open no window.
QTEST_GUILESS_MAIN(TestEnregistrements)
