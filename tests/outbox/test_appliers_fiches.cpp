// Client créé ou modifié, fournisseur créé et profil de la pharmacie, hors ligne.

#include "monde_hors_ligne.h"

#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Runs offline writes on customers, suppliers and the pharmacy profile, then checks the response
// and what became of the cached pages. The tests seed pages with mettre, write with appliquer and
// read back with page. Cached pages belong to the account stored under cles::proprietaire, so
// changing that setting changes which pages mettre and page work on. An id made offline is known
// only after the write, so expected values are built from localId.
class TestAppliersFiches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // La liste complète et chaque recherche reçoivent le client ; les fiches et les autres
    // comptes non.
    void nouveauClient()
    {
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/clients", "[{'id':'c1','nom':'Mariama'}]");
        monde.mettre("/pharmacies/me/clients?q=fa", "[]");
        monde.mettre("/pharmacies/me/clients/c1", "{'id':'c1','nom':'Mariama','ventes':[]}");
        // The same path is filled under u2 and the account is then set back to u1. The write below
        // must run as u1, and the last check needs u2 to own an empty list of its own.
        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u2"));
        monde.mettre("/pharmacies/me/clients", "[]");
        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));

        const auto r = monde.appliquer("POST", "/pharmacies/me/clients", "{'nom':'Fatou','telephone':'+224 620'}");
        QVERIFY(r && r->localId);
        // Telephone comes from the body, while adresse and notes were not sent and must show up as
        // null rather than be missing. createdAt is compared with a literal, so the clock of this
        // world has to stand still.
        const QJsonObject client{{"id", *r->localId}, {"nom", "Fatou"}, {"telephone", "+224 620"},
                                 {"adresse", QJsonValue::Null}, {"notes", QJsonValue::Null},
                                 {"createdAt", "2024-03-09T15:30:12.345Z"}};
        QCOMPARE(r->reponse, QJsonValue(client));
        // The new customer goes in front of those already listed.
        QCOMPARE(monde.page("/pharmacies/me/clients"), QJsonValue(QJsonArray{client, j("{'id':'c1','nom':'Mariama'}")}));
        QCOMPARE(monde.page("/pharmacies/me/clients?q=fa"), QJsonValue(QJsonArray{client}));
        QCOMPARE(monde.page("/pharmacies/me/clients/c1"), j("{'id':'c1','nom':'Mariama','ventes':[]}"));

        // No page was seeded for the new id: the write must create it, with zero totals and no
        // sales, so that the record can be opened before the server knows it.
        QJsonObject detail = client;
        detail.insert("creditsEnCours", 0);
        detail.insert("totalAchats", 0);
        detail.insert("ventes", QJsonArray{});
        QCOMPARE(monde.page("/pharmacies/me/clients/" + *r->localId), QJsonValue(detail));

        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u2"));
        QCOMPARE(monde.page("/pharmacies/me/clients"), j("[]"));
    }

    // Les quatre champs viennent toujours du corps : un champ absent devient null.
    void majClient_data()
    {
        // The second row matters most: with only nom in the body, the seeded telephone '1',
        // adresse 'Kaloum' and notes 'n' must all end up null.
        QTest::addColumn<QString>("corps");
        QTest::addColumn<QJsonValue>("champs");
        QTest::newRow("tous") << "{'nom':'Awa B','telephone':'2','adresse':'Ratoma','notes':'vip'}"
                              << j("{'nom':'Awa B','telephone':'2','adresse':'Ratoma','notes':'vip'}");
        QTest::newRow("nom seul") << "{'nom':'Awa C'}"
                                  << j("{'nom':'Awa C','telephone':null,'adresse':null,'notes':null}");
    }
    void majClient()
    {
        QFETCH(QString, corps);
        QFETCH(QJsonValue, champs);
        MondeHorsLigne monde;
        // createdAt is not among the four fields of the body, so it shows whether the list entry
        // is patched or replaced.
        const char *avant = "{'id':'c1','nom':'Awa','telephone':'1','adresse':'Kaloum','notes':'n','createdAt':'t'}";
        monde.mettre("/pharmacies/me/clients", QJsonArray{j("{'id':'c0','nom':'Autre'}"), j(avant)});
        monde.mettre("/pharmacies/me/clients?q=aw", QJsonArray{j(avant)});
        // The detail page has another shape than the list entries: it carries creditsEnCours and
        // ventes, and no adresse, notes or createdAt.
        monde.mettre("/pharmacies/me/clients/c1", "{'id':'c1','nom':'Awa','telephone':'1','creditsEnCours':'300','ventes':[]}");

        const auto r = monde.appliquer("PATCH", "/pharmacies/me/clients/c1", corps.toUtf8().constData());
        // An update creates nothing, so there is no local id. The response holds the four fields
        // and the id, without createdAt.
        QVERIFY(r && !r->localId);
        QJsonObject reponse = champs.toObject();
        reponse.insert("id", "c1");
        QCOMPARE(r->reponse, QJsonValue(reponse));

        QJsonObject apres = j(avant).toObject();
        const QJsonObject nouveaux = champs.toObject();
        // insert replaces the value of an existing key. For "nom seul", telephone goes from '1' to
        // null while createdAt keeps 't'.
        for (auto c = nouveaux.begin(); c != nouveaux.end(); ++c)
            apres.insert(c.key(), c.value());
        QCOMPARE(monde.page("/pharmacies/me/clients"), QJsonValue(QJsonArray{j("{'id':'c0','nom':'Autre'}"), apres}));
        QCOMPARE(monde.page("/pharmacies/me/clients?q=aw"), QJsonValue(QJsonArray{apres}));
        // The detail page keeps its own creditsEnCours and ventes, and gains the adresse and notes
        // it did not have.
        QJsonObject detail = champs.toObject();
        detail.insert("id", "c1");
        detail.insert("creditsEnCours", "300");
        detail.insert("ventes", QJsonArray{});
        QCOMPARE(monde.page("/pharmacies/me/clients/c1"), QJsonValue(detail));
    }

    // Un client créé hors ligne puis une vente à crédit pour lui : le corps en file porte
    // l'id local, et la liste de crédits de ce client reçoit la vente.
    void clientPuisVente()
    {
        MondeHorsLigne monde;
        monde.mettre("/pharmacies/me/clients", "[]");
        monde.mettre("/pharmacies/me/catalogue", "[{'id':'p1','libelle':'A','prix':'1000','stock':5}]");
        // The customer has to come before the sale: the sale's body holds only the id, yet its
        // record must carry the name Fatou.
        const auto client = monde.appliquer("POST", "/pharmacies/me/clients", "{'nom':'Fatou'}");
        const QString idClient = *client->localId;
        // This page can only be seeded now, since its query contains the local id. It starts empty
        // so that the sale has a list to enter.
        monde.mettre("/officine/credits?clientId=" + idClient, "[]");

        // Two units at 1000 with nothing paid leave 2 x 1000 - 0 = 2000, the restant expected at
        // the end.
        QJsonObject corps{{"lignes", j("[{'medicamentId':'p1','quantite':2}]")}, {"modePaiement", "CREDIT"},
                          {"montantPaye", 0}, {"clientId", idClient}};
        const auto vente = monde.appliquer("POST", "/officine/ventes", corps);
        QCOMPARE((*vente->corps)["clientId"].toString(), idClient);
        const QJsonObject enregistrement = monde.page("/officine/ventes/" + *vente->localId).toObject();
        QCOMPARE(enregistrement["clientNom"].toString(), QStringLiteral("Fatou"));
        QCOMPARE(enregistrement["client"]["id"].toString(), idClient);
        const QJsonArray credits = monde.page("/officine/credits?clientId=" + idClient).toArray();
        QCOMPARE(credits.size(), 1);
        QCOMPARE(credits[0]["restant"].toDouble(), 2000.0);
    }

    void nouveauFournisseur()
    {
        MondeHorsLigne monde;
        monde.mettre("/officine/fournisseurs", "[{'id':'f1','nom':'Ubipharm'}]");
        const auto r = monde.appliquer("POST", "/officine/fournisseurs", "{'nom':'Laborex','adresse':'Matam'}");
        QVERIFY(r && r->localId);
        const QJsonObject fournisseur{{"id", *r->localId}, {"nom", "Laborex"}, {"telephone", QJsonValue::Null},
                                      {"adresse", "Matam"}};
        QCOMPARE(r->reponse, QJsonValue(fournisseur));
        QCOMPARE(monde.page("/officine/fournisseurs"), QJsonValue(QJsonArray{fournisseur, j("{'id':'f1','nom':'Ubipharm'}")}));
    }

    void majProfil()
    {
        MondeHorsLigne monde;
        const char *corps = "{'nom':'Pharmacie du Port','gardePermanente':true,'latitude':9.51}";
        // Pharmacie absente du cache : la réponse est le corps, rien n'est créé.
        QCOMPARE(monde.appliquer("PATCH", "/pharmacies/me", corps)->reponse, j(corps));
        // Undefined means the page does not exist. Creating it from this body would leave a
        // profile without id or opening hours.
        QVERIFY(monde.page("/pharmacies/me").isUndefined());

        monde.mettre("/pharmacies/me", "{'id':'ph','nom':'Ancien nom','horaires':'8h','gardePermanente':false}");
        // This path begins with the profile's own path, so it shows that the update reaches only
        // the exact page.
        monde.mettre("/pharmacies/me/catalogue", "[]");
        const auto r = monde.appliquer("PATCH", "/pharmacies/me", corps);
        // The body is laid over the cached profile: horaires stays, gardePermanente turns true and
        // latitude is added.
        const QJsonValue attendu = j("{'id':'ph','nom':'Pharmacie du Port','horaires':'8h','gardePermanente':true,'latitude':9.51}");
        QCOMPARE(r->reponse, attendu);
        QCOMPARE(monde.page("/pharmacies/me"), attendu);
        QCOMPARE(monde.page("/pharmacies/me/catalogue"), j("[]"));
    }
};

// The guiless main needs no display. The .moc include after it is required because the Q_OBJECT
// class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestAppliersFiches)
#include "test_appliers_fiches.moc"
