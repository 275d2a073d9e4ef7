// Vente hors ligne, règlement d'un crédit, ouverture et fermeture de caisse.

#include "monde_hors_ligne.h"

#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// The rows below depend on these figures. Prices come both as text ('1500') and as a number
// (250.5), p3 is withdrawn but still has stock, and only p1 carries 'dci', which stocks() uses to
// see that unrelated fields survive. Changing a price or a stock here shifts the expected totals
// and stock levels in several tests.
const char *catalogue = "[{'id':'p1','libelle':'Paracétamol 500','prix':'1500','stock':10,'statut':'ACTIF','dci':'x'},"
                        "{'id':'p2','libelle':'Sirop','prix':250.5,'stock':3,'statut':'ACTIF'},"
                        "{'id':'p3','libelle':'Retiré','prix':'100','stock':2,'statut':'RETIRE'}]";

// Reads the cached page again on each call, so it shows the catalogue as it stands after an
// operation. An unknown id gives an empty object, whose stock reads as 0 and whose status reads as
// an empty string; the status check is therefore what tells a missing product from one that is
// sold out.
QJsonObject produit(MondeHorsLigne &monde, const QString &id)
{
    for (const QJsonValue &p : monde.page("/pharmacies/me/catalogue").toArray())
        if (p[QLatin1String("id")] == id)
            return p.toObject();
    return {};
}

// Keeps the order of the page, which the tests rely on to check that new entries go to the front.
// An element without an id yields an empty string, and a value that is not an array yields an
// empty list, so an absent page and an empty one look the same here.
QStringList ids(const QJsonValue &liste)
{
    QStringList resultat;
    for (const QJsonValue &e : liste.toArray())
        resultat << e[QLatin1String("id")].toString();
    return resultat;
}

} // namespace

