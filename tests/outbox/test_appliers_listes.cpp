// Applicateurs sur des listes de formes inhabituelles : ids doubles, éléments sans id ou
// simples, id non texte, page qui n'est plus une liste, liste plus longue que sa coupe.

#include "monde_hors_ligne.h"

#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Applies offline writes to cached lists with unusual contents and checks that only the entries
// concerned change. Here the writes call ecriture.ecrireHorsLigne directly, with a parsed body and
// a key, instead of going through appliquer. Sales and settlements touch each entry that carries
// the id, whereas a customer update stops at the first one in a list. Each test builds its own
// world, so no cached page passes from one case to the next.
class TestAppliersListes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Seules les fiches du produit vendu changent ; les prix viennent de sa première fiche.
    void venteDansUnCatalogueInhabituel_data()
    {
        // libelles and total describe the recorded sale, apres the catalogue once the sale has
        // been applied.
        QTest::addColumn<QJsonValue>("catalogue");
        QTest::addColumn<QString>("lignes");
        QTest::addColumn<QStringList>("libelles");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QJsonValue>("apres");
        // Selling 2 brings the first p1 from 5 to 3. The second would fall to 1 - 2 = -1, so it
        // stops at 0 and becomes RUPTURE. The total is 2 x 1000, not 2 x 2000, and p2 is left
        // alone.
        QTest::newRow("id double : les deux fiches baissent, prix de la première")
            << j("[{'id':'p1','libelle':'A','prix':'1000','stock':5},{'id':'p2','stock':9},"
                 "{'id':'p1','libelle':'A bis','prix':'2000','stock':1}]")
            << "[{'medicamentId':'p1','quantite':2}]" << QStringList{"A"} << "2000"
            << j("[{'id':'p1','libelle':'A','prix':'1000','stock':3},{'id':'p2','stock':9},"
                 "{'id':'p1','libelle':'A bis','prix':'2000','stock':0,'statut':'RUPTURE'}]");
        // The number 7 and the text '7' are different ids. The first line finds the product, costs
        // 50 and lowers the stock from 4 to 3; the second finds nothing, so it is labelled
        // "Produit" and adds 0.
        QTest::newRow("éléments simples, sans id, id nombre")
            << j("['texte',3,null,{'libelle':'sans id','stock':4},{'id':7,'libelle':'N','prix':50,'stock':4}]")
            << "[{'medicamentId':7,'quantite':1},{'medicamentId':'7','quantite':1}]" << QStringList{"N", "Produit"}
            << "50"
            << j("['texte',3,null,{'libelle':'sans id','stock':4},{'id':7,'libelle':'N','prix':50,'stock':3}]");
        // A catalogue that is not a list cannot be searched, even though this object has the right
        // id. The sale is still recorded, with the fallback label and a total of 0.
        QTest::newRow("catalogue objet") << j("{'id':'p1','prix':'1000','stock':5}")
                                         << "[{'medicamentId':'p1','quantite':1}]" << QStringList{"Produit"} << "0"
                                         << j("{'id':'p1','prix':'1000','stock':5}");
        // An element equal to the id sold is not a product: only an object whose id field matches
        // counts.
        QTest::newRow("liste de textes") << j("['p1','p2']") << "[{'medicamentId':'p1','quantite':1}]"
                                         << QStringList{"Produit"} << "0" << j("['p1','p2']");
    }
    void venteDansUnCatalogueInhabituel()
    {
        QFETCH(QJsonValue, catalogue);
        QFETCH(QString, lignes);
        QFETCH(QStringList, libelles);
        QFETCH(QString, total);
        QFETCH(QJsonValue, apres);
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", catalogue);
        // lignes is still text at this point, so it is joined into the body before the whole is
        // parsed.
        const auto r = monde.ecriture.ecrireHorsLigne(
            "POST", "/officine/ventes", j(("{'modePaiement':'ESPECES','lignes':" + lignes + "}").toUtf8().constData()),
            "cle");
        QVERIFY(r);
        QCOMPARE(r->reponse["montantTotal"].toString(), total);
        const QJsonArray lignesVente = monde.page("/officine/ventes/" + *r->localId)["lignes"].toArray();
        // The size is compared first because the loop only visits the expected labels; an extra
        // line in the sale would otherwise go unnoticed.
        QCOMPARE(lignesVente.size(), libelles.size());
        for (qsizetype i = 0; i < libelles.size(); ++i)
            QCOMPARE(lignesVente[i]["libelle"].toString(), libelles[i]);
        QCOMPARE(monde.page("/pharmacies/me/catalogue"), apres);
    }

    // Une liste des ventes plus longue que 100 est coupée à 100 ; une page des ventes qui
    // n'est plus une liste est laissée, le détail de la vente est écrit quand même.
    void listeDesVentes_data()
    {
        QTest::addColumn<int>("avant"); // < 0 : la page est un objet
        QTest::newRow("150 ventes") << 150;
        QTest::newRow("vide") << 0;
        QTest::newRow("objet") << -1;
    }
    void listeDesVentes()
    {
        QFETCH(int, avant);
        MondeHorsLigne monde;
        // With avant at -1 the loop does not run, and this array is not used for the page.
        QJsonArray anciennes;
        // Each old sale has its position as id, which lets the last loop check the order.
        for (int i = 0; i < avant; ++i)
            anciennes.append(QJsonObject{{"id", QString::number(i)}});
        monde.mettre("/officine/ventes", avant < 0 ? j("{'total':3}") : QJsonValue(anciennes));
        const auto r = monde.ecriture.ecrireHorsLigne("POST", "/officine/ventes",
                                                      j("{'modePaiement':'ESPECES','lignes':[]}"), "cle");
        QVERIFY(r);
        // Checked before the branch, so it holds for all three rows, including the one whose list
        // cannot be updated.
        QVERIFY(monde.page("/officine/ventes/" + *r->localId).isObject());
        if (avant < 0) {
            QCOMPARE(monde.page("/officine/ventes"), j("{'total':3}"));
            return;
        }
        const QJsonArray ventes = monde.page("/officine/ventes").toArray();
        // From 150 old sales, adding one gives 151, cut to 100: the new one, then old ids 0 to 98.
        // From an empty list the result is 1.
        QCOMPARE(ventes.size(), qMin(avant + 1, 100));
        QCOMPARE(ventes.first()["id"].toString(), *r->localId);
        // The new sale pushes the others down by one, so position i holds old id i - 1. The cut
        // must therefore drop the end of the list.
        for (qsizetype i = 1; i < ventes.size(); ++i)
            QCOMPARE(ventes[i]["id"].toString(), QString::number(i - 1));
    }

    // Règlement : chaque entrée de la vente est réglée ; les crédits soldés ou sans reste
    // partent, les éléments qui ne sont pas des objets restent.
    void reglementDansUneListeInhabituelle()
    {
        MondeHorsLigne monde;
        monde.mettre("/officine/credits",
                     "[{'id':'v1','montantTotal':'1000','montantPaye':'0','restant':1000},'note',"
                     "{'id':'v1','montantTotal':'1000','montantPaye':'100','restant':900},{'id':'x'},{'id':'y','restant':5}]");
        // The 400 is added to both v1 entries: 0 + 400 leaves 600, and 100 + 400 leaves 500. Entry
        // x has no restant, so it goes although another sale was paid; y still owes 5 and stays.
        const auto r = monde.ecriture.ecrireHorsLigne("POST", "/officine/ventes/v1/reglement", j("{'montant':400}"), "cle");
        QVERIFY(r);
        QCOMPARE(monde.page("/officine/credits"),
                 j("[{'id':'v1','montantTotal':'1000','montantPaye':'400','restant':600},'note',"
                   "{'id':'v1','montantTotal':'1000','montantPaye':'500','restant':500},{'id':'y','restant':5}]"));
        // The two v1 entries now differ, and the response is the first of them.
        QCOMPARE(r->reponse, j("{'id':'v1','montantTotal':'1000','montantPaye':'400','restant':600}"));
    }

    // Un produit dont la modification change l'id est ensuite vendu sous son nouvel id.
    void produitRenommePuisVendu()
    {
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/catalogue", "[{'id':'p1','libelle':'A','prix':'300','stock':4}]");
        // The body's id replaces the cached one, so p1 no longer exists when the sale runs. These
        // two writes cannot be swapped.
        QVERIFY(monde.ecriture.ecrireHorsLigne("PATCH", "/pharmacies/me/catalogue/p1", j("{'id':'p9','libelle':'B'}"), "c1"));
        const auto r = monde.ecriture.ecrireHorsLigne(
            "POST", "/officine/ventes",
            j("{'modePaiement':'ESPECES','lignes':[{'medicamentId':'p9','quantite':1},{'medicamentId':'p1','quantite':1}]}"),
            "c2");
        // Only the p9 line finds a product: 300 + 0 = 300, and the stock goes from 4 to 3. The p1
        // line changes nothing.
        QCOMPARE(r->reponse["montantTotal"].toString(), QStringLiteral("300"));
        QCOMPARE(monde.page("/pharmacies/me/catalogue"), j("[{'id':'p9','libelle':'B','prix':'300','stock':3}]"));
    }

    // Un client porté deux fois par une liste : seule sa première fiche est modifiée.
    void clientDouble()
    {
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/clients", "[{'id':'c1','nom':'A'},{'id':'c2','nom':'B'},{'id':'c1','nom':'A2'}]");
        monde.mettre("/pharmacies/me/clients?q=a", "[{'id':'c1','nom':'A'}]");
        monde.mettre("/pharmacies/me/clients/c1", "{'id':'c1','nom':'A','ventes':[]}");
        QVERIFY(monde.ecriture.ecrireHorsLigne("PATCH", "/pharmacies/me/clients/c1", j("{'nom':'Awa'}"), "cle"));
        const char *fiche = "{'id':'c1','nom':'Awa','telephone':null,'adresse':null,'notes':null}";
        QCOMPARE(monde.page("/pharmacies/me/clients")[0], j(fiche));
        // The second c1 keeps exactly its seeded keys, without even the null fields that the
        // update gives to the first.
        QCOMPARE(monde.page("/pharmacies/me/clients")[2], j("{'id':'c1','nom':'A2'}"));
        // The limit of one entry applies to each page separately, so the search page has its own
        // first c1 updated too.
        QCOMPARE(monde.page("/pharmacies/me/clients?q=a")[0], j(fiche));
        QCOMPARE(monde.page("/pharmacies/me/clients/c1")["nom"].toString(), QStringLiteral("Awa"));
    }
};

QTEST_GUILESS_MAIN(TestAppliersListes)
#include "test_appliers_listes.moc"
