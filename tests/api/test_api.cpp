// Objet API : chemin, requête et corps de chaque opération, et ce qu'il rend.
#include "monde_api.h"
#include "support/attente.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace cerulia;
using namespace cerulia::tests;

using Appel = std::function<QCoro::Task<void>(Api &)>;
// Registers the alias with Qt's meta-type system, through which QTest stores the cells of a data
// table, so that addColumn and QFETCH below can carry a call as an ordinary column.
Q_DECLARE_METATYPE(Appel)

// Une opération de l'API, son résultat ignoré.
#define APPEL(expression) Appel([](Api &a) -> QCoro::Task<void> { co_await a.expression; })

namespace {

// Bodies are written with single quotes to spare the escaping in C++ strings. toObject() gives an
// empty object when the text holds another kind of value, so a list passed here would be sent as
// {}.
QJsonObject objet(const char *json)
{
    return jj(json).toObject();
}

// A small binary payload for the upload rows. The explicit length 6 counts the byte 0x89, then P,
// N, G, CR and LF; the hex escape stops after 89 because P is not a hexadecimal digit.
FichierEnvoye image()
{
    return FichierEnvoye{QStringLiteral("logo.png"), QStringLiteral("image/png"), QByteArray("\x89PNG\r\n", 6)};
}

// Hors de l'expression co_await : g++ 12 y rejette les listes d'initialisation.
QList<LigneQuantite> deuxM1()
{
    // This single line must stay in step with the body expected by the definirLignes row,
    // medicamentId m1 and quantite 2.
    return {LigneQuantite{QStringLiteral("m1"), 2}};
}

} // namespace