// Every test builds its own MondeHorsLigne, fills the cached pages it needs, applies one or more
// requests, then compares the reply and the pages read back. No state passes from one data row to
// the next. Qt Test pairs each slot with the one of the same name ending in _data and runs it once
// per row, so column names and types must match the QFETCH lines.
class TestAppliersVentes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lignesEtMontants_data()
    {
        QTest::addColumn<bool>("catalogueEnCache");
        QTest::addColumn<QString>("corps");
        QTest::addColumn<QStringList>("libelles");
        QTest::addColumn<QStringList>("prix");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("paye");
        QTest::addColumn<QString>("statut");
        // 2 × 1500 + 1 × 250.5 = 3250.5. Amounts are expected as text whichever form the catalogue
        // gave, and outside credit the sale is paid in full, so paid equals total.
        QTest::newRow("espèces, prix texte et nombre")
            << true << "{'lignes':[{'medicamentId':'p1','quantite':2},{'medicamentId':'p2','quantite':1}],'modePaiement':'ESPECES'}"
            << QStringList{"Paracétamol 500", "Sirop"} << QStringList{"1500", "250.5"} << "3250.5" << "3250.5"
            << "PAYEE";
        // An unknown product keeps its line, with the generic label and a price of 0, and does not
        // block the sale: 3 × 0 + 1 × 1500 = 1500. The order of the lines stays that of the
        // request.
        QTest::newRow("produit absent du catalogue")
            << true << "{'lignes':[{'medicamentId':'inconnu','quantite':3},{'medicamentId':'p1','quantite':1}],'modePaiement':'CARTE'}"
            << QStringList{"Produit", "Paracétamol 500"} << QStringList{"0", "1500"} << "1500" << "1500" << "PAYEE";
        QTest::newRow("sans catalogue en cache")
            << false << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'MOBILE_MONEY'}"
            << QStringList{"Produit"} << QStringList{"0"} << "0" << "0" << "PAYEE";
        // A deposit of 0 has to be told from no deposit: the sale totals 3000 with nothing paid
        // and stays in CREDIT.
        QTest::newRow("crédit, acompte 0")
            << true << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT','montantPaye':0,'clientId':'c1'}"
            << QStringList{"Paracétamol 500"} << QStringList{"1500"} << "3000" << "0" << "CREDIT";
        // The deposit may arrive as text. It comes back in normal form without the trailing zero,
        // so '1000.50' is expected as "1000.5".
        QTest::newRow("crédit, acompte en texte")
            << true << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT','montantPaye':'1000.50','clientId':'c1'}"
            << QStringList{"Paracétamol 500"} << QStringList{"1500"} << "3000" << "1000.5" << "CREDIT";
        // The 10 sent with a cash sale has no effect on the amounts: the paid sum is the total,
        // 1500. It does stay in the queued body, which is compared with the whole request further
        // down.
        QTest::newRow("acompte ignoré hors crédit")
            << true << "{'lignes':[{'medicamentId':'p1','quantite':1}],'modePaiement':'ESPECES','montantPaye':10}"
            << QStringList{"Paracétamol 500"} << QStringList{"1500"} << "1500" << "1500" << "PAYEE";
    }
    void lignesEtMontants()
    {
        QFETCH(bool, catalogueEnCache);
        QFETCH(QString, corps);
        QFETCH(QStringList, libelles);
        QFETCH(QStringList, prix);
        QFETCH(QString, total);
        QFETCH(QString, paye);
        QFETCH(QString, statut);
        MondeHorsLigne monde;
        if (catalogueEnCache)
            monde.mettre("/pharmacies/me/catalogue", catalogue);
        const auto r = monde.appliquer("POST", "/officine/ventes", corps.toUtf8().constData());
        // The result and its local id are both optional. Checking them here ends the test before
        // the dereferences that follow, since QVERIFY returns from the function when it fails.
        QVERIFY(r && r->localId);
        const QString id = *r->localId;
        // The number is taken from the reply itself, so its value is not pinned at this point; the
        // id and the total are, and no further key may appear. Its form is checked in
        // numerosHorsLigneUniques().
        QCOMPARE(r->reponse, QJsonValue(QJsonObject{{"id", id}, {"montantTotal", total},
                                                    {"numeroFacture", r->reponse["numeroFacture"]}}));

        const QJsonObject vente = monde.page("/officine/ventes/" + id).toObject();
        QCOMPARE(vente["montantTotal"].toString(), total);
        QCOMPARE(vente["montantPaye"].toString(), paye);
        QCOMPARE(vente["statut"].toString(), statut);
        const QJsonArray lignes = vente["lignes"].toArray();
        // This must come before the loop: QCOMPARE leaves the test on a mismatch, which keeps
        // libelles[i] and prix[i] within range.
        QCOMPARE(lignes.size(), libelles.size());
        for (qsizetype i = 0; i < lignes.size(); ++i) {
            // Line ids derive from the sale id and the position counted from 0, so the first line
            // of a sale ends in "-l0" and the second in "-l1".
            QCOMPARE(lignes[i]["id"].toString(), id + "-l" + QString::number(i));
            QCOMPARE(lignes[i]["libelle"].toString(), libelles[i]);
            QCOMPARE(lignes[i]["prixUnitaire"].toString(), prix[i]);
        }
        // Le corps en file est celui de la requête, daté du moment de la vente, avec le
        // numéro de son ticket.
        QJsonObject attendu = j(corps.toUtf8().constData()).toObject();
        // The expected instant is the same fixed one in every test that checks a date, down to the
        // millisecond. The two keys inserted here are the only additions allowed to the request.
        attendu.insert("effectueLe", "2024-03-09T15:30:12.345Z");
        attendu.insert("numeroHorsLigne", vente["numeroFacture"].toString());
        // Comparing with an optional makes an absent body fail the test instead of being
        // dereferenced.
        QCOMPARE(r->corps, std::optional<QJsonValue>(attendu));
    }

    // Le stock baisse sans passer sous 0 ; à 0 le produit est en rupture.
    void stocks_data()
    {
        QTest::addColumn<QString>("corps");
        QTest::addColumn<QString>("produit");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("statut");
        // None of these rows gives a payment mode, so the stock has to change without one. Here p1
        // goes from 10 to 10 − 4 = 6 and stays active.
        QTest::newRow("baisse") << "{'lignes':[{'medicamentId':'p1','quantite':4}]}" << "p1" << 6.0 << "ACTIF";
        QTest::newRow("jusqu'à 0") << "{'lignes':[{'medicamentId':'p2','quantite':3}]}" << "p2" << 0.0 << "RUPTURE";
        // 3 − 9 would be −6; the stock is held at 0 and the sale is still accepted.
        QTest::newRow("plus que le stock") << "{'lignes':[{'medicamentId':'p2','quantite':9}]}" << "p2" << 0.0
                                           << "RUPTURE";
        // Reaching 0 replaces even the withdrawn status: p3 has 2 in stock, 2 are sold, and it
        // becomes RUPTURE. The next row sells only 1, leaves 1, and keeps RETIRE.
        QTest::newRow("retiré vendu à 0") << "{'lignes':[{'medicamentId':'p3','quantite':2}]}" << "p3" << 0.0
                                          << "RUPTURE";
        QTest::newRow("retiré reste retiré") << "{'lignes':[{'medicamentId':'p3','quantite':1}]}" << "p3" << 1.0
                                             << "RETIRE";
        // Two lines name p1, for 1 and 5. Only the first is deducted, so 10 − 1 = 9 is expected,
        // not 4. Adding up the quantities per product would change this result.
        QTest::newRow("première ligne du produit seulement")
            << "{'lignes':[{'medicamentId':'p1','quantite':1},{'medicamentId':'p1','quantite':5}]}" << "p1" << 9.0
            << "ACTIF";
        QTest::newRow("produit sans ligne") << "{'lignes':[{'medicamentId':'p2','quantite':1}]}" << "p1" << 10.0
                                            << "ACTIF";
    }
    void stocks()
    {
        QFETCH(QString, corps);
        QFETCH(QString, produit);
        QFETCH(double, stock);
        QFETCH(QString, statut);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        QVERIFY(monde.appliquer("POST", "/officine/ventes", corps.toUtf8().constData()));
        // The leading :: is needed because the local variable fetched under the same name hides
        // the helper function.
        const QJsonObject p = ::produit(monde, produit);
        QCOMPARE(p["stock"].toDouble(), stock);
        QCOMPARE(p["statut"].toString(), statut);
        // A product that runs out changes status but stays on the page, so the catalogue keeps its
        // three entries in every row.
        QCOMPARE(monde.page("/pharmacies/me/catalogue").toArray().size(), 3);
        if (produit == "p1")
            QCOMPARE(p["dci"].toString(), QStringLiteral("x")); // champs non touchés gardés
    }

    // Client, pharmacie, liste des ventes (100 au plus), tableau de bord et caisse.
    void pagesDeLaVente()
    {
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        // 'horaires' here and 'notes' on the client below are there to be left out: the sale
        // copies a fixed set of fields from each record, and the comparisons further down would
        // fail if an extra one came through.
        monde.mettre("/pharmacies/me", "{'id':'ph','nom':'Pharmacie du Port','adresse':'Kaloum','telephone':'+224 1',"
                                       "'email':'a@b.gn','numeroAutorisation':'AUT-7','horaires':'8h-20h'}");
        monde.mettre("/pharmacies/me/clients", "[{'id':'c1','nom':'Mariama','telephone':'+224 2','adresse':'Dixinn','notes':'n'}]");
        QJsonArray anciennes;
        // The list starts full, with ids 0 to 99. The new sale goes in front and pushes out the
        // last entry, "99", so "98" must end the list.
        for (int i = 0; i < 100; ++i)
            anciennes.append(QJsonObject{{"id", QString::number(i)}});
        monde.mettre("/officine/ventes", anciennes);
        monde.mettre("/officine/dashboard", "{'ventesDuJour':{'total':1000,'nombre':2},'creditsEnCours':'500','valeurStock':9}");
        monde.mettre("/officine/caisse/courante", "{'id':'k','fondInitial':'50000','nombreVentes':1,'totalEncaisse':1000,'totalTheorique':51000}");

        const auto r = monde.appliquer("POST", "/officine/ventes",
                                       "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT',"
                                       "'montantPaye':1000,'clientId':'c1'}");
        QVERIFY(r);
        const QString id = *r->localId;
        const QJsonObject vente = monde.page("/officine/ventes/" + id).toObject();
        QCOMPARE(vente["client"], j("{'id':'c1','nom':'Mariama','telephone':'+224 2','adresse':'Dixinn'}"));
        QCOMPARE(vente["clientNom"].toString(), QStringLiteral("Mariama"));
        QCOMPARE(vente["clientTelephone"].toString(), QStringLiteral("+224 2"));
        QCOMPARE(vente["pharmacie"], j("{'nom':'Pharmacie du Port','adresse':'Kaloum','telephone':'+224 1',"
                                       "'email':'a@b.gn','numeroAutorisation':'AUT-7'}"));
        QCOMPARE(vente["modePaiement"].toString(), QStringLiteral("CREDIT"));

        const QStringList liste = ids(monde.page("/officine/ventes"));
        QCOMPARE(liste.size(), 100);
        QCOMPARE(liste.first(), id);
        QCOMPARE(liste.last(), QStringLiteral("98"));
        // The list entry is the same object as the detail page, not a shortened form, so both
        // pages have to be written from the same content.
        QCOMPARE(monde.page("/officine/ventes").toArray().first(), QJsonValue(vente));

        // The whole sale counts in the day's total, 1000 + 3000 = 4000, while outstanding credit
        // grows only by what is still due: 500 + (3000 − 1000) = 2500. The starting 500 is text
        // and comes back as a number.
        QCOMPARE(monde.page("/officine/dashboard"),
                 j("{'ventesDuJour':{'total':4000,'nombre':3},'creditsEnCours':2500,'valeurStock':9}"));
        // The drawer counts the deposit and not the price of the sale: 1000 + 1000 = 2000
        // collected, and 51000 + 1000 = 52000 expected. The sale still adds one to the count, and
        // the opening float keeps its text form.
        QCOMPARE(monde.page("/officine/caisse/courante"),
                 j("{'id':'k','fondInitial':'50000','nombreVentes':2,'totalEncaisse':2000,'totalTheorique':52000}"));
    }

    // Les noms et téléphone du corps passent avant ceux du client ; sans l'un ni l'autre : null.
    void nomDuClient_data()
    {
        QTest::addColumn<QString>("corps");
        QTest::addColumn<QJsonValue>("nom");
        QTest::addColumn<QJsonValue>("client");
        // A typed name replaces only the name shown on the sale; the attached client record
        // remains that of c1. Fields the cached client lacks appear as null instead of being left
        // out.
        QTest::newRow("nom saisi") << "{'clientNom':'Saisi','clientId':'c1'}" << QJsonValue("Saisi")
                                   << j("{'id':'c1','nom':'Mariama','telephone':null,'adresse':null}");
        QTest::newRow("nom du client") << "{'clientId':'c1'}" << QJsonValue("Mariama")
                                       << j("{'id':'c1','nom':'Mariama','telephone':null,'adresse':null}");
        // An id that is not in the cached client list gives a null client and a null name; the
        // sale goes through all the same.
        QTest::newRow("client inconnu") << "{'clientId':'c9'}" << QJsonValue(QJsonValue::Null)
                                        << QJsonValue(QJsonValue::Null);
        QTest::newRow("aucun") << "{}" << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
    }
    void nomDuClient()
    {
        QFETCH(QString, corps);
        QFETCH(QJsonValue, nom);
        QFETCH(QJsonValue, client);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/clients", "[{'id':'c1','nom':'Mariama'}]");
        QJsonObject c = j(corps.toUtf8().constData()).toObject();
        c.insert("lignes", QJsonArray{});
        c.insert("modePaiement", "ESPECES");
        const auto r = monde.appliquer("POST", "/officine/ventes", c);
        const QJsonObject vente = monde.page("/officine/ventes/" + *r->localId).toObject();
        QCOMPARE(vente["clientNom"], nom);
        QCOMPARE(vente["client"], client);
        // No row supplies a phone number and no pharmacy page is cached. Both keys must be present
        // with null: an absent key would read as undefined, which is not equal to null.
        QCOMPARE(vente["clientTelephone"], QJsonValue(QJsonValue::Null));
        QCOMPARE(vente["pharmacie"], QJsonValue(QJsonValue::Null));
    }

    // Un crédit qui reste dû va en tête des listes de crédits de tous et de son client.
    void listesDeCredits_data()
    {
        QTest::addColumn<QString>("corps");
        QTest::addColumn<double>("restant"); // < 0 : aucune liste ne reçoit la vente
        QTest::newRow("crédit, acompte 0")
            << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT','montantPaye':0,'clientId':'c1'}"
            << 3000.0;
        QTest::newRow("crédit, acompte partiel")
            << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT','montantPaye':500,'clientId':'c1'}"
            << 2500.0;
        // The deposit covers the total, 3000 − 3000 = 0, so nothing is due and the sale enters no
        // credit list, although its payment mode is CREDIT.
        QTest::newRow("crédit soldé par l'acompte")
            << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT','montantPaye':3000,'clientId':'c1'}"
            << -1.0;
        QTest::newRow("espèces") << "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'ESPECES','clientId':'c1'}"
                                 << -1.0;
    }
    void listesDeCredits()
    {
        QFETCH(QString, corps);
        QFETCH(double, restant);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        monde.mettre("/officine/credits", "[{'id':'ancien','restant':10}]");
        monde.mettre("/officine/credits?clientId=c1", "[]");
        // This other client's page is the control: it must stay as it is in every row, since a
        // sale to c1 may reach only the general list and that of c1.
        monde.mettre("/officine/credits?clientId=c2", "[{'id':'autre','restant':10}]");
        const auto r = monde.appliquer("POST", "/officine/ventes", corps.toUtf8().constData());
        const QString id = *r->localId;
        QCOMPARE(ids(monde.page("/officine/credits?clientId=c2")), QStringList{"autre"});
        if (restant < 0) {
            QCOMPARE(ids(monde.page("/officine/credits")), QStringList{"ancien"});
            QCOMPARE(ids(monde.page("/officine/credits?clientId=c1")), QStringList{});
            return;
        }
        // The extra parentheses are required: the preprocessor would otherwise take the comma
        // inside the braces as a separator between macro arguments.
        QCOMPARE(ids(monde.page("/officine/credits")), (QStringList{id, "ancien"}));
        QCOMPARE(ids(monde.page("/officine/credits?clientId=c1")), QStringList{id});
        const QJsonObject entree = monde.page("/officine/credits?clientId=c1").toArray().first().toObject();
        QCOMPARE(entree["restant"].toDouble(), restant);
        QCOMPARE(entree["statut"].toString(), QStringLiteral("CREDIT"));
        QCOMPARE(entree["numeroFacture"], r->reponse["numeroFacture"]);
    }

    // Pages absentes : rien n'est créé, sauf le détail de la vente ; une caisse fermée (null) le reste.
    void pagesAbsentes()
    {
        MondeHorsLigne monde;
        // A page cached as null (closed drawer) differs from a page that is not cached at all,
        // which reads as undefined. The sale must turn neither into a real page.
        monde.mettre("/officine/caisse/courante", QJsonValue(QJsonValue::Null));
        const auto r = monde.appliquer("POST", "/officine/ventes", "{'lignes':[],'modePaiement':'CREDIT','montantPaye':0}");
        QVERIFY(r);
        for (const char *chemin : {"/officine/ventes", "/officine/dashboard", "/officine/credits", "/pharmacies/me/catalogue"})
            QVERIFY2(monde.page(chemin).isUndefined(), chemin);
        QCOMPARE(monde.page("/officine/caisse/courante"), QJsonValue(QJsonValue::Null));
        QVERIFY(monde.page("/officine/ventes/" + *r->localId).isObject());
    }

    // Règlement : payé augmenté, soldé quand plus un centime n'est dû, retiré des crédits une
    // fois soldé. Les montants sont exacts au centime : 0,0005 s'arrondit au centime.
    void reglement_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("paye");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<double>("restant"); // < 0 : retiré des listes de crédits
        QTest::addColumn<double>("creditsEnCours");
        // v1 starts with 4000 in total and 500 paid, hence 3500 due, and the dashboard starts at
        // 5000. Paying 1000 gives 1500 paid, 2500 due and 4000 outstanding.
        QTest::newRow("partiel") << "1000" << "1500" << "CREDIT" << 2500.0 << 4000.0;
        QTest::newRow("partiel, montant texte") << "'1000'" << "1500" << "CREDIT" << 2500.0 << 4000.0;
        QTest::newRow("solde exact") << "3500" << "4000" << "PAYEE" << -1.0 << 1500.0;
        // 3499.995 rounds to 3500.00, which settles the sale exactly: 500 + 3500 = 4000 paid, and
        // 5000 − 3500 = 1500 left outstanding.
        QTest::newRow("décimales au-delà du centime") << "3499.995" << "4000" << "PAYEE" << -1.0 << 1500.0;
        // One cent due is enough to stay in credit: 500 + 3499.99 = 3999.99, so v1 keeps its place
        // in the lists with 0.01 remaining.
        QTest::newRow("reste 0,01") << "3499.99" << "3999.99" << "CREDIT" << 0.01 << 1500.01;
        // En double, 0,1 + 0,2 n'était pas 0,3 : un reste de 0,3 réglé par 0,1 puis 0,2 gardait un reliquat.
        QTest::newRow("centimes exacts") << "3499.7" << "3999.7" << "CREDIT" << 0.3 << 1500.3;
        // An overpayment is recorded as given, 500 + 9000 = 9500, and not capped at the total. The
        // dashboard figure is held at 0, where 5000 − 9000 would be negative.
        QTest::newRow("trop payé") << "9000" << "9500" << "PAYEE" << -1.0 << 0.0;
    }
    void reglement()
    {
        QFETCH(QString, montant);
        QFETCH(QString, paye);
        QFETCH(QString, statut);
        QFETCH(double, restant);
        QFETCH(double, creditsEnCours);
        MondeHorsLigne monde;
        const char *vente = "{'id':'v1','montantTotal':'4000','montantPaye':'500','statut':'CREDIT','lignes':[]}";
        // v1 sits second on purpose: the settlement has to find it by id, update it in place and
        // leave v0 untouched.
        monde.mettre("/officine/ventes", QJsonArray{j("{'id':'v0','statut':'PAYEE'}"), j(vente)});
        monde.mettre("/officine/ventes/v1", vente);
        monde.mettre("/officine/credits",
                     "[{'id':'v1','montantTotal':'4000','montantPaye':'500','statut':'CREDIT','restant':3500},"
                     "{'id':'v2','restant':0.0005},{'id':'v3','restant':200}]");
        monde.mettre("/officine/credits?clientId=c1",
                     "[{'id':'v1','montantTotal':'4000','montantPaye':'500','statut':'CREDIT','restant':3500}]");
        monde.mettre("/officine/dashboard", "{'creditsEnCours':5000,'ventesDuJour':{'total':1,'nombre':1}}");

        // The row's text is pasted into the JSON as it stands, so a row testing a text amount has
        // to bring its own quotes.
        const auto r = monde.appliquer("POST", "/officine/ventes/v1/reglement",
                                       ("{'montant':" + montant + "}").toUtf8().constData());
        QVERIFY(r);
        // A settlement creates no object, so there is no local id, and it returns no replacement
        // body, unlike a sale, whose body gains a date and a number.
        QVERIFY(!r->localId && !r->corps);

        const QJsonObject detail = monde.page("/officine/ventes/v1").toObject();
        QCOMPARE(detail["montantPaye"].toString(), paye);
        QCOMPARE(detail["statut"].toString(), statut);
        QCOMPARE(r->reponse, QJsonValue(detail)); // la réponse vient du détail
        QCOMPARE(monde.page("/officine/ventes").toArray()[1], QJsonValue(detail));
        QCOMPARE(monde.page("/officine/ventes").toArray()[0], j("{'id':'v0','statut':'PAYEE'}"));

        // v2 (reste 0,0005) quitte la liste même sans avoir été réglé.
        for (const char *chemin : {"/officine/credits", "/officine/credits?clientId=c1"}) {
            const QJsonArray credits = monde.page(chemin).toArray();
            // The general list also holds v3, which stays in every row; the client's list holds v1
            // alone and becomes empty once it is settled.
            const QStringList attendus = QString(chemin).contains("clientId")
                ? (restant < 0 ? QStringList{} : QStringList{"v1"})
                : (restant < 0 ? QStringList{"v3"} : QStringList{"v1", "v3"});
            QCOMPARE(ids(credits), attendus);
            if (restant >= 0) {
                // The remainder is a floating-point number, so it is compared within a tolerance.
                // 1e-9 is far below a cent, and an error of 0.01 would still fail.
                QVERIFY(qAbs(credits[0]["restant"].toDouble() - restant) < 1e-9);
                QCOMPARE(credits[0]["montantPaye"].toString(), paye);
            }
        }
        QVERIFY(qAbs(monde.page("/officine/dashboard")["creditsEnCours"].toDouble() - creditsEnCours) < 1e-9);
        // A settlement is not a new sale: the day's total and count must not move.
        QCOMPARE(monde.page("/officine/dashboard")["ventesDuJour"], j("{'total':1,'nombre':1}"));
    }

    // La réponse : le détail, sinon la liste des ventes, sinon une liste de crédits, sinon l'id.
    void reponseDuReglement_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("liste");
        QTest::addColumn<bool>("credits");
        QTest::addColumn<QString>("source");
        QTest::newRow("détail") << true << true << true << "detail";
        QTest::newRow("liste") << false << true << true << "liste";
        QTest::newRow("crédits") << false << false << true << "credits";
        QTest::newRow("rien en cache") << false << false << false << "";
    }
    void reponseDuReglement()
    {
        QFETCH(bool, detail);
        QFETCH(bool, liste);
        QFETCH(bool, credits);
        QFETCH(QString, source);
        MondeHorsLigne monde;
        // Each cached copy of v1 carries a 'source' mark that the settlement leaves alone, so the
        // reply shows which page it was built from.
        if (detail)
            monde.mettre("/officine/ventes/v1", "{'id':'v1','montantTotal':'4000','montantPaye':'0','source':'detail'}");
        if (liste)
            monde.mettre("/officine/ventes", "[{'id':'v1','montantTotal':'4000','montantPaye':'0','source':'liste'}]");
        if (credits)
            monde.mettre("/officine/credits", "[{'id':'v1','montantTotal':'4000','montantPaye':'0','restant':4000,'source':'credits'}]");
        // 4000 settles v1 completely, which takes it out of the credit lists. In the row where
        // only that list is cached, the reply must still be the updated entry, so it has to be
        // kept before the removal.
        const auto r = monde.appliquer("POST", "/officine/ventes/v1/reglement", "{'montant':4000}");
        if (source.isEmpty()) {
            QCOMPARE(r->reponse, j("{'id':'v1'}"));
            return;
        }
        QCOMPARE(r->reponse["source"].toString(), source);
        QCOMPARE(r->reponse["statut"].toString(), QStringLiteral("PAYEE"));
        QCOMPARE(r->reponse["montantPaye"].toString(), QStringLiteral("4000"));
    }

    // Deux ventes hors ligne dans la même seconde : des numéros distincts, la forme usuelle
    // pour la première ; chacun part avec sa vente pour être montré à côté de celui du serveur.
    void numerosHorsLigneUniques()
    {
        // No sales list is cached, and pagesAbsentes() shows that a sale does not create one. The
        // numbers must therefore stay distinct without relying on that page.
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        QStringList numeros;
        for (int i = 0; i < 3; ++i) {
            const auto r = monde.appliquer("POST", "/officine/ventes", "{'lignes':[{'medicamentId':'p1','quantite':1}],'modePaiement':'ESPECES'}");
            QVERIFY(r && r->corps);
            numeros << r->reponse["numeroFacture"].toString();
            QCOMPARE(r->corps->toObject().value("numeroHorsLigne").toString(), numeros.last());
        }
        const QString base = numeros.first();
        // Only the prefix and the length are checked, not the digits. The suffix then starts at 2:
        // the second sale gets "-2" and the third "-3".
        QVERIFY(base.startsWith("HL-") && base.size() == QStringLiteral("HL-20240309-153012").size());
        QCOMPARE(numeros, (QStringList{base, base + "-2", base + "-3"}));
    }

    // Le tiroir hors ligne : fond et espèces (ventes en espèces, acomptes, remboursements) ;
    // carte et mobile money à côté. Une caisse sans les champs détaillés n'en reçoit pas.
    void tiroir_data()
    {
        QTest::addColumn<QString>("ecriture"); // vente : mode et acompte ; sinon règlement
        QTest::addColumn<QString>("attendue");
        // Each row starts from 1000 collected and 51000 expected in the drawer. The cash sale of 2
        // × 1500 = 3000 raises both, to 4000 and 54000.
        QTest::newRow("espèces") << "ESPECES"
                                 << "{'id':'k','fondInitial':'50000','nombreVentes':2,'totalEncaisse':4000,'totalTheorique':54000,"
                                    "'totalEspeces':4000,'totalCarte':0,'totalMobileMoney':0,'totalReglements':0}";
        // Card money counts as collected, 1000 + 3000 = 4000, but never enters the drawer, so the
        // expected cash stays at 51000.
        QTest::newRow("carte") << "CARTE"
                               << "{'id':'k','fondInitial':'50000','nombreVentes':2,'totalEncaisse':4000,'totalTheorique':51000,"
                                  "'totalEspeces':1000,'totalCarte':3000,'totalMobileMoney':0,'totalReglements':0}";
        QTest::newRow("mobile money") << "MOBILE_MONEY"
                                      << "{'id':'k','fondInitial':'50000','nombreVentes':2,'totalEncaisse':4000,'totalTheorique':51000,"
                                         "'totalEspeces':1000,'totalCarte':0,'totalMobileMoney':3000,'totalReglements':0}";
        QTest::newRow("crédit, acompte au tiroir") << "CREDIT"
                                                   << "{'id':'k','fondInitial':'50000','nombreVentes':2,'totalEncaisse':1500,'totalTheorique':51500,"
                                                      "'totalEspeces':1500,'totalCarte':0,'totalMobileMoney':0,'totalReglements':0}";
        // A repayment of 700 is cash without a sale: the expected drawer rises to 51700 and the
        // cash total to 1700, while the number of sales and the collected total stay put.
        QTest::newRow("remboursement") << "REGLEMENT"
                                       << "{'id':'k','fondInitial':'50000','nombreVentes':1,'totalEncaisse':1000,'totalTheorique':51700,"
                                          "'totalEspeces':1700,'totalCarte':0,'totalMobileMoney':0,'totalReglements':700}";
        QTest::newRow("cinq champs, carte") << "CARTE5"
                                            << "{'id':'k','fondInitial':'50000','nombreVentes':2,'totalEncaisse':4000,'totalTheorique':51000}";
        QTest::newRow("cinq champs, remboursement") << "REGLEMENT5"
                                                    << "{'id':'k','fondInitial':'50000','nombreVentes':1,'totalEncaisse':1000,'totalTheorique':51700}";
    }
    void tiroir()
    {
        QFETCH(QString, ecriture);
        QFETCH(QString, attendue);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        // The final 5 is only a mark for the drawer with five fields. It has to be cut off before
        // the name is used as a payment mode or compared with REGLEMENT.
        const bool cinq = ecriture.endsWith('5');
        if (cinq)
            ecriture.chop(1);
        const QString k = "{'id':'k','fondInitial':'50000','nombreVentes':1,'totalEncaisse':1000,'totalTheorique':51000"
            + QString(cinq ? "" : ",'totalEspeces':1000,'totalCarte':0,'totalMobileMoney':0,'totalReglements':0") + "}";
        monde.mettre("/officine/caisse/courante", k.toUtf8().constData());
        if (ecriture == "REGLEMENT") {
            monde.mettre("/officine/ventes/v1", "{'id':'v1','montantTotal':'4000','montantPaye':'0','statut':'CREDIT'}");
            QVERIFY(monde.appliquer("POST", "/officine/ventes/v1/reglement", "{'montant':700}"));
        } else {
            // 2 × 1 500 GNF ; à crédit, 500 d'acompte.
            const QString corps = "{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'" + ecriture + "'"
                + (ecriture == "CREDIT" ? ",'montantPaye':500,'clientId':'c1'" : "") + "}";
            QVERIFY(monde.appliquer("POST", "/officine/ventes", corps.toUtf8().constData()));
        }
        // The whole page is compared, so in the rows with five fields a detailed total added by
        // mistake fails the test.
        QCOMPARE(monde.page("/officine/caisse/courante"), j(attendue.toUtf8().constData()));
    }

    // The steps build on each other: the sale needs the drawer opened just before, and the closing
    // acts on the drawer the sale has updated.
    void caisse()
    {
        MondeHorsLigne monde;
        const auto ouverte = monde.appliquer("POST", "/officine/caisse/ouvrir", "{'fondInitial':50000.50}");
        QVERIFY(ouverte && ouverte->localId);
        // The opening float is stored as text without its trailing zero, while the totals are
        // numbers. The expected cash starts at the float itself, 50000.5, and all detailed totals
        // exist from the start at 0.
        const QJsonObject attendue{{"id", *ouverte->localId}, {"fondInitial", "50000.5"},
                                   {"ouvertAt", "2024-03-09T15:30:12.345Z"}, {"nombreVentes", 0},
                                   {"totalEncaisse", 0}, {"totalTheorique", 50000.5}, {"totalEspeces", 0},
                                   {"totalCarte", 0}, {"totalMobileMoney", 0}, {"totalReglements", 0}};
        // Datée du moment où elle a été faite : les ventes d'après tombent dans cette caisse au rejeu.
        QCOMPARE(ouverte->corps, std::optional(j("{'fondInitial':50000.50,'effectueLe':'2024-03-09T15:30:12.345Z'}")));
        QCOMPARE(ouverte->reponse, QJsonValue(attendue));
        QCOMPARE(monde.page("/officine/caisse/courante"), QJsonValue(attendue));

        // Une vente en espèces ouverte hors ligne s'ajoute à la caisse.
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        // The catalogue had to be cached first, or the line would be priced at 0. One p1 in cash
        // gives 50000.5 + 1500 = 51500.5.
        monde.appliquer("POST", "/officine/ventes", "{'lignes':[{'medicamentId':'p1','quantite':1}],'modePaiement':'ESPECES'}");
        QCOMPARE(monde.page("/officine/caisse/courante")["totalTheorique"].toDouble(), 51500.5);

        const auto fermee = monde.appliquer("POST", "/officine/caisse/fermer", "{'montantReel':51000}");
        QVERIFY(fermee && !fermee->localId);
        // The counted amount, 51000, is sent as entered even though it differs from the expected
        // 51500.5; only the time is added.
        QCOMPARE(fermee->corps, std::optional(j("{'montantReel':51000,'effectueLe':'2024-03-09T15:30:12.345Z'}")));
        QCOMPARE(fermee->reponse["fermeAt"].toString(), QStringLiteral("2024-03-09T15:30:12.345Z"));
        QVERIFY(fermee->reponse["id"].toString().startsWith("off-"));
        // Closing must store null, not erase the entry: the page still has to be found in the
        // cache, and its value then has to be null.
        QVERIFY(monde.cache.lire("/officine/caisse/courante"));
        QCOMPARE(monde.page("/officine/caisse/courante"), QJsonValue(QJsonValue::Null));
    }
};

// Runs the tests without a graphical environment. The .moc file is included after the class
// because Q_OBJECT is used in a source file, and the meta-object code needs the full class
// definition.
QTEST_GUILESS_MAIN(TestAppliersVentes)
#include "test_appliers_ventes.moc"
