// Le métier du serveur de démonstration, par son API : forme des enregistrements, ventes et
// idempotence, crédits, caisse, commandes, et réponses perdues après validation.
#include "formes.h"
#include "serveur_lance.h"

#include <QDateTime>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <memory>

using namespace cerulia::tests;

namespace {

// Starts one server on demonstration data and checks its rules through the API alone: a test
// writes, reads the affected records back and compares. One logged-in client is shared, and the
// server keeps the changes, so tests look records up by state and compare with values read
// beforehand instead of relying on fixed identifiers. Slot order matters, because some tests
// consume orders or leave ones that later tests pick up. A fresh UUID serves as idempotency key,
// so a repeated write is a replay only where a test reuses the key. The lost-response test starts
// its own server with other options.
QString cle()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Builds a sale with a single line. No price is sent: the tests expect the amounts to follow the
// catalogue. A quantity of 2 gives
// {"lignes":[{"medicamentId":…,"quantite":2}],"modePaiement":"ESPECES"}; callers add the client,
// the deposit or the offline date to it.
QJsonObject corpsVente(const QString &produit, int quantite, const QString &mode = QStringLiteral("ESPECES"))
{
    return {{QStringLiteral("lignes"), QJsonArray{QJsonObject{{QStringLiteral("medicamentId"), produit},
                                                              {QStringLiteral("quantite"), quantite}}}},
            {QStringLiteral("modePaiement"), mode}};
}

} // namespace

// The functions before the slots section are helpers and are not run as tests. They read the
// server afresh at each call, so their results reflect what the previous writes left.
class TestServeurMetier : public QObject
{
    Q_OBJECT
    ServeurLance m_serveur;
    // Created in initTestCase, since the API address is not known until the server has announced
    // its port.
    std::unique_ptr<ClientApi> m_client;

    // toArray gives an empty array for anything that is not a list, so an error response looks
    // like an empty list here. Tests that care about the status call lire directly.
    QJsonArray liste(const QString &chemin) { return m_client->lire(chemin).json().toArray(); }

    // Un produit en vente avec au moins `stock` unités.
    QJsonObject produitEnVente(int stock)
    {
        // Takes the first match in catalogue order and reserves nothing: two calls may return the
        // same product. Without a match the result is an empty object, whose id reads as an empty
        // string.
        for (const QJsonValue &p : liste(QStringLiteral("/pharmacies/me/catalogue")))
            if (p[QStringLiteral("statut")] == QStringLiteral("ACTIF") && p[QStringLiteral("stock")].toInt() >= stock)
                return p.toObject();
        return {};
    }

    // Reads the stock from the catalogue at the time of the call. -1 means that the product is not
    // listed, which keeps it distinct from a real stock of 0.
    qint64 stockDe(const QString &id)
    {
        for (const QJsonValue &p : liste(QStringLiteral("/pharmacies/me/catalogue")))
            if (p[QStringLiteral("id")] == id)
                return p[QStringLiteral("stock")].toInteger();
        return -1;
    }

    // lignes : « sans », « avec » ou vide (indifférent).
    QJsonObject commandeEn(const QString &status, const QString &lignes = {}, bool routee = false)
    {
        for (const QJsonValue &c : liste(QStringLiteral("/commandes"))) {
            const bool vide = c[QStringLiteral("lignes")].toArray().isEmpty();
            // The comparison of two booleans selects on lines: with "sans", an order without lines
            // gives true == true and matches; with "avec", the same order gives true == false and
            // is skipped. An order counts as routed when its routing deadline is a string, so a
            // null deadline excludes it.
            if (c[QStringLiteral("status")] == status && (lignes.isEmpty() || vide == (lignes == QLatin1String("sans")))
                && (!routee || c[QStringLiteral("routageExpireAt")].isString()))
                return c.toObject();
        }
        // Callers read the id of this empty object as an empty string and have to check for it
        // where the order is indispensable.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_serveur.demarrer({QStringLiteral("--donnees-demo")}));
        // Must follow demarrer, because api() carries the port chosen at start-up. The login then
        // gives the shared client the token used by the later tests.
        m_client = std::make_unique<ClientApi>(m_serveur.api());
        QVERIFY(m_client->connecter(QStringLiteral("+224620000001"), QStringLiteral("demo1234")));
    }