// Each test builds its own MondeApi, so the server's request log, the cache and the connection
// state never leak from one test, or one data row, into the next. Methods ending in _data fill the
// table that QTest replays, row by row, through the method of the same name.
class TestApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per call: the operation to run and the exact request it must produce. operations()
    // replays each row against a fresh server, so the order of the rows does not matter.
    void operations_data()
    {
        QTest::addColumn<Appel>("appel");
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin"); // sous « /api », requête comprise
        QTest::addColumn<QByteArray>("corps"); // vide : aucun corps ; « multipart » : envoi de fichier
        QTest::addColumn<bool>("auth");

        const QByteArray rien;
        // A marker and not a real body: operations() recognises this word and then checks the form
        // instead of comparing JSON. The boundary of a multipart body is not known in advance, so
        // an exact text could not be expected.
        const QByteArray multipart("multipart");
        // The calls built by APPEL capture nothing: their arguments are evaluated when
        // operations() runs the row, not when the table is filled. Authentication is expected by
        // default, so a public operation has to say false explicitly.
        auto ligne = [](const char *nom, Appel appel, const char *methode, const char *chemin,
                        const QByteArray &corps, bool auth = true) {
            // The cells must follow the order and the exact types of the addColumn calls above,
            // hence the explicit conversions to QByteArray and QString; QTest checks the types at
            // run time, not at compile time.
            QTest::newRow(nom) << appel << QByteArray(methode) << QString::fromUtf8(chemin) << corps << auth;
        };

        // Sans authentification ; le rôle est toujours imposé.
        ligne("register", APPEL(register_(objet("{'telephone':'+224620','nomComplet':'Fanta','pharmacieNom':'P',"
                                                "'password':'x','role':'SUPER_ADMIN'}"))),
              "POST", "/auth/register",
              "{'telephone':'+224620','nomComplet':'Fanta','pharmacieNom':'P','password':'x','role':'ADMIN_PHARMACIE'}",
              false);
        // MondeApi stores tokens before each call, so the missing Authorization header expected
        // here comes from the operation itself and not from an empty token store.
        ligne("login", APPEL(login(QStringLiteral("622"), QStringLiteral("pw"))), "POST", "/auth/login",
              "{'identifiant':'622','password':'pw'}", false);
        ligne("requestOtp", APPEL(requestOtp(QStringLiteral("+224620"))), "POST", "/auth/otp/request",
              "{'telephone':'+224620'}", false);
        ligne("verifyOtp", APPEL(verifyOtp(QStringLiteral("+224620"), QStringLiteral("1234"))), "POST",
              "/auth/otp/verify", "{'telephone':'+224620','code':'1234'}", false);

        // Officine et catalogue.
        ligne("maPharmacie", APPEL(maPharmacie()), "GET", "/pharmacies/me", rien);
        ligne("majProfil", APPEL(majProfil(objet("{'nom':'P','gardePermanente':true}"))), "PATCH", "/pharmacies/me",
              "{'nom':'P','gardePermanente':true}");
        ligne("uploadLogo", APPEL(uploadLogo(image())), "POST", "/pharmacies/me/logo", multipart);
        ligne("catalogue", APPEL(catalogue()), "GET", "/pharmacies/me/catalogue", rien);
        ligne("createMedicament", APPEL(createMedicament(objet("{'libelle':'Doliprane','prix':1500,'stock':10}"))),
              "POST", "/pharmacies/me/catalogue", "{'libelle':'Doliprane','prix':1500,'stock':10}");
        // A partial update: the one field given must leave alone, with no default value added for
        // the others.
        ligne("updateMedicament statut seul", APPEL(updateMedicament(QStringLiteral("m1"), objet("{'statut':'RETIRE'}"))),
              "PATCH", "/pharmacies/me/catalogue/m1", "{'statut':'RETIRE'}");
        ligne("uploadPhotoMedicament", APPEL(uploadPhotoMedicament(QStringLiteral("m1"), image())), "POST",
              "/pharmacies/me/catalogue/m1/photo", multipart);
        // The slash must become %2F, otherwise the code would spread over two path segments, and
        // the space becomes %20 rather than a plus sign.
        ligne("parCodeBarre « / » et espace", APPEL(parCodeBarre(QStringLiteral("A/B C"))), "GET",
              "/pharmacies/me/catalogue/code-barre/A%2FB%20C", rien);
        // These punctuation marks are the ones that JavaScript's encodeURIComponent also leaves
        // alone; encoding one of them would change the path expected here.
        ligne("parCodeBarre caractères gardés", APPEL(parCodeBarre(QStringLiteral("az-_.!~*'()09"))), "GET",
              "/pharmacies/me/catalogue/code-barre/az-_.!~*'()09", rien);
        // Encoding works on UTF-8 bytes, so the accented letter gives two escapes, %C3%A9. The
        // percent sign is itself escaped as %25, and the question mark and hash cannot open a
        // query or a fragment.
        ligne("parCodeBarre UTF-8 et réservés", APPEL(parCodeBarre(QStringLiteral("é?#&=+%"))), "GET",
              "/pharmacies/me/catalogue/code-barre/%C3%A9%3F%23%26%3D%2B%25", rien);

        // Clients.
        ligne("clients", APPEL(clients()), "GET", "/pharmacies/me/clients", rien);
        // A null text must give the same path as no argument at all, without a dangling q
        // parameter.
        ligne("clients texte vide", APPEL(clients(QString())), "GET", "/pharmacies/me/clients", rien);
        // The ampersand and the equals sign typed by the user are escaped as %26 and %3D, so the
        // server sees one q parameter and not a second one named q with the value 1.
        ligne("clients recherche", APPEL(clients(QStringLiteral("Awa D&q=1"))), "GET",
              "/pharmacies/me/clients?q=Awa%20D%26q%3D1", rien);
        ligne("creerClient", APPEL(creerClient(objet("{'nom':'Awa','telephone':'622'}"))), "POST",
              "/pharmacies/me/clients", "{'nom':'Awa','telephone':'622'}");
        ligne("majClient", APPEL(majClient(QStringLiteral("c1"), objet("{'nom':'Awa'}"))), "PATCH",
              "/pharmacies/me/clients/c1", "{'nom':'Awa'}");
        ligne("clientDetail", APPEL(clientDetail(QStringLiteral("c1"))), "GET", "/pharmacies/me/clients/c1", rien);

        // Commandes en ligne.
        ligne("commandes", APPEL(commandes()), "GET", "/commandes", rien);
        ligne("commande", APPEL(commande(QStringLiteral("o1"))), "GET", "/commandes/o1", rien);
        // Without a comment the key commentaire must be absent from the body, not present and
        // empty; the next row shows it when a text is given.
        ligne("transition", APPEL(transition(QStringLiteral("o1"), QStringLiteral("PRETE"))), "PATCH",
              "/commandes/o1/statut", "{'status':'PRETE'}");
        ligne("transition commentée", APPEL(transition(QStringLiteral("o1"), QStringLiteral("REFUSEE"),
                                                       QStringLiteral("Rupture"))),
              "PATCH", "/commandes/o1/statut", "{'status':'REFUSEE','commentaire':'Rupture'}");
        ligne("definirLignes", APPEL(definirLignes(QStringLiteral("o1"), deuxM1())),
              "PATCH", "/commandes/o1/lignes", "{'lignes':[{'medicamentId':'m1','quantite':2}]}");
        // A POST without a body: the empty cell makes operations() require that nothing at all was
        // sent, not even an empty object.
        ligne("confirmerCommande", APPEL(confirmerCommande(QStringLiteral("o1"))), "POST",
              "/routage/commandes/o1/confirmer", rien);
        ligne("refuserCommande", APPEL(refuserCommande(QStringLiteral("o1"))), "POST",
              "/routage/commandes/o1/refuser", rien);

        // Rapports, tableau de bord, stock.
        ligne("rapports du puis au", APPEL(rapports(QDate(2024, 5, 1), QDate(2024, 5, 31))), "GET",
              "/officine/rapports?du=2024-05-01&au=2024-05-31", rien);
        ligne("rapports du seul", APPEL(rapports(QDate(2024, 5, 1))), "GET", "/officine/rapports?du=2024-05-01", rien);
        // A default QDate is invalid and stands for an open bound, so du disappears and au becomes
        // the first parameter, right after the question mark.
        ligne("rapports au seul", APPEL(rapports(QDate(), QDate(2024, 5, 31))), "GET",
              "/officine/rapports?au=2024-05-31", rien);
        ligne("rapports sans période", APPEL(rapports()), "GET", "/officine/rapports", rien);
        ligne("dashboard", APPEL(dashboard()), "GET", "/officine/dashboard", rien);
        ligne("lots", APPEL(lots()), "GET", "/officine/stock/lots", rien);
        ligne("lots d'un produit", APPEL(lots(QStringLiteral("m1"))), "GET", "/officine/stock/lots?medicamentId=m1", rien);
        ligne("reception", APPEL(reception(objet("{'medicamentId':'m1','quantite':10}"))), "POST",
              "/officine/stock/reception", "{'medicamentId':'m1','quantite':10}");
        ligne("ajusterStock", APPEL(ajusterStock(objet("{'medicamentId':'m1','nouvelleQuantite':3}"))), "POST",
              "/officine/stock/ajustement", "{'medicamentId':'m1','nouvelleQuantite':3}");
        ligne("mouvements", APPEL(mouvements()), "GET", "/officine/stock/mouvements", rien);
        ligne("alertes", APPEL(alertes()), "GET", "/officine/stock/alertes", rien);

        // Ventes, crédits, caisse.
        ligne("creerVente", APPEL(creerVente(objet("{'lignes':[{'medicamentId':'m1','quantite':1}],'modePaiement':'ESPECES'}"))),
              "POST", "/officine/ventes", "{'lignes':[{'medicamentId':'m1','quantite':1}],'modePaiement':'ESPECES'}");
        ligne("ventes", APPEL(ventes()), "GET", "/officine/ventes", rien);
        ligne("vente", APPEL(vente(QStringLiteral("v1"))), "GET", "/officine/ventes/v1", rien);
        ligne("credits", APPEL(credits()), "GET", "/officine/credits", rien);
        ligne("credits d'un client", APPEL(credits(QStringLiteral("c1"))), "GET", "/officine/credits?clientId=c1", rien);
        // The identifier goes into the path and the amount into the body, as a JSON number and not
        // as text.
        ligne("reglerCredit", APPEL(reglerCredit(QStringLiteral("v1"), 2500)), "POST", "/officine/ventes/v1/reglement",
              "{'montant':2500}");
        ligne("caisseCourante", APPEL(caisseCourante()), "GET", "/officine/caisse/courante", rien);
        ligne("ouvrirCaisse", APPEL(ouvrirCaisse(50000)), "POST", "/officine/caisse/ouvrir", "{'fondInitial':50000}");
        ligne("fermerCaisse", APPEL(fermerCaisse(48500)), "POST", "/officine/caisse/fermer", "{'montantReel':48500}");

        // Fournisseurs et livreurs.
        ligne("fournisseurs", APPEL(fournisseurs()), "GET", "/officine/fournisseurs", rien);
        ligne("creerFournisseur", APPEL(creerFournisseur(objet("{'nom':'Ubipharm'}"))), "POST",
              "/officine/fournisseurs", "{'nom':'Ubipharm'}");
        ligne("livreurs", APPEL(livreurs()), "GET", "/livreurs", rien);
        // Both arguments are texts, so swapping them would still compile; the distinct values o1
        // and d1 reveal an inversion.
        ligne("assignerLivreur", APPEL(assignerLivreur(QStringLiteral("o1"), QStringLiteral("d1"))), "POST",
              "/livraisons/assigner", "{'commandeId':'o1','livreurId':'d1'}");
    }

    // Runs one row: the call goes through the real policy and transport to the local server, then
    // the recorded request is compared piece by piece with the row.
    void operations()
    {
        QFETCH(Appel, appel);
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(QByteArray, corps);
        QFETCH(bool, auth);

        MondeApi m;
        // Any path gets the same 200 answer, so a wrong address shows up in the comparison of
        // paths below and not as a server error raised in the middle of the call.
        m.serveur.definirGestionnaire([](const RequeteRecue &) { return ReponseScriptee::json(200, "{}"); });
        attendre(appel(*m.api));

        const QList<RequeteRecue> recues = m.serveur.requetes();
        // Exactly one request: a retry or an extra read would fail here, and the check also
        // protects first() below from an empty list.
        QCOMPARE(recues.size(), 1);
        const RequeteRecue &r = recues.first();
        QCOMPARE(r.methode, methode);
        QCOMPARE(r.chemin, QStringLiteral("/api") + chemin);
        // The expected token is the access token set by MondeApi. For a public operation the
        // header must read as empty.
        QCOMPARE(r.entete("Authorization"), auth ? QByteArray("Bearer jeton-acces") : QByteArray());
        // For an upload, the start of the content type and the name of the form part are checked;
        // the bytes of the image are not compared.
        if (corps == "multipart") {
            QVERIFY(r.entete("Content-Type").startsWith("multipart/form-data"));
            QVERIFY(r.corps.contains("name=\"fichier\""));
        } else if (corps.isEmpty()) {
            // On failure, the unexpected body is printed as the message.
            QVERIFY2(r.corps.isEmpty(), r.corps.constData());
        } else {
            // Both sides are parsed and written again in compact form. QJsonObject keeps its keys
            // sorted, so the order in which the row or the API writes them has no effect:
            // telephone then code equals code then telephone.
            QCOMPARE(compact(jj(r.corps.constData())), compact(jj(corps.constData())));
        }
    }

    // Les adresses d'images et d'ordonnances se construisent sans requête.
    void adresses()
    {
        MondeApi m;
        const QString base = m.serveur.adresse(QStringLiteral("/api"));
        // The base already ends with /api and has no trailing slash, so each address below is a
        // plain concatenation.
        QCOMPARE(m.api->apiUrl(), base);
        QCOMPARE(m.api->logoUrl(QStringLiteral("p1")), base + QStringLiteral("/pharmacies/p1/logo"));
        QCOMPARE(m.api->photoUrl(QStringLiteral("m1")), base + QStringLiteral("/medicaments/m1/photo"));
        QCOMPARE(m.api->ordonnanceUrl(QStringLiteral("or1")), base + QStringLiteral("/ordonnances/or1/fichier"));
        // Checked last, so that it covers all the calls above.
        QCOMPARE(m.serveur.requetes().size(), 0);
    }

    // Le ping part même hors ligne forcé, et ne change pas l'état de connexion.
    void ping()
    {
        MondeApi m;
        m.serveur.programmerToujours("GET", QStringLiteral("/api/health"), ReponseScriptee::json(200, "{}"));
        // Forced before the first ping, so its success proves that the forced mode does not hold
        // it back.
        m.connectivite.setForce(true);
        QVERIFY(attendre(m.api->ping()));
        QCOMPARE(m.serveur.nombre("GET", QStringLiteral("/api/health")), 1);
        // Once the server is stopped the connection fails, and ping must answer false rather than
        // throw.
        m.serveur.arreter();
        QVERIFY(!attendre(m.api->ping()));
        // reseau is still true after a failed ping and despite the forced mode, so the two states
        // are kept apart.
        QVERIFY(m.connectivite.etat().reseau);
    }

    // Une caisse fermée répond sans contenu : « rien », en ligne puis depuis le cache.
    void caisseFermee()
    {
        MondeApi m;
        m.serveur.programmerToujours("GET", QStringLiteral("/api/officine/caisse/courante"), ReponseScriptee::vide(204));
        QVERIFY(!attendre(m.api->caisseCourante()));
        // page() gives Undefined when there is no entry, so a stored Null proves that the empty
        // answer was really cached. Without this check, the offline result below could not be told
        // from a missing page.
        QCOMPARE(m.page(QStringLiteral("/officine/caisse/courante")), QJsonValue(QJsonValue::Null));
        m.connectivite.setForce(true);
        QVERIFY(!attendre(m.api->caisseCourante()));
    }

    // Les listes avec et sans client sont deux pages distinctes du cache.
    void creditsParClient()
    {
        MondeApi m;
        // The body goes to the client as raw bytes, so the single quotes are turned into real JSON
        // quotes here.
        m.serveur.programmerToujours("GET", QStringLiteral("/api/officine/credits"),
                                     ReponseScriptee::json(200, QByteArray("[{'id':'v1','restant':100},{'id':'v2','restant':50}]").replace('\'', '"')));
        m.serveur.programmerToujours("GET", QStringLiteral("/api/officine/credits?clientId=c1"),
                                     ReponseScriptee::json(200, QByteArray("[{'id':'v2','restant':'50'}]").replace('\'', '"')));
        // Both lists are read online first, to fill the cache. If the key ignored the query, the
        // second answer would replace the first and the offline credits() would return one entry
        // instead of two.
        QCOMPARE(attendre(m.api->credits()).size(), 2);
        QCOMPARE(attendre(m.api->credits(QStringLiteral("c1"))).size(), 1);
        m.connectivite.setForce(true);
        QCOMPARE(attendre(m.api->credits()).size(), 2);
        const QList<Credit> duClient = attendre(m.api->credits(QStringLiteral("c1")));
        QCOMPARE(duClient.size(), 1);
        // The remaining amount was sent as the text '50' and must come out of the cache as the
        // amount 50.
        QCOMPARE(duClient.first().restant, Montant(50));
    }

    // Un identifiant ne change jamais la ressource visée : encodé dans son segment ;
    // « . », « .. » ou vide : refusé avant tout envoi.
    void identifiantDansLeChemin_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("chemin"); // vide : refusé, rien n'est parti
        QTest::newRow("ordinaire") << "v1" << "/api/officine/ventes/v1";
        // The dots may stay as they are: with both slashes escaped, the whole text is a single
        // segment and no longer climbs to caisse.
        QTest::newRow("barre") << "../caisse/x" << "/api/officine/ventes/..%2Fcaisse%2Fx";
        QTest::newRow("requête") << "v1?x=1#f" << "/api/officine/ventes/v1%3Fx%3D1%23f";
        // The percent sign is escaped again, giving %252e. One decoding on the server gives back
        // a%2e, the identifier as typed, and not a dot.
        QTest::newRow("pour cent") << "a%2e" << "/api/officine/ventes/a%252e";
        // Escaping cannot help here, as a dot is an ordinary character in a URL:
        // /ventes/./reglement normalises to /ventes/reglement, and with two dots to
        // /officine/reglement. Hence the refusal.
        QTest::newRow("point") << "." << "";
        QTest::newRow("deux points") << ".." << "";
        QTest::newRow("vide") << "" << "";
    }
    void identifiantDansLeChemin()
    {
        QFETCH(QString, id);
        QFETCH(QString, chemin);
        MondeApi m;
        m.serveur.definirGestionnaire([](const RequeteRecue &) { return ReponseScriptee::json(200, "{}"); });
        // Only std::runtime_error, or a type derived from it, counts as a refusal; another
        // exception would make the test fail.
        bool refuse = false;
        try {
            attendre(m.api->reglerCredit(id, 100));
        } catch (const std::runtime_error &) {
            refuse = true;
        }
        QCOMPARE(refuse, chemin.isEmpty());
        const QList<RequeteRecue> recues = m.serveur.requetes();
        // A refusal must come before any network traffic, so the server has to have seen nothing.
        QCOMPARE(recues.size(), chemin.isEmpty() ? 0 : 1);
        // The table holds the path up to the identifier, and the suffix of the operation is added
        // here. The guard avoids reading the first element of an empty list.
        if (!chemin.isEmpty())
            QCOMPARE(recues.first().chemin, chemin + QStringLiteral("/reglement"));
        // Address builders apply the same rule to identifiers, but report a refusal with an empty
        // text instead of an exception.
        QCOMPARE(m.api->photoUrl(id).isEmpty(), chemin.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop the network needs without
// requiring a display.
QTEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
