// Produit créé ou modifié, réception de stock et ajustement, hors ligne.

#include "monde_hors_ligne.h"

#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Checks how offline writes on products and stock change the cached catalogue and lot lists.
// Creating or updating a product works on its own fields, while a reception or an adjustment names
// the product by medicamentId: the first adds to the stock, the second replaces it, and both may
// change the status. The tests seed the pages, write with appliquer, then read the catalogue back
// through two small helpers, by position or by id. Prices are expected as short decimal text,
// whether they were sent as numbers or as text.
QJsonObject premier(MondeHorsLigne &monde, const QString &chemin)
{
    return monde.page(chemin).toArray().first().toObject();
}

// Looks the product up by text id and returns a copy, so changing it would not change the cache.
// When the page is absent or not a list, toArray gives an empty array and the result is an empty
// object, whose stock then reads 0 and whose statut reads as empty text.
QJsonObject produit(MondeHorsLigne &monde, const QString &id)
{
    for (const QJsonValue &p : monde.page("/pharmacies/me/catalogue").toArray())
        if (p[QLatin1String("id")] == id)
            return p.toObject();
    return {};
}

} // namespace

// Each row runs in a new MondeHorsLigne, so stock and status do not carry over to the next.
class TestAppliersStock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nouveauProduit_data()
    {
        QTest::addColumn<QString>("corps");
        QTest::addColumn<QJsonValue>("attendu"); // sans id
        // The price 2500 becomes '2500' and 1800.50 becomes '1800.5'. code and photoKey are not in
        // the body, yet they must be present as null, so that the record has the same keys however
        // little was sent.
        QTest::newRow("complet, stock 3")
            << "{'libelle':'Amoxicilline','prix':2500,'prixAchat':1800.50,'stock':3,'seuilAlerte':2,"
               "'necessiteOrdonnance':true,'dci':'amoxicilline','codeBarre':'123','forme':'gélule','dosage':'500 mg',"
               "'conditionnement':'boîte','categorie':'antibiotique','fabricant':'Lab','description':'d'}"
            << j("{'libelle':'Amoxicilline','prix':'2500','prixAchat':'1800.5','stock':3,'seuilAlerte':2,"
                 "'necessiteOrdonnance':true,'dci':'amoxicilline','code':null,'codeBarre':'123','forme':'gélule',"
                 "'dosage':'500 mg','conditionnement':'boîte','categorie':'antibiotique','fabricant':'Lab',"
                 "'description':'d','photoKey':null,'statut':'ACTIF'}");
        // A price sent as text is shortened too: '12.50' becomes '12.5'. Without a value in the
        // body, seuilAlerte is 5 and necessiteOrdonnance false, while the other missing fields are
        // null. A stock of 0 sets RUPTURE from the start.
        QTest::newRow("minimal, stock 0 : rupture")
            << "{'libelle':'Sirop','prix':'12.50','stock':0}"
            << j("{'libelle':'Sirop','prix':'12.5','prixAchat':null,'stock':0,'seuilAlerte':5,"
                 "'necessiteOrdonnance':false,'dci':null,'code':null,'codeBarre':null,'forme':null,'dosage':null,"
                 "'conditionnement':null,'categorie':null,'fabricant':null,'description':null,'photoKey':null,"
                 "'statut':'RUPTURE'}");
        // A missing stock is stored as the number 0, not as null, and so leads to the same status.
        QTest::newRow("sans stock : 0, rupture")
            << "{'libelle':'Gel','prix':900}"
            << j("{'libelle':'Gel','prix':'900','prixAchat':null,'stock':0,'seuilAlerte':5,"
                 "'necessiteOrdonnance':false,'dci':null,'code':null,'codeBarre':null,'forme':null,'dosage':null,"
                 "'conditionnement':null,'categorie':null,'fabricant':null,'description':null,'photoKey':null,"
                 "'statut':'RUPTURE'}");
    }
    void nouveauProduit()
    {
        QFETCH(QString, corps);
        QFETCH(QJsonValue, attendu);
        MondeHorsLigne monde;
        // One product is already listed, to show that the new one goes in front and leaves it as
        // it was.
        monde.mettre("/pharmacies/me/catalogue", "[{'id':'p1','libelle':'A'}]");
        const auto r = monde.appliquer("POST", "/pharmacies/me/catalogue", corps.toUtf8().constData());
        QVERIFY(r && r->localId);
        QJsonObject fiche = attendu.toObject();
        // The id is drawn during the write, so it is added to the expected record only now.
        fiche.insert("id", *r->localId);
        QCOMPARE(r->reponse, QJsonValue(fiche));
        QCOMPARE(monde.page("/pharmacies/me/catalogue"), QJsonValue(QJsonArray{fiche, j("{'id':'p1','libelle':'A'}")}));
        // Creating a product hands back no body of its own, whereas a sale returns one in corps.
        QVERIFY(!r->corps);
    }

    void nouveauProduitSansCatalogue()
    {
        MondeHorsLigne monde;
        const auto r = monde.appliquer("POST", "/pharmacies/me/catalogue", "{'libelle':'Gel','prix':900}");
        QCOMPARE(r->reponse["libelle"].toString(), QStringLiteral("Gel"));
        // Without a cached catalogue none is created: a list holding just this product would pass
        // for the full catalogue. The response is complete all the same.
        QVERIFY(monde.page("/pharmacies/me/catalogue").isUndefined());
    }

    void majProduit_data()
    {
        QTest::addColumn<QString>("corps");
        QTest::addColumn<QJsonValue>("attendu");
        // Only the key that was sent changes; stock is in none of these bodies and must stay at 4.
        QTest::newRow("statut seul") << "{'statut':'RETIRE'}"
                                     << j("{'id':'p1','libelle':'A','prix':'1500','prixAchat':'900','dci':'x','statut':'RETIRE','stock':4}");
        // Prices go through the same short form as on creation: 1750.0 becomes '1750' and
        // '1000.50' becomes '1000.5'.
        QTest::newRow("prix donnés, en texte court")
            << "{'libelle':'B','prix':1750.0,'prixAchat':'1000.50'}"
            << j("{'id':'p1','libelle':'B','prix':'1750','prixAchat':'1000.5','dci':'x','statut':'ACTIF','stock':4}");
        // Here a missing field keeps its cached value, unlike a customer update, where it becomes
        // null.
        QTest::newRow("prix absents : gardés") << "{'libelle':'C','dci':'y'}"
                                               << j("{'id':'p1','libelle':'C','prix':'1500','prixAchat':'900','dci':'y','statut':'ACTIF','stock':4}");
    }
    void majProduit()
    {
        QFETCH(QString, corps);
        QFETCH(QJsonValue, attendu);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue",
                     "[{'id':'p0','libelle':'Z'},{'id':'p1','libelle':'A','prix':'1500','prixAchat':'900','dci':'x','statut':'ACTIF','stock':4}]");
        const auto r = monde.appliquer("PATCH", "/pharmacies/me/catalogue/p1", corps.toUtf8().constData());
        QVERIFY(r && !r->localId);
        QCOMPARE(r->reponse, attendu);
        // p0 must keep its place and gain no key, so the update touches the matching entry alone.
        QCOMPARE(monde.page("/pharmacies/me/catalogue"), QJsonValue(QJsonArray{j("{'id':'p0','libelle':'Z'}"), attendu}));

        // Produit absent du cache : seulement l'id.
        QCOMPARE(monde.appliquer("PATCH", "/pharmacies/me/catalogue/p9", corps.toUtf8().constData())->reponse,
                 j("{'id':'p9'}"));
    }

    // Le stock monte ; une rupture réapprovisionnée redevient active, un produit retiré le reste.
    void receptionStatut_data()
    {
        // stockAvant and quantite are JSON values so that a row can give a number or a text.
        QTest::addColumn<QString>("statutAvant");
        QTest::addColumn<QJsonValue>("stockAvant");
        QTest::addColumn<QJsonValue>("quantite");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("statut");
        // 0 + 5 = 5, and stock above zero ends the RUPTURE.
        QTest::newRow("rupture + 5") << "RUPTURE" << QJsonValue(0) << QJsonValue(5) << 5.0 << "ACTIF";
        // Receiving nothing leaves the stock at 0, so a reception alone is not enough to make the
        // product active.
        QTest::newRow("rupture + 0") << "RUPTURE" << QJsonValue(0) << QJsonValue(0) << 0.0 << "RUPTURE";
        QTest::newRow("retiré + 5") << "RETIRE" << QJsonValue(0) << QJsonValue(5) << 5.0 << "RETIRE";
        // The text "7" is read as a number before it is added: 3 + 7 = 10, not "37".
        QTest::newRow("actif + texte") << "ACTIF" << QJsonValue(3) << QJsonValue("7") << 10.0 << "ACTIF";
    }
    void receptionStatut()
    {
        QFETCH(QString, statutAvant);
        QFETCH(QJsonValue, stockAvant);
        QFETCH(QJsonValue, quantite);
        QFETCH(double, stock);
        QFETCH(QString, statut);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue",
                     QJsonArray{QJsonObject{{"id", "p1"}, {"libelle", "Doliprane"}, {"stock", stockAvant},
                                            {"statut", statutAvant}, {"prix", "1500"}}});
        const auto r = monde.appliquer("POST", "/officine/stock/reception",
                                       QJsonObject{{"medicamentId", "p1"}, {"quantite", quantite}});
        QVERIFY(r && r->localId);
        // The response holds nothing but the new id; the effect of a reception is seen in the
        // cached pages.
        QCOMPARE(r->reponse, QJsonValue(QJsonObject{{"id", *r->localId}}));
        QCOMPARE(produit(monde, "p1")["stock"].toDouble(), stock);
        QCOMPARE(produit(monde, "p1")["statut"].toString(), statut);
        // The other fields of the product must survive the change of stock.
        QCOMPARE(produit(monde, "p1")["prix"].toString(), QStringLiteral("1500"));
    }

    // Le lot va en tête des listes non filtrées et de celle du produit, pas des autres.
    void receptionLots()
    {
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", "[{'id':'p1','libelle':'Doliprane','stock':1,'statut':'ACTIF'}]");
        monde.mettre("/officine/fournisseurs", "[{'id':'f1','nom':'Ubipharm','telephone':'1'}]");
        // The three lot pages cover the cases: no filter, the product received, and another
        // product. l0 is there to show that the new lot goes in front.
        monde.mettre("/officine/stock/lots", "[{'id':'l0'}]");
        monde.mettre("/officine/stock/lots?medicamentId=p1", "[]");
        monde.mettre("/officine/stock/lots?medicamentId=p2", "[{'id':'l2'}]");
        // Seeded only to show that a reception leaves the alerts page as it is.
        monde.mettre("/officine/stock/alertes", "{'stockBas':[],'peremption':[]}");

        // The quantity is sent as text on purpose: the lot must hold the number 12, and the stock
        // must reach 1 + 12 = 13.
        const auto r = monde.appliquer("POST", "/officine/stock/reception",
                                       "{'medicamentId':'p1','quantite':'12','numeroLot':'LOT-9','datePeremption':'2026-01-31',"
                                       "'prixAchat':800,'fournisseurId':'f1'}");
        // The lot copies only id and libelle from the cached product and only nom from the
        // supplier, whose telephone is left out. prixAchat is sent but does not appear in the lot.
        const QJsonObject lot{{"id", *r->localId}, {"numeroLot", "LOT-9"}, {"datePeremption", "2026-01-31"},
                              {"quantite", 12}, {"medicament", QJsonObject{{"id", "p1"}, {"libelle", "Doliprane"}}},
                              {"fournisseur", QJsonObject{{"nom", "Ubipharm"}}}};
        QCOMPARE(monde.page("/officine/stock/lots"), QJsonValue(QJsonArray{lot, j("{'id':'l0'}")}));
        QCOMPARE(monde.page("/officine/stock/lots?medicamentId=p1"), QJsonValue(QJsonArray{lot}));
        QCOMPARE(monde.page("/officine/stock/lots?medicamentId=p2"), j("[{'id':'l2'}]"));
        QCOMPARE(monde.page("/officine/stock/alertes"), j("{'stockBas':[],'peremption':[]}"));
        QCOMPARE(produit(monde, "p1")["stock"].toDouble(), 13.0);
    }

    // Sans le produit ni le fournisseur en cache : libellé vide, fournisseur null, champs null.
    void receptionSansCache()
    {
        MondeHorsLigne monde;
        monde.mettre("/officine/stock/lots", "[]");
        const auto r = monde.appliquer("POST", "/officine/stock/reception",
                                       "{'medicamentId':'p1','quantite':3,'fournisseurId':'f9'}");
        // The product's id is kept even when its label is unknown, so the lot still says what was
        // received. Supplier f9 is in no cached list, so the whole object is null rather than one
        // without a name.
        QCOMPARE(monde.page("/officine/stock/lots"),
                 QJsonValue(QJsonArray{QJsonObject{{"id", *r->localId}, {"numeroLot", QJsonValue::Null},
                                                   {"datePeremption", QJsonValue::Null}, {"quantite", 3},
                                                   {"medicament", QJsonObject{{"id", "p1"}, {"libelle", ""}}},
                                                   {"fournisseur", QJsonValue::Null}}}));
        // The reception must not invent a catalogue from a product it knows only by id.
        QVERIFY(monde.page("/pharmacies/me/catalogue").isUndefined());
    }

    void ajustement_data()
    {
        // quantite is the counted stock, not a difference: starting from 2, an adjustment to 5
        // gives 5 and not 7.
        QTest::addColumn<QString>("statutAvant");
        QTest::addColumn<QJsonValue>("quantite");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("statut");
        // A positive count ends a RUPTURE, as a reception does.
        QTest::newRow("rupture à 5 : actif") << "RUPTURE" << QJsonValue(5) << 5.0 << "ACTIF";
        // A withdrawn product stays withdrawn when the count is positive, even though its stock is
        // updated.
        QTest::newRow("retiré à 5 : retiré") << "RETIRE" << QJsonValue(5) << 5.0 << "RETIRE";
        QTest::newRow("actif à 0 : rupture") << "ACTIF" << QJsonValue(0) << 0.0 << "RUPTURE";
        // Zero takes precedence over the old status: even RETIRE becomes RUPTURE. A later positive
        // count would then give ACTIF, as in the first row, so the withdrawn state is not
        // remembered.
        QTest::newRow("retiré à 0 : rupture") << "RETIRE" << QJsonValue(0) << 0.0 << "RUPTURE";
        // A count sent as text must be stored as the number 8.
        QTest::newRow("actif à 8, texte") << "ACTIF" << QJsonValue("8") << 8.0 << "ACTIF";
    }
    void ajustement()
    {
        QFETCH(QString, statutAvant);
        QFETCH(QJsonValue, quantite);
        QFETCH(double, stock);
        QFETCH(QString, statut);
        MondeHorsLigne monde;
        // The starting stock of 2 is not the expected result of any row, so a write that changed
        // nothing would be noticed.
        monde.mettre("/pharmacies/me/catalogue",
                     QJsonArray{QJsonObject{{"id", "p1"}, {"stock", 2}, {"statut", statutAvant}, {"libelle", "L"}}});
        const auto r = monde.appliquer("POST", "/officine/stock/ajustement",
                                       QJsonObject{{"medicamentId", "p1"}, {"nouvelleQuantite", quantite}});
        QVERIFY(r && r->localId);
        QCOMPARE(r->reponse, QJsonValue(QJsonObject{{"id", *r->localId}}));
        // The whole record is compared, which also checks that libelle is kept, that no key is
        // added and that stock is a number even when the count came as text.
        QCOMPARE(premier(monde, "/pharmacies/me/catalogue"),
                 (QJsonObject{{"id", "p1"}, {"stock", stock}, {"statut", statut}, {"libelle", "L"}}));
    }
};

QTEST_GUILESS_MAIN(TestAppliersStock)
#include "test_appliers_stock.moc"