    // Each row pairs a route with the fields its response must have, written as a path, a colon
    // and a type mark that ecartChamp interprets; [] steps into a list. The names in braces are
    // placeholders which the test replaces with identifiers from live data.
    void formeDesEnregistrements_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QStringList>("champs");
        // Written without a prefix so that the same list describes both a single record and,
        // through dans, the elements of a list. Adding a field here tightens both checks.
        const QStringList produit{"id:t", "libelle:t", "dci:t?", "code:t?", "codeBarre:t?", "forme:t?", "dosage:t?",
                                  "conditionnement:t?", "categorie:t?", "fabricant:t?", "description:t?", "photoKey:t?",
                                  "prix:d", "prixAchat:d?", "stock:i", "seuilAlerte:i", "necessiteOrdonnance:b", "statut:t"};
        const QStringList vente{"id:t", "numeroFacture:t", "modePaiement:t", "statut:t", "montantTotal:d", "montantPaye:d",
                                "clientNom:t?", "clientTelephone:t?", "createdAt:h", "client:o?", "pharmacie.nom:t",
                                "pharmacie.adresse:t?", "pharmacie.telephone:t?", "pharmacie.email:t?",
                                "pharmacie.numeroAutorisation:t?", "lignes[].id:t", "lignes[].libelle:t",
                                "lignes[].prixUnitaire:d", "lignes[].quantite:i"};
        const QStringList commande{"id:t", "status:t", "createdAt:h", "lignes:l", "montantTotal:d", "modeRemise:t",
                                   "adresse:t?", "ordonnanceId:t?", "routageExpireAt:h?"};
        // Prefixes each path: dans("[].", {"id:t"}) gives {"[].id:t"}.
        const auto dans = [](const QString &prefixe, const QStringList &l) {
            QStringList r;
            for (const QString &c : l)
                r << prefixe + c;
            return r;
        };
        QTest::newRow("pharmacie") << "/pharmacies/me"
                                   << QStringList{"id:t", "nom:t", "adresse:t?", "telephone:t?", "email:t?", "description:t?",
                                                  "horaires:t?", "numeroAutorisation:t?", "gardePermanente:b", "latitude:n",
                                                  "longitude:n"};
        QTest::newRow("catalogue") << "/pharmacies/me/catalogue" << dans("[].", produit);
        // A barcode lookup returns one product, not a list, hence the unprefixed fields.
        QTest::newRow("code-barre") << "/pharmacies/me/catalogue/code-barre/{code}" << produit;
        QTest::newRow("clients") << "/pharmacies/me/clients"
                                 << QStringList{"[].id:t", "[].nom:t", "[].telephone:t?", "[].adresse:t?", "[].notes:t?", "[].createdAt:h"};
        QTest::newRow("fiche client") << "/pharmacies/me/clients/{client}"
                                      << QStringList{"id:t", "nom:t", "telephone:t?", "createdAt:h", "creditsEnCours:n",
                                                     "totalAchats:n", "ventes[].id:t", "ventes[].createdAt:h", "ventes[].lignes:l",
                                                     "ventes[].statut:t", "ventes[].montantTotal:d"};
        QTest::newRow("fournisseurs") << "/officine/fournisseurs"
                                      << QStringList{"[].id:t", "[].nom:t", "[].telephone:t?", "[].adresse:t?"};
        QTest::newRow("ventes") << "/officine/ventes" << dans("[].", vente);
        // The detail of a sale must name its client, which is optional in the list. This works
        // because {vente} is replaced by a credit sale.
        QTest::newRow("vente") << "/officine/ventes/{vente}"
                               << vente + QStringList{"client.id:t", "client.nom:t", "client.telephone:t?", "client.adresse:t?"};
        QTest::newRow("crédits") << "/officine/credits" << dans("[].", vente) + QStringList{"[].restant:n", "[].client.nom:t"};
        QTest::newRow("crédits d’un client") << "/officine/credits?clientId={client}" << QStringList{"[].id:t", "[].restant:n"};
        QTest::newRow("caisse") << "/officine/caisse/courante"
                                << QStringList{"id:t", "fondInitial:d", "ouvertAt:h", "nombreVentes:i", "totalEncaisse:n",
                                               "totalTheorique:n", "totalEspeces:n", "totalCarte:n", "totalMobileMoney:n",
                                               "totalReglements:n"};
        QTest::newRow("lots") << "/officine/stock/lots"
                              << QStringList{"[].id:t", "[].numeroLot:t?", "[].datePeremption:j?", "[].quantite:i",
                                             "[].medicament.libelle:t", "[].fournisseur.nom:t"};
        QTest::newRow("lots d’un produit") << "/officine/stock/lots?medicamentId={produit}" << QStringList{"[].id:t", "[].quantite:i"};
        // Nothing precedes the colon: the check bears on the response itself, not on a field
        // inside it.
        QTest::newRow("mouvements") << "/officine/stock/mouvements" << QStringList{":l"};
        QTest::newRow("alertes") << "/officine/stock/alertes"
                                 << QStringList{"stockBas[].medicamentId:t", "stockBas[].libelle:t", "stockBas[].stock:i",
                                                "peremption[].lotId:t", "peremption[].medicament:t", "peremption[].numeroLot:t?",
                                                "peremption[].datePeremption:j", "peremption[].quantite:i"};
        QTest::newRow("tableau de bord") << "/officine/dashboard"
                                         << QStringList{"ventesDuJour.total:n", "ventesDuJour.nombre:n", "valeurStock:n",
                                                        "creditsEnCours:n", "alertes.rupture:n", "alertes.peremption:n",
                                                        "commandesEnLigneEnCours:n", "commandesUrgentes[].id:t",
                                                        "commandesUrgentes[].status:t", "commandesUrgentes[].ordonnanceId:t?",
                                                        "commandesUrgentes[].modeRemise:t", "commandesUrgentes[].montantTotal:n",
                                                        "commandesAConfirmer:n"};
        QTest::newRow("rapport") << "/officine/rapports?du={du}&au={au}"
                                 << QStringList{"periode.du:j", "periode.au:j", "ca:n", "nombreVentes:n", "panierMoyen:n",
                                                "nbArticles:n", "margeEstimee:n", "tauxMarge:n", "valeurStock:n", "serie[].date:j",
                                                "serie[].montant:n", "parMode[].mode:t", "parMode[].count:n", "parMode[].montant:n",
                                                "topProduits[].libelle:t", "topProduits[].quantite:n", "topProduits[].ca:n"};
        QTest::newRow("commandes") << "/commandes" << dans("[].", commande);
        // The detail adds what the list does not promise: the label, quantity and price of each
        // line.
        QTest::newRow("commande") << "/commandes/{commande}"
                                  << commande + QStringList{"lignes[].libelle:t", "lignes[].quantite:i", "lignes[].prix:d"};
        QTest::newRow("livreurs") << "/livreurs" << QStringList{"[].id:t", "[].user.nomComplet:t"};
    }

    void formeDesEnregistrements()
    {
        QFETCH(QString, chemin);
        QFETCH(QStringList, champs);
        QString code, produitId;
        // Finds one product that has a barcode and some stock, and uses it for both {code} and
        // {produit}. The search stops at the first one.
        for (const QJsonValue &p : liste(QStringLiteral("/pharmacies/me/catalogue")))
            if (p[QStringLiteral("codeBarre")].isString() && p[QStringLiteral("stock")].toInt() > 0) {
                code = p[QStringLiteral("codeBarre")].toString();
                produitId = p[QStringLiteral("id")].toString();
                break;
            }
        // One credit sale supplies two placeholders, its own id for {vente} and its client's for
        // {client}, so the two are known to belong together.
        const QJsonObject credit = liste(QStringLiteral("/officine/credits")).first().toObject();
        // Taken in UTC. Going back 29 days gives a period of 30 days, both ends included.
        const QDate jour = QDateTime::currentDateTimeUtc().date();
        // All replacements are applied to each route; those whose placeholder is absent change
        // nothing.
        chemin.replace(QLatin1String("{code}"), code)
            .replace(QLatin1String("{produit}"), produitId)
            .replace(QLatin1String("{client}"), credit[QStringLiteral("client")][QStringLiteral("id")].toString())
            .replace(QLatin1String("{vente}"), credit[QStringLiteral("id")].toString())
            .replace(QLatin1String("{commande}"), commandeEn(QStringLiteral("PAYEE"))[QStringLiteral("id")].toString())
            .replace(QLatin1String("{du}"), jour.addDays(-29).toString(Qt::ISODate))
            .replace(QLatin1String("{au}"), jour.toString(Qt::ISODate));
        const Echange e = m_client->lire(chemin);
        QCOMPARE(e.status, 200);
        // An exact comparison: a charset parameter after the type would fail it.
        QCOMPARE(e.entetes.value("content-type"), QByteArray("application/json"));
        // Mismatches are collected and reported together, so one run shows all the fields of a
        // route that need attention.
        QStringList ecarts;
        for (const QString &c : champs)
            if (const QString ecart = ecartChamp(e.json(), c); !ecart.isEmpty())
                ecarts << ecart;
        QVERIFY2(ecarts.isEmpty(), qPrintable(ecarts.join(QLatin1String(" ; "))));
    }

    // One key, four requests. Starting from a stock of 20, the first sale leaves 18; the replay,
    // the offline replay and the altered request must all leave it at 18.
    void venteRejoueeAvecSaCle()
    {
        const QJsonObject p = produitEnVente(5);
        const QString id = p[QStringLiteral("id")].toString();
        const qint64 avant = p[QStringLiteral("stock")].toInteger();
        const QHash<QByteArray, QByteArray> k{{"Idempotency-Key", cle().toUtf8()}};
        const Echange premiere = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 2), k);
        QCOMPARE(premiere.status, 201);
        QVERIFY(premiere.json()[QStringLiteral("numeroFacture")].toString().startsWith(QLatin1String("FA-")));
        QCOMPARE(stockDe(id), avant - 2);

        const Echange rejeu = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 2), k);
        QCOMPARE(rejeu.status, 201);
        // The bodies are compared byte for byte: a replay returns the first response, with the
        // same sale id and invoice number, and not a newly built one.
        QCOMPARE(rejeu.corps, premiere.corps);
        QCOMPARE(rejeu.entetes.value("x-idempotence"), QByteArray("rejouee"));
        // Le rejeu hors ligne joint « effectueLe » : c'est la même écriture.
        QJsonObject horsLigne = corpsVente(id, 2);
        // The body now differs from the first by this field, and it is still accepted as the same
        // write. A change of quantity, tested below, is not.
        horsLigne.insert(QStringLiteral("effectueLe"), QStringLiteral("2020-01-01T10:00:00.000Z"));
        QHash<QByteArray, QByteArray> kh = k;
        kh.insert("X-Hors-Ligne", "1");
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/ventes"), horsLigne, kh).corps, premiere.corps);
        QCOMPARE(stockDe(id), avant - 2);

        const Echange autre = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 1), k);
        // Reusing a key for a different sale is an error: returning the old response would hide
        // from the caller that the new sale was not recorded.
        QCOMPARE(autre.status, 422);
        QVERIFY(autre.message().contains(QStringLiteral("idempotence")));
        QCOMPARE(stockDe(id), avant - 2);
    }

    void horsLigneDateeParEffectueLe()
    {
        const QString id = produitEnVente(3)[QStringLiteral("id")].toString();
        // Three days back, clearly apart from the moment of reception, so the two possible dates
        // cannot be confused.
        const QString effectue = horodatageIl(3);
        QJsonObject corps = corpsVente(id, 1);
        corps.insert(QStringLiteral("effectueLe"), effectue);
        // Each of the two sales gets its own key. With a shared one, the second would be taken for
        // a replay and would not show how a direct sale is dated.
        const Echange rejeu = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corps,
                                                {{"Idempotency-Key", cle().toUtf8()}, {"X-Hors-Ligne", "1"}});
        QCOMPARE(rejeu.status, 201);
        // Compared as text, so the server has to return the moment in the same form, milliseconds
        // included.
        QCOMPARE(rejeu.json()[QStringLiteral("createdAt")].toString(), effectue);
        // Sans « X-Hors-Ligne », la vente est datée de sa réception.
        const Echange directe = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corps,
                                                  {{"Idempotency-Key", cle().toUtf8()}});
        QCOMPARE(directe.status, 201);
        // Both strings are UTC dates in the same ISO layout, so text order is time order. The sale
        // must be less than a day old; dated from effectueLe, it would be three days old and fail.
        QVERIFY(directe.json()[QStringLiteral("createdAt")].toString() > horodatageIl(1));
    }

    // Stands among the slots but takes a parameter, so Qt Test does not run it as a test. The
    // result ends in Z and has milliseconds, like 2025-03-10T08:15:30.123Z.
    static QString horodatageIl(int jours)
    {
        return QDateTime::currentDateTimeUtc().addDays(-jours).toString(Qt::ISODateWithMs);
    }

    // Same request, two outcomes, decided by the X-Hors-Ligne header. The refused row comes first
    // and leaves the stock intact; the accepted one empties it.
    void venteAuDelaDuStock_data()
    {
        QTest::addColumn<bool>("horsLigne");
        QTest::addColumn<int>("status");
        QTest::newRow("au comptoir, en ligne : refusée") << false << 422;
        QTest::newRow("rejeu d’une vente faite hors ligne : gardée") << true << 201;
    }

    void venteAuDelaDuStock()
    {
        QFETCH(bool, horsLigne);
        QFETCH(int, status);
        const QJsonObject p = produitEnVente(1);
        const QString id = p[QStringLiteral("id")].toString();
        const qint64 stock = p[QStringLiteral("stock")].toInteger();
        QHash<QByteArray, QByteArray> entetes{{"Idempotency-Key", cle().toUtf8()}};
        if (horsLigne)
            entetes.insert("X-Hors-Ligne", "1");
        // One unit more than available: with 7 in stock, 8 are requested.
        const Echange e = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, int(stock) + 1), entetes);
        QCOMPARE(e.status, status);
        if (!horsLigne) {
            QVERIFY2(e.message().contains(QStringLiteral("Stock insuffisant")), qPrintable(e.message()));
            QCOMPARE(stockDe(id), stock);
        } else {
            // The accepted sale takes the stock to 0 and not to -1. The product then no longer
            // satisfies produitEnVente, so later tests get another one.
            QCOMPARE(stockDe(id), 0);
        }
    }

    // Follows one credit from sale to full payment. With a price of 2000, two units make 4000; a
    // deposit of 500 leaves 3500, a payment of 100 leaves 3400, 3500 is refused as too much, and
    // 3400 settles the sale.
    void creditEtReglements()
    {
        const QJsonObject p = produitEnVente(2);
        const QString id = p[QStringLiteral("id")].toString();
        const double prix = p[QStringLiteral("prix")].toString().toDouble();
        QJsonObject sansClient = corpsVente(id, 2, QStringLiteral("CREDIT"));
        const Echange refus = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), sansClient);
        // A credit needs someone who owes it: without clientId the sale is refused.
        QCOMPARE(refus.status, 422);
        QVERIFY(!refus.message().isEmpty());

        const QString client = liste(QStringLiteral("/pharmacies/me/clients")).first()[QStringLiteral("id")].toString();
        // The demonstration client may already owe something, so the check further down is on the
        // increase and not on the total.
        const double duAvant = m_client->lire(QStringLiteral("/pharmacies/me/clients/") + client).json()[QStringLiteral("creditsEnCours")].toDouble();
        QJsonObject corps = sansClient;
        corps.insert(QStringLiteral("clientId"), client);
        corps.insert(QStringLiteral("montantPaye"), 500);
        const Echange v = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corps);
        QCOMPARE(v.status, 201);
        QCOMPARE(v.json()[QStringLiteral("statut")].toString(), QStringLiteral("CREDIT"));
        QCOMPARE(v.json()[QStringLiteral("montantPaye")].toString(), QStringLiteral("500"));
        const QString vente = v.json()[QStringLiteral("id")].toString();
        // The amounts below suppose that two units cost more than 600; otherwise the final payment
        // of reste - 100 would not be positive.
        const double reste = 2 * prix - 500;
        // Looks the sale up in the client's open credits at each call. -1 means that it is not in
        // the list, which the test expects once it is fully paid.
        const auto restantDe = [&]() -> double {
            for (const QJsonValue &c : liste(QStringLiteral("/officine/credits?clientId=") + client))
                if (c[QStringLiteral("id")] == vente)
                    return c[QStringLiteral("restant")].toDouble();
            return -1;
        };
        QCOMPARE(restantDe(), reste);
        QCOMPARE(m_client->lire(QStringLiteral("/pharmacies/me/clients/") + client).json()[QStringLiteral("creditsEnCours")].toDouble(),
                 duAvant + reste);

        const QString chemin = QStringLiteral("/officine/ventes/%1/reglement").arg(vente);
        QCOMPARE(m_client->envoyer("POST", chemin, QJsonObject{{QStringLiteral("montant"), 100}}).status, 200);
        QCOMPARE(restantDe(), reste - 100);
        // 100 has already been paid, so asking for the earlier remainder exceeds the debt by
        // exactly 100. The whole payment is refused, not reduced to what is due, as the next
        // payment shows.
        const Echange trop = m_client->envoyer("POST", chemin, QJsonObject{{QStringLiteral("montant"), reste}});
        QCOMPARE(trop.status, 422);
        QVERIFY(!trop.message().isEmpty());
        const Echange solde = m_client->envoyer("POST", chemin, QJsonObject{{QStringLiteral("montant"), reste - 100}});
        QCOMPARE(solde.status, 200);
        QCOMPARE(solde.json()[QStringLiteral("statut")].toString(), QStringLiteral("PAYEE"));
        // A settled sale leaves the list of credits, while the sale itself can still be read with
        // the status PAYEE.
        QCOMPARE(restantDe(), -1.0);
        QCOMPARE(m_client->lire(QStringLiteral("/officine/ventes/") + vente).json()[QStringLiteral("statut")].toString(),
                 QStringLiteral("PAYEE"));
        QCOMPARE(m_client->envoyer("POST", chemin, QJsonObject{{QStringLiteral("montant"), 1}}).status, 409);
        // The sale is already settled, and yet the answer is 400 and not 409: an invalid amount is
        // rejected before the state of the sale is considered.
        QCOMPARE(m_client->envoyer("POST", chemin, QJsonObject{{QStringLiteral("montant"), -5}}).status, 400);
    }

    // Closes the demonstration till, opens another and checks its totals. The first check relies
    // on the till still being open, and so does the "caisse" row of formeDesEnregistrements, which
    // runs earlier. A new till is left open at the end.
    void caisse()
    {
        // La caisse de démonstration est ouverte : une seconde ouverture est refusée.
        const Echange deux = m_client->envoyer("POST", QStringLiteral("/officine/caisse/ouvrir"), QJsonObject{{QStringLiteral("fondInitial"), 1000}});
        QCOMPARE(deux.status, 409);
        QVERIFY(deux.message().contains(QStringLiteral("déjà ouverte")));
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/caisse/fermer"), QJsonObject{{QStringLiteral("montantReel"), 48000}}).status, 200);
        const Echange aucune = m_client->lire(QStringLiteral("/officine/caisse/courante"));
        // No open till is a normal state, answered by 204 and an empty body rather than by an
        // error. Closing again, on the other hand, is a conflict.
        QCOMPARE(aucune.status, 204);
        QVERIFY(aucune.corps.isEmpty());
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/caisse/fermer"), QJsonObject{{QStringLiteral("montantReel"), 0}}).status, 409);

        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/caisse/ouvrir"), QJsonObject{{QStringLiteral("fondInitial"), 50000}}).status, 201);
        QJsonObject k = m_client->lire(QStringLiteral("/officine/caisse/courante")).json().toObject();
        QCOMPARE(k[QStringLiteral("fondInitial")].toString(), QStringLiteral("50000"));
        // The new till starts from nothing: sales made by earlier tests belong to the closed one.
        QCOMPARE(k[QStringLiteral("nombreVentes")].toInt(), 0);
        QCOMPARE(k[QStringLiteral("totalTheorique")].toDouble(), 50000.0);
        // Ten units cover the four sales of this test: 1 in cash, 2 by card, 3 by mobile money and
        // 4 on credit.
        const QJsonObject p = produitEnVente(10);
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(p[QStringLiteral("id")].toString(), 1)).status, 201);
        k = m_client->lire(QStringLiteral("/officine/caisse/courante")).json().toObject();
        QCOMPARE(k[QStringLiteral("nombreVentes")].toInt(), 1);
        const double prix = p[QStringLiteral("prix")].toString().toDouble();
        QCOMPARE(k[QStringLiteral("totalEncaisse")].toDouble(), prix);
        // What should be in the drawer: the opening float plus the cash received, so 52,000 for a
        // unit price of 2000.
        QCOMPARE(k[QStringLiteral("totalTheorique")].toDouble(), 50000 + prix);

        // Le tiroir : fond et espèces (ventes en espèces, acomptes, remboursements) ; la carte
        // et le mobile money à côté, jamais dans le tiroir.
        const QString id = p[QStringLiteral("id")].toString();
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 2, QStringLiteral("CARTE"))).status, 201);
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 3, QStringLiteral("MOBILE_MONEY"))).status, 201);
        const QString client = liste(QStringLiteral("/pharmacies/me/clients")).first()[QStringLiteral("id")].toString();
        QJsonObject credit = corpsVente(id, 4, QStringLiteral("CREDIT"));
        credit.insert(QStringLiteral("clientId"), client);
        // Of the four units sold on credit, this deposit is the only part collected at the time of
        // sale.
        credit.insert(QStringLiteral("montantPaye"), 500);
        const Echange vendue = m_client->envoyer("POST", QStringLiteral("/officine/ventes"), credit);
        QCOMPARE(vendue.status, 201);
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/ventes/%1/reglement").arg(vendue.json()[QStringLiteral("id")].toString()),
                                   QJsonObject{{QStringLiteral("montant"), 1000}}).status, 200);
        k = m_client->lire(QStringLiteral("/officine/caisse/courante")).json().toObject();
        // The later payment on the credit is not a sale, so the count stays at four.
        QCOMPARE(k[QStringLiteral("nombreVentes")].toInt(), 4);
        // Six units paid in full (1 + 2 + 3) plus the deposit. The payment of 1000 is left out and
        // has its own total. With a price of 2000 this gives 12,500.
        QCOMPARE(k[QStringLiteral("totalEncaisse")].toDouble(), prix * 6 + 500);
        QCOMPARE(k[QStringLiteral("totalCarte")].toDouble(), prix * 2);
        QCOMPARE(k[QStringLiteral("totalMobileMoney")].toDouble(), prix * 3);
        QCOMPARE(k[QStringLiteral("totalReglements")].toDouble(), 1000.0);
        // Cash sale, deposit and later payment. At a price of 2000: 2000 + 500 + 1000 = 3500,
        // hence a theoretical 53,500 with the float. The 4000 by card and 6000 by mobile money do
        // not enter it.
        QCOMPARE(k[QStringLiteral("totalEspeces")].toDouble(), prix + 500 + 1000);
        QCOMPARE(k[QStringLiteral("totalTheorique")].toDouble(), 50000 + prix + 500 + 1000);
    }

    // Takes several orders through their steps: pricing a prescription, confirming and refusing
    // routed orders, then assigning a courier. The demonstration data must hold at least two
    // routed orders awaiting payment. The states reached here are starting points for
    // transitionsDeCommande.
    void chiffrageRoutageEtLivreur()
    {
        // Chiffrage d'une ordonnance : prix du catalogue, puis le patient est invité à payer.
        const QString ordo = commandeEn(QStringLiteral("ORDONNANCE_A_VERIFIER"), QStringLiteral("sans"))[QStringLiteral("id")].toString();
        // Sans lignes, elle ne peut pas passer en préparation.
        const Echange avant = m_client->envoyer("PATCH", QStringLiteral("/commandes/%1/statut").arg(ordo),
                                                QJsonObject{{QStringLiteral("status"), QStringLiteral("EN_PREPARATION")}});
        // The status exists but this order is not ready for it, so the answer is a conflict, and
        // the message tells the pharmacist what to do first.
        QCOMPARE(avant.status, 409);
        QVERIFY(avant.message().contains(QStringLiteral("Chiffrez")));
        const QJsonObject a = produitEnVente(1), b = produitEnVente(3);
        const QJsonObject corps{{QStringLiteral("lignes"), QJsonArray{QJsonObject{{QStringLiteral("medicamentId"), a[QStringLiteral("id")]}, {QStringLiteral("quantite"), 2}},
                                                                    QJsonObject{{QStringLiteral("medicamentId"), b[QStringLiteral("id")]}, {QStringLiteral("quantite"), 1}}}}};
        // The lines carry a product and a quantity but no price; the server adds it, as the checks
        // below show.
        QCOMPARE(m_client->envoyer("PATCH", QStringLiteral("/commandes/%1/lignes").arg(ordo), corps).status, 200);
        const QJsonObject chiffree = m_client->lire(QStringLiteral("/commandes/") + ordo).json().toObject();
        QCOMPARE(chiffree[QStringLiteral("status")].toString(), QStringLiteral("EN_ATTENTE_PAIEMENT"));
        QCOMPARE(chiffree[QStringLiteral("lignes")].toArray().size(), 2);
        QCOMPARE(chiffree[QStringLiteral("lignes")][0][QStringLiteral("prix")].toString(), a[QStringLiteral("prix")].toString());
        // Quantity times price over both lines: with prices of 2000 and 3500, 2 × 2000 + 3500 =
        // 7500.
        QCOMPARE(chiffree[QStringLiteral("montantTotal")].toString().toDouble(),
                 2 * a[QStringLiteral("prix")].toString().toDouble() + b[QStringLiteral("prix")].toString().toDouble());
        // Pricing moved the order on to EN_ATTENTE_PAIEMENT, so the same request no longer
        // applies.
        QCOMPARE(m_client->envoyer("PATCH", QStringLiteral("/commandes/%1/lignes").arg(ordo), corps).status, 409);
        // Une commande non routée n'attend pas de confirmation.
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/routage/commandes/%1/confirmer").arg(ordo)).status, 409);

        // The third argument matters: the order priced above has the same status but no routing
        // deadline, and would otherwise be a candidate.
        const QString routee = commandeEn(QStringLiteral("EN_ATTENTE_PAIEMENT"), {}, true)[QStringLiteral("id")].toString();
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/routage/commandes/%1/confirmer").arg(routee)).status, 200);
        // Confirming clears the deadline. That also takes this order out of the next search, which
        // therefore finds a different one.
        QVERIFY(m_client->lire(QStringLiteral("/commandes/") + routee).json()[QStringLiteral("routageExpireAt")].isNull());
        const QString partie = commandeEn(QStringLiteral("EN_ATTENTE_PAIEMENT"), {}, true)[QStringLiteral("id")].toString();
        QVERIFY(!partie.isEmpty());
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/routage/commandes/%1/refuser").arg(partie)).status, 200);
        // A refused order leaves the pharmacy altogether: it can no longer be read, even though
        // its id is known.
        QCOMPARE(m_client->lire(QStringLiteral("/commandes/") + partie).status, 404);

        QString aLivrer;
        // Keeps the last order in preparation that is to be delivered at home; one meant for
        // collection would not suit a courier.
        for (const QJsonValue &c : liste(QStringLiteral("/commandes")))
            if (c[QStringLiteral("status")] == QStringLiteral("EN_PREPARATION") && c[QStringLiteral("modeRemise")] == QStringLiteral("LIVRAISON_DOMICILE"))
                aLivrer = c[QStringLiteral("id")].toString();
        QVERIFY(!aLivrer.isEmpty());
        const QString livreur = liste(QStringLiteral("/livreurs")).first()[QStringLiteral("id")].toString();
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/livraisons/assigner"),
                                   QJsonObject{{QStringLiteral("commandeId"), aLivrer}, {QStringLiteral("livreurId"), livreur}}).status, 200);
        // Assigning a courier changes the status by itself, without a separate PATCH.
        QCOMPARE(m_client->lire(QStringLiteral("/commandes/") + aLivrer).json()[QStringLiteral("status")].toString(), QStringLiteral("EN_LIVRAISON"));
    }

    void receptionEtAjustement()
    {
        // Un produit en rupture revient en vente à la réception ; l'ajustement à 0 le remet en rupture.
        QJsonObject rupture;
        // Looks for the status rather than a stock of 0, because the change of status is what the
        // test follows.
        for (const QJsonValue &p : liste(QStringLiteral("/pharmacies/me/catalogue")))
            if (p[QStringLiteral("statut")] == QStringLiteral("RUPTURE"))
                rupture = p.toObject();
        const QString id = rupture[QStringLiteral("id")].toString();
        QVERIFY(!id.isEmpty());
        const QString fournisseur = liste(QStringLiteral("/officine/fournisseurs")).first()[QStringLiteral("id")].toString();
        const Echange r = m_client->envoyer("POST", QStringLiteral("/officine/stock/reception"),
                                            QJsonObject{{QStringLiteral("medicamentId"), id}, {QStringLiteral("quantite"), 5},
                                                        {QStringLiteral("numeroLot"), QStringLiteral("ESSAI-1")},
                                                        {QStringLiteral("datePeremption"), QStringLiteral("2031-06-30")},
                                                        {QStringLiteral("prixAchat"), 750}, {QStringLiteral("fournisseurId"), fournisseur}});
        QCOMPARE(r.status, 201);
        // Five received, five in stock: the product really started from 0.
        QCOMPARE(stockDe(id), 5);
        // The lot just received is expected at the head of the unfiltered list.
        const QJsonObject lot = liste(QStringLiteral("/officine/stock/lots")).first().toObject();
        QCOMPARE(lot[QStringLiteral("numeroLot")].toString(), QStringLiteral("ESSAI-1"));
        QCOMPARE(lot[QStringLiteral("quantite")].toInt(), 5);
        // One lot for this product: it had none before, and the filter keeps out those of other
        // products.
        QCOMPARE(liste(QStringLiteral("/officine/stock/lots?medicamentId=") + id).size(), 1);
        QJsonObject apres;
        for (const QJsonValue &p : liste(QStringLiteral("/pharmacies/me/catalogue")))
            if (p[QStringLiteral("id")] == id)
                apres = p.toObject();
        QCOMPARE(apres[QStringLiteral("statut")].toString(), QStringLiteral("ACTIF"));
        // The purchase price given at reception becomes that of the product, returned as text
        // although it was sent as a number.
        QCOMPARE(apres[QStringLiteral("prixAchat")].toString(), QStringLiteral("750"));

        // The adjustment sets the quantity and does not add to it: 0 empties the stock of 5.
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/stock/ajustement"),
                                   QJsonObject{{QStringLiteral("medicamentId"), id}, {QStringLiteral("nouvelleQuantite"), 0}}).status, 200);
        QCOMPARE(stockDe(id), 0);
        bool enAlerte = false;
        // Goes through the whole low-stock list and remembers whether the product was seen, since
        // its position is not part of the contract.
        for (const QJsonValue &a : m_client->lire(QStringLiteral("/officine/stock/alertes")).json()[QStringLiteral("stockBas")].toArray())
            enAlerte = enAlerte || a[QStringLiteral("medicamentId")] == id;
        QVERIFY(enAlerte);
        const Echange negatif = m_client->envoyer("POST", QStringLiteral("/officine/stock/reception"),
                                                  QJsonObject{{QStringLiteral("medicamentId"), id}, {QStringLiteral("quantite"), -2}});
        // A negative reception is invalid input; lowering the stock goes through the adjustment
        // route.
        QCOMPARE(negatif.status, 400);
        QVERIFY(!negatif.message().isEmpty());
    }

    void rechercheDesClients()
    {
        const Echange c = m_client->envoyer("POST", QStringLiteral("/pharmacies/me/clients"),
                                            QJsonObject{{QStringLiteral("nom"), QStringLiteral("Néné Zogbélémou")},
                                                        {QStringLiteral("telephone"), QStringLiteral("+224 628 55 44 33")}});
        QCOMPARE(c.status, 201);
        const QString id = c.json()[QStringLiteral("id")].toString();
        // Three ways to find the same client: part of the name in lower case, part of the number
        // with its space, and digits that run across the spaces of "628 55 44 33".
        for (const QString &q : {QStringLiteral("zogbé"), QStringLiteral("628 55"), QStringLiteral("6285544")}) {
            // The accent and the space must be encoded to travel in a URL: "zogbé" becomes
            // zogb%C3%A9 and "628 55" becomes 628%2055. The encoded text is pure ASCII, so
            // fromLatin1 loses nothing.
            const QJsonArray l = liste(QStringLiteral("/pharmacies/me/clients?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q)));
            QCOMPARE(l.size(), 1);
            QCOMPARE(l.first()[QStringLiteral("id")].toString(), id);
        }
        QCOMPARE(liste(QStringLiteral("/pharmacies/me/clients?q=introuvable")).size(), 0);
        // Un champ absent garde sa valeur, un champ vide est effacé.
        QCOMPARE(m_client->envoyer("PATCH", QStringLiteral("/pharmacies/me/clients/") + id,
                                   QJsonObject{{QStringLiteral("adresse"), QStringLiteral("Kassa")}}).status, 200);
        const QJsonObject fiche = m_client->lire(QStringLiteral("/pharmacies/me/clients/") + id).json().toObject();
        // The PATCH sent the address alone. The number is kept, with the spaces it was entered
        // with, even though the search ignores them.
        QCOMPARE(fiche[QStringLiteral("telephone")].toString(), QStringLiteral("+224 628 55 44 33"));
        QCOMPARE(fiche[QStringLiteral("adresse")].toString(), QStringLiteral("Kassa"));
        QCOMPARE(fiche[QStringLiteral("totalAchats")].toDouble(), 0.0);
    }

    // Earlier tests have already sold today, so the figures are read before and after one sale and
    // the differences compared.
    void tableauDeBordEtRapportSuiventLesVentes()
    {
        const QJsonObject avant = m_client->lire(QStringLiteral("/officine/dashboard")).json().toObject();
        const QString jour = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
        // Both occurrences of %1 receive the same day, which makes a period of a single day.
        const QString chemin = QStringLiteral("/officine/rapports?du=%1&au=%1").arg(jour);
        const QJsonObject rapportAvant = m_client->lire(chemin).json().toObject();
        const QJsonObject p = produitEnVente(2);
        const double prix = p[QStringLiteral("prix")].toString().toDouble();
        QCOMPARE(m_client->envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(p[QStringLiteral("id")].toString(), 2, QStringLiteral("CARTE"))).status, 201);
        const QJsonObject apres = m_client->lire(QStringLiteral("/officine/dashboard")).json().toObject();
        QCOMPARE(apres[QStringLiteral("ventesDuJour")][QStringLiteral("nombre")].toInt(), avant[QStringLiteral("ventesDuJour")][QStringLiteral("nombre")].toInt() + 1);
        QCOMPARE(apres[QStringLiteral("ventesDuJour")][QStringLiteral("total")].toDouble(), avant[QStringLiteral("ventesDuJour")][QStringLiteral("total")].toDouble() + 2 * prix);
        const QJsonObject rapport = m_client->lire(chemin).json().toObject();
        QCOMPARE(rapport[QStringLiteral("ca")].toDouble(), rapportAvant[QStringLiteral("ca")].toDouble() + 2 * prix);
        // Counts units, not sales or lines: one sale of two units adds 2.
        QCOMPARE(rapport[QStringLiteral("nbArticles")].toInt(), rapportAvant[QStringLiteral("nbArticles")].toInt() + 2);
        // One day gives one point in the series, and that point must equal the turnover of the
        // period.
        QCOMPARE(rapport[QStringLiteral("serie")].toArray().size(), 1);
        QCOMPARE(rapport[QStringLiteral("serie")][0][QStringLiteral("montant")].toDouble(), rapport[QStringLiteral("ca")].toDouble());
        // Both dates are valid, but the period ends before it starts.
        QCOMPARE(m_client->lire(QStringLiteral("/officine/rapports?du=2025-03-10&au=2025-03-01")).status, 400);
        // Sans bornes : les trente derniers jours.
        QCOMPARE(m_client->lire(QStringLiteral("/officine/rapports")).json()[QStringLiteral("serie")].toArray().size(), 30);
    }

    // Rows run in order and change real orders. The delivery row produces an order in LIVREE for
    // the row that starts from it, and the prescription row puts one in EN_PREPARATION just before
    // the row that needs it. Reordering them can leave a row without an order to start from.
    void transitionsDeCommande_data()
    {
        QTest::addColumn<QString>("depart");
        QTest::addColumn<QString>("lignes");
        QTest::addColumn<QString>("cible");
        QTest::addColumn<int>("status");
        QTest::newRow("prête → retirée") << "PRETE_RETRAIT" << "" << "RETIREE" << 200;
        QTest::newRow("en livraison → livrée") << "EN_LIVRAISON" << "" << "LIVREE" << 200;
        QTest::newRow("ordonnance avec lignes → préparation") << "ORDONNANCE_A_VERIFIER" << "avec" << "EN_PREPARATION" << 200;
        QTest::newRow("en préparation → prête") << "EN_PREPARATION" << "" << "PRETE_RETRAIT" << 200;
        QTest::newRow("payée → livrée") << "PAYEE" << "" << "LIVREE" << 409;
        QTest::newRow("livrée → préparation") << "LIVREE" << "" << "EN_PREPARATION" << 409;
        QTest::newRow("annulée → prête") << "ANNULEE" << "" << "PRETE_RETRAIT" << 409;
        // A pharmacy cannot declare an order paid by changing its status.
        QTest::newRow("en attente de paiement → payée") << "EN_ATTENTE_PAIEMENT" << "" << "PAYEE" << 409;
        // An unknown word is invalid input and gives 400; the known but forbidden targets above
        // give 409.
        QTest::newRow("statut inconnu") << "PAYEE" << "" << "EXPEDIEE" << 400;
    }

    void transitionsDeCommande()
    {
        QFETCH(QString, depart);
        QFETCH(QString, lignes);
        QFETCH(QString, cible);
        QFETCH(int, status);
        const QString id = commandeEn(depart, lignes)[QStringLiteral("id")].toString();
        // Stops here with the missing starting status as the message, rather than sending a
        // request with an empty id.
        QVERIFY2(!id.isEmpty(), qPrintable(depart));
        const Echange e = m_client->envoyer("PATCH", QStringLiteral("/commandes/%1/statut").arg(id),
                                            QJsonObject{{QStringLiteral("status"), cible}});
        QCOMPARE(e.status, status);
        // Read again from the server: a successful change must be stored, and a refused one must
        // leave the order in its starting state.
        const QString apres = m_client->lire(QStringLiteral("/commandes/") + id).json()[QStringLiteral("status")].toString();
        if (status == 200) {
            QCOMPARE(apres, cible);
        } else {
            QVERIFY(!e.message().isEmpty());
            QCOMPARE(apres, depart);
        }
    }

    void ordonnanceServieAvecJeton()
    {
        // Prefers a prescription not yet priced and falls back to any order that has one, so the
        // test does not depend on what the earlier ones left.
        QString ordonnance;
        for (const QJsonValue &c : liste(QStringLiteral("/commandes")))
            if (c[QStringLiteral("ordonnanceId")].isString() && c[QStringLiteral("lignes")].toArray().isEmpty())
                ordonnance = c[QStringLiteral("ordonnanceId")].toString();
        if (ordonnance.isEmpty()) // déjà chiffrée par un test précédent
            for (const QJsonValue &c : liste(QStringLiteral("/commandes")))
                if (c[QStringLiteral("ordonnanceId")].isString())
                    ordonnance = c[QStringLiteral("ordonnanceId")].toString();
        const QString chemin = QStringLiteral("/ordonnances/%1/fichier").arg(ordonnance);
        ClientApi anonyme(m_serveur.api());
        // Without a token and with an unknown one the answer is the same 401, although the
        // prescription exists.
        QCOMPARE(anonyme.lire(chemin).status, 401);
        anonyme.definirJeton(QStringLiteral("jeton-inconnu"));
        QCOMPARE(anonyme.lire(chemin).status, 401);
        const Echange e = m_client->lire(chemin);
        QCOMPARE(e.status, 200);
        QVERIFY(e.entetes.value("content-type").startsWith("application/pdf") || e.entetes.value("content-type") == "image/png");
        // Checks the first bytes of the file as well as the announced type: a PDF starts with
        // %PDF, a PNG with the byte 0x89 followed by PNG.
        QVERIFY(e.corps.startsWith("%PDF") || e.corps.startsWith("\x89PNG"));
    }

    // Two ways to lose a response once the sale is recorded. They differ by the option added to
    // the server's start-up, since the loss happens on its side.
    void reponsePerdueApresValidation_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("connexion fermée sans un octet") << QStringList{};
        QTest::newRow("corps coupé au milieu") << QStringList{QStringLiteral("--perte-tronquee")};
    }

    void reponsePerdueApresValidation()
    {
        QFETCH(QStringList, options);
        // A separate process per row: the shared server must not lose responses, and the stock
        // here starts from fresh demonstration data.
        ServeurLance serveur;
        // The expression is anchored at both ends, so it matches the creation of a sale and not
        // the login, the reads or the other routes the test depends on.
        QVERIFY(serveur.demarrer(QStringList{QStringLiteral("--donnees-demo"), QStringLiteral("--perdre-reponse-apres-commit"),
                                             QStringLiteral("^POST /api/officine/ventes$")} + options));
        ClientApi client(serveur.api());
        QVERIFY(client.connecter(QStringLiteral("+224620000001"), QStringLiteral("demo1234")));
        QString id;
        qint64 avant = 0;
        for (const QJsonValue &p : client.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray())
            if (p[QStringLiteral("statut")] == QStringLiteral("ACTIF") && p[QStringLiteral("stock")].toInt() >= 3) {
                id = p[QStringLiteral("id")].toString();
                avant = p[QStringLiteral("stock")].toInteger();
                break;
            }
        const QHash<QByteArray, QByteArray> k{{"Idempotency-Key", cle().toUtf8()}};
        const Echange perdue = client.envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 3), k);
        // Le client n'a pas reçu la réponse de l'écriture : soit rien d'utilisable (QNetworkAccessManager
        // rend même parfois un 201 au corps vide quand la connexion se ferme en plein corps), soit,
        // quand il a renvoyé de lui-même une requête restée sans un octet, la réponse gardée.
        const bool rejouee = perdue.entetes.value("x-idempotence") == "rejouee";
        // Accepts a replayed response, no usable response, or one without a sale id. What it rules
        // out is a complete first response, which would mean that nothing was lost.
        QVERIFY2(rejouee || perdue.sansReponse || !perdue.json()[QStringLiteral("id")].isString(),
                 qPrintable(QStringLiteral("erreur %1, statut %2").arg(perdue.erreur).arg(perdue.status)));
        // Confirms from the server's own output that the loss took place; without this, the test
        // could pass on an ordinary exchange.
        QVERIFY(serveur.erreurs().contains("réponse perdue"));

        // Repeats the request with the same key and the same body, as a client that does not know
        // the outcome would do.
        const Echange rejeu = client.envoyer("POST", QStringLiteral("/officine/ventes"), corpsVente(id, 3), k);
        QCOMPARE(rejeu.status, 201);
        // The sale was recorded before the response was lost, so this is the stored answer and not
        // a second sale.
        QCOMPARE(rejeu.entetes.value("x-idempotence"), QByteArray("rejouee"));
        const QString vente = rejeu.json()[QStringLiteral("id")].toString();
        QCOMPARE(client.lire(QStringLiteral("/officine/ventes/") + vente).status, 200);
        qint64 apres = -1;
        for (const QJsonValue &p : client.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray())
            if (p[QStringLiteral("id")] == id)
                apres = p[QStringLiteral("stock")].toInteger();
        // Three units left the stock once: from 10 to 7, where a second recording would give 4. If
        // the product were no longer listed, -1 would fail the comparison.
        QCOMPARE(apres, avant - 3);
    }
};

// No graphical application is needed; the event loop of QCoreApplication serves the network calls
// and the server process.
QTEST_GUILESS_MAIN(TestServeurMetier)
#include "test_serveur_metier.moc"
