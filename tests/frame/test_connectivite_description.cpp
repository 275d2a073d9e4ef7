// Description d'une opération refusée : une ligne par règle, dans l'ordre de la table.
#include "core/outbox/operation.h"
#include "ui/frame/description_operation.h"
#include "ui/widgets/formats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace cerulia;

// Checks the texts that describe an operation to the user: descriptionOperation for a refusal,
// with its creation date, and descriptionEnAttente for an operation still queued, with names from
// its body and from the cache. The rows hold a method, a path, a JSON body and the expected text,
// and the slots build the operation from them without server or widget. Placeholders in the
// expected texts are filled by the application's own formatters, so the rows do not depend on the
// format of dates and amounts.
class TestConnectiviteDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regles_data()
    {
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("corps"); // JSON ; vide : pas de corps
        QTest::addColumn<QString>("attendu"); // {date} : creeLe au format date et heure

        const QString idLocal = QStringLiteral("off-0f8fad5b-d9cb-469f-a165-70867728950e");
        // The number that opens each row name is the rank of the rule; rows with the same number
        // try variants of one rule.
        QTest::newRow("1 vente") << "POST" << "/officine/ventes" << R"({"lignes":[]})" << "Vente du {date}";
        // The sale rule holds for POST alone. With PATCH, the same path falls through to the
        // general text made of method, path and date.
        QTest::newRow("1 seule règle qui lit la méthode")
            << "PATCH" << "/officine/ventes" << "" << "PATCH /officine/ventes ({date})";
        // This path begins like that of a sale, so the sale rule must not match on the prefix: the
        // "/reglement" ending makes it a payment.
        QTest::newRow("2 règlement") << "POST" << "/officine/ventes/" + idLocal + "/reglement" << R"({"montant":5000})"
                                     << "Règlement de crédit du {date}";
        QTest::newRow("3 client Awa") << "POST" << "/pharmacies/me/clients" << R"({"nom":"Awa"})"
                                      << "Nouveau client « Awa » ({date})";
        // A missing name is replaced by nothing, which leaves two spaces between the quotation
        // marks. No substitute word is expected.
        QTest::newRow("3 client sans nom") << "POST" << "/pharmacies/me/clients" << R"({"telephone":"+224"})"
                                           << "Nouveau client «  » ({date})";
        // An operation without a body must read like one whose body lacks the name, not fail.
        QTest::newRow("3 client sans corps") << "POST" << "/pharmacies/me/clients" << ""
                                             << "Nouveau client «  » ({date})";
        // The name contains "%1" and tags, and must come out unchanged. Inserting it first and
        // then calling arg() for the date would put the date in place of that "%1"; escaping the
        // tags would break the row as well.
        QTest::newRow("3 nom pris à la lettre") << "POST" << "/pharmacies/me/clients" << R"({"nom":"%1 <b>x</b>"})"
                                                << "Nouveau client « %1 <b>x</b> » ({date})";
        QTest::newRow("4 modification client") << "PATCH" << "/pharmacies/me/clients/" + idLocal << R"({"nom":"Awa"})"
                                               << "Modification d'un client ({date})";
        QTest::newRow("5 produit") << "POST" << "/pharmacies/me/catalogue" << R"({"libelle":"Doliprane 500"})"
                                   << "Nouveau produit « Doliprane 500 » ({date})";
        QTest::newRow("6 modification produit") << "PATCH" << "/pharmacies/me/catalogue/p1" << R"({"statut":"RETIRE"})"
                                                << "Modification d'un produit ({date})";
        QTest::newRow("7 réception") << "POST" << "/officine/stock/reception" << "{}" << "Réception de stock du {date}";
        QTest::newRow("8 ajustement") << "POST" << "/officine/stock/ajustement" << "{}" << "Ajustement de stock du {date}";
        QTest::newRow("9 ouverture") << "POST" << "/officine/caisse/ouvrir" << "{}" << "Ouverture de caisse du {date}";
        QTest::newRow("10 clôture") << "POST" << "/officine/caisse/fermer" << "{}" << "Clôture de caisse du {date}";
        QTest::newRow("11 fournisseur") << "POST" << "/officine/fournisseurs" << R"({"nom":"Sodipharm"})"
                                        << "Nouveau fournisseur « Sodipharm » ({date})";
        // "/pharmacies/me" is the beginning of the client and catalogue paths, yet matches none of
        // their rules and gets the general text, body ignored.
        QTest::newRow("12 profil") << "PATCH" << "/pharmacies/me" << R"({"nom":"Officine"})"
                                   << "PATCH /pharmacies/me ({date})";
    }

    void regles()
    {
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(QString, corps);
        QFETCH(QString, attendu);
        Refus refus;
        refus.id = QStringLiteral("000001700000000-000001");
        refus.message = QStringLiteral("Refusé (422).");
        refus.operation.methode = methode;
        refus.operation.chemin = chemin;
        refus.operation.creeLe = QStringLiteral("2025-12-18T08:05:09.000Z");
        // An empty column means no body. Without this test, parsing the empty text would still
        // assign an empty object, and the row without a body would no longer differ from one with
        // "{}".
        if (!corps.isEmpty())
            refus.operation.corps = QJsonDocument::fromJson(corps.toUtf8()).object();
        const QString date = formaterDateHeure(refus.operation.creeLe);
        // Guards the comparison below: an empty or unformatted date would appear on both sides and
        // the texts would still match. The year must stand after a slash and before the space that
        // precedes the time.
        QVERIFY(date.contains(QLatin1String("/2025 ")));
        QCOMPARE(descriptionOperation(refus), attendu.replace(QLatin1String("{date}"), date));
    }

    // La liste d'attente dit chaque opération par son objet, avec les noms du corps en file
    // et du cache ; sans la date, que la ligne de détail porte déjà.
    void enAttente_data()
    {
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("corps");
        QTest::addColumn<bool>("avecCache");
        QTest::addColumn<QString>("attendu"); // {5000} : le montant au format de l'application
        const QString vente = QStringLiteral("off-0f8fad5b-d9cb-469f-a165-70867728950e");
        // m1 is in the cache, so its label and dosage are joined into "Paracétamol comprimé 500
        // mg". The lot number comes from the body.
        QTest::newRow("réception") << "POST" << "/officine/stock/reception"
                                   << R"({"medicamentId":"m1","quantite":12,"numeroLot":"A1"})" << true
                                   << "Réception : 12 × Paracétamol comprimé 500 mg, lot A1";
        // m9 is not in the cache: the text says "produit inconnu" and not the raw id. The body has
        // no lot either, so that part is left out.
        QTest::newRow("réception, produit hors cache") << "POST" << "/officine/stock/reception"
                                                       << R"({"medicamentId":"m9","quantite":3})" << true
                                                       << "Réception : 3 × produit inconnu";
        QTest::newRow("profil") << "PATCH" << "/pharmacies/me" << R"({"nom":"X"})" << true << "Profil de la pharmacie";
        // The payment's body holds only an amount. The client is found through the sale id in the
        // path, which leads to the cached credit and the name inside it.
        QTest::newRow("règlement") << "POST" << "/officine/ventes/" + vente + "/reglement" << R"({"montant":5000})"
                                   << true << "Règlement de {5000} — Mariama Diallo";
        // Without a cache the name is left out together with its dash, so no dangling separator
        // remains.
        QTest::newRow("règlement sans cache") << "POST" << "/officine/ventes/" + vente + "/reglement"
                                              << R"({"montant":5000})" << false << "Règlement de {5000}";
        // Both ids of the body go through the cache: m1 gives the product and c1 the client.
        QTest::newRow("vente") << "POST" << "/officine/ventes"
                               << R"({"lignes":[{"medicamentId":"m1","quantite":2}],"clientId":"c1"})" << true
                               << "Vente : 2 × Paracétamol comprimé 500 mg — Mariama Diallo";
        QTest::newRow("ajustement") << "POST" << "/officine/stock/ajustement"
                                    << R"({"medicamentId":"m1","nouvelleQuantite":40})" << true
                                    << "Ajustement de stock : Paracétamol comprimé 500 mg ramené à 40";
        // The body changes only the telephone, so the name has to come from the cached client c1
        // named in the path.
        QTest::newRow("client modifié") << "PATCH" << "/pharmacies/me/clients/c1" << R"({"telephone":"+224"})" << true
                                        << "Client « Mariama Diallo »";
        // No rule fits this path, so the method and the path are shown as they are.
        QTest::newRow("inconnue") << "DELETE" << "/officine/autre/1" << "" << true << "Opération DELETE /officine/autre/1";
    }

    void enAttente()
    {
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(QString, corps);
        QFETCH(bool, avecCache);
        QFETCH(QString, attendu);
        Operation op;
        op.methode = methode;
        op.chemin = chemin;
        op.creeLe = QStringLiteral("2025-12-19T10:42:57.000Z");
        if (!corps.isEmpty())
            op.corps = QJsonDocument::fromJson(corps.toUtf8()).object();
        // Must be the same id as in enAttente_data. The credit is cached under it, so changing one
        // of the two would make the client's name disappear from the payment row.
        const QString vente = QStringLiteral("off-0f8fad5b-d9cb-469f-a165-70867728950e");
        // Each key joins the path of a collection and an id with a bar, as the lookup below
        // rebuilds it: "/pharmacies/me/clients" and "c1" give "/pharmacies/me/clients|c1".
        const QHash<QString, QJsonObject> cache{
            {QStringLiteral("/pharmacies/me/catalogue|m1"),
             QJsonObject{{"id", "m1"}, {"libelle", "Paracétamol comprimé"}, {"dosage", "500 mg"}}},
            {QStringLiteral("/pharmacies/me/clients|c1"), QJsonObject{{"id", "c1"}, {"nom", "Mariama Diallo"}}},
            {QStringLiteral("/officine/credits|") + vente,
             QJsonObject{{"id", vente}, {"client", QJsonObject{{"nom", "Mariama Diallo"}}}}},
        };
        // Left empty when avecCache is false, so descriptionEnAttente must check that a reader was
        // given before calling it.
        LectureCache lecture;
        if (avecCache)
            lecture = [&cache](const QString &c, const QString &id) -> std::optional<QJsonObject> {
                const auto it = cache.find(c + QLatin1Char('|') + id);
                // An unknown id gives nullopt and not an empty object, so the function can tell a
                // missing entry from one without a name.
                return it == cache.end() ? std::nullopt : std::optional(*it);
            };
        const QString texte = descriptionEnAttente(op, lecture);
        QCOMPARE(texte, attendu.replace(QLatin1String("{5000}"), formaterMontant(5000)));
        QVERIFY(!texte.contains(QLatin1String("2025")));
    }
};

QTEST_GUILESS_MAIN(TestConnectiviteDescription)
#include "test_connectivite_description.moc"
