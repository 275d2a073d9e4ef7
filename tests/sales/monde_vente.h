/*
 * Plays the server for screen tests by answering requests from plain JSON members that a test can
 * read or change at any time. A posted sale is priced from the catalogue, lowers its stock and is
 * stored, so later reads of the catalogue and of the sale agree with it. Requests it does not
 * handle yield nullopt. The session opens at the end of construction and closes at the start of
 * destruction, while those members exist.
 */
#pragma once

// Le monde des tests d'écrans, avec une officine : catalogue, clients, recherche par
// code-barres, ventes qui baissent le stock comme le ferait la plateforme. Session ouverte.

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "support/monde_officine.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace cerulia::tests {

inline QJsonObject produitJson(const QString &id, const QString &libelle, int stock, const QString &prix,
                               const QJsonObject &autres = {})
{
    // The status follows the initial stock only; a later sale changes the stock and leaves the
    // status alone.
    QJsonObject p{{"id", id}, {"libelle", libelle}, {"prix", prix}, {"stock", stock}, {"seuilAlerte", 5},
                  {"necessiteOrdonnance", false}, {"statut", stock > 0 ? "ACTIF" : "RUPTURE"}};
    // Merged last so that a caller can override a derived field: p4 has 12 in stock and still ends
    // up RETIRE.
    for (auto it = autres.begin(); it != autres.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

struct MondeVente : MondeOfficine
{
    ParametresMemoire &parametres = monde.parametres;

    // Each product covers a distinct case: p1 is below the alert threshold of 5, p2 needs a
    // prescription, p3 is out of stock, p4 is withdrawn despite its stock, and p5 sits exactly on
    // the threshold. Prices must stay text, since enregistrerVente reads them with toString().
    QJsonArray catalogue{
        produitJson("p1", "Doliprane", 3, "2500.00", {{"dci", "Paracétamol"}, {"dosage", "500 mg"},
                                                      {"codeBarre", "3400930000014"}}),
        produitJson("p2", "Amoxicilline", 40, "12000", {{"dosage", "1 g"}, {"necessiteOrdonnance", true}}),
        produitJson("p3", "Sirop toux", 0, "4500", {{"codeBarre", "3400930000038"}}),
        produitJson("p4", "Vitamine C", 12, "3000", {{"statut", "RETIRE"}, {"codeBarre", "3400930000045"}}),
        produitJson("p5", "Sérum physiologique", 5, "1500", {{"dci", "Chlorure de sodium"}}),
    };
    QJsonArray clients{QJsonObject{{"id", "c1"}, {"nom", "Mariama Diallo"}, {"telephone", "+224 622 11 22 33"}},
                       QJsonObject{{"id", "c2"}, {"nom", "Alpha Camara"}}};
    // Produits que le serveur connaît par leur code sans qu'ils soient au catalogue chargé.
    QHash<QString, QJsonObject> parCode{
        {"6111234567895", produitJson("p9", "Quinine", 8, "7000", {{"codeBarre", "6111234567895"}})}};
    // Its size also numbers the next sale, so removing an entry would make an id come up twice.
    QHash<QString, QJsonObject> ventes; // détail de chaque vente enregistrée, par id
    QJsonArray lots; // lots en stock (« /officine/stock/lots »), vide par défaut

    // The handler captures this before the members below the base are built; it must not run until
    // the constructor body, where ouvrir() is called.
    MondeVente()
        : MondeOfficine([this](const RequeteRecue &r) { return repondre(r); })
    {
        monde.pharmacie.insert(QStringLiteral("telephone"), QStringLiteral("+224 621 00 00 00"));
        monde.pharmacie.insert(QStringLiteral("numeroAutorisation"), QStringLiteral("AUT-2024-117"));
        ouvrir();
    }
    ~MondeVente() { fermer(); }

    QJsonObject produit(const QString &id) const
    {
        for (const QJsonValue &p : catalogue)
            if (p[QLatin1String("id")].toString() == id)
                return p.toObject();
        // An unknown id gives an empty object, whose stock reads as 0 just like a product that has
        // run out.
        return {};
    }

    // Une vente comme la plateforme l'enregistre : stock baissé, détail lisible ensuite.
    ReponseScriptee enregistrerVente(const QJsonObject &corps)
    {
        // The first sale becomes v-1 with invoice FACT-000101, the number being padded to six
        // digits.
        const QString id = QStringLiteral("v-%1").arg(ventes.size() + 1);
        const QString numero = QStringLiteral("FACT-%1").arg(100 + ventes.size() + 1, 6, 10, QLatin1Char('0'));
        QJsonArray lignes;
        double total = 0;
        for (const QJsonValue &l : corps[QLatin1String("lignes")].toArray()) {
            const QString mid = l[QLatin1String("medicamentId")].toString();
            const int q = l[QLatin1String("quantite")].toInt();
            for (qsizetype i = 0; i < catalogue.size(); ++i) {
                // This is a copy, so the lowered stock counts only once it is written back into
                // the array. An id absent from the catalogue adds neither a line nor an amount.
                QJsonObject p = catalogue[i].toObject();
                if (p[QLatin1String("id")].toString() != mid)
                    continue;
                p.insert(QStringLiteral("stock"), p[QLatin1String("stock")].toInt() - q);
                catalogue[i] = p;
                // The price comes from the catalogue, not from the request: 2 units at "2500.00"
                // add 5000 to the total.
                const double prix = p[QLatin1String("prix")].toString().toDouble();
                total += prix * q;
                lignes.append(QJsonObject{{"id", id + "-l" + QString::number(lignes.size())},
                                          {"libelle", p[QLatin1String("libelle")]},
                                          {"prixUnitaire", p[QLatin1String("prix")]},
                                          {"quantite", q}});
            }
        }
        const bool credit = corps[QLatin1String("modePaiement")].toString() == QLatin1String("CREDIT");
        QJsonObject v{{"id", id},
                      {"numeroFacture", numero},
                      {"modePaiement", corps[QLatin1String("modePaiement")]},
                      {"statut", credit ? "CREDIT" : "PAYEE"},
                      {"montantTotal", QString::number(total, 'f', 2)},
                      {"montantPaye", QString::number(credit ? corps[QLatin1String("montantPaye")].toDouble() : total, 'f', 2)},
                      {"clientNom", corps.value(QLatin1String("clientNom"))},
                      {"createdAt", "2025-12-18T08:05:09.000Z"},
                      {"pharmacie", monde.pharmacie},
                      {"lignes", lignes}};
        // The client is copied as it stands now, so later edits to the client list do not reach
        // this sale.
        for (const QJsonValue &c : clients)
            if (c[QLatin1String("id")] == corps.value(QLatin1String("clientId")))
                v.insert(QStringLiteral("client"), c);
        ventes.insert(id, v);
        return json(201, QJsonObject{{"id", id}, {"numeroFacture", numero}, {"montantTotal", v["montantTotal"]}});
    }

    // Ce que l'officine sert en plus du monde : catalogue, codes, clients, ventes.
    std::optional<ReponseScriptee> repondre(const RequeteRecue &r)
    {
        // The query string is cut off so that the paths can be compared exactly.
        const QString chemin = r.chemin.section(QLatin1Char('?'), 0, 0);
        const QJsonObject corps = QJsonDocument::fromJson(r.corps).object();
        if (chemin == QLatin1String("/api/pharmacies/me/catalogue") && r.methode == "GET")
            return json(200, catalogue);
        if (chemin.startsWith(QLatin1String("/api/pharmacies/me/catalogue/code-barre/"))) {
            const QString code = QUrl::fromPercentEncoding(chemin.section(QLatin1Char('/'), -1).toUtf8());
            // Only parCode is searched: a code that appears just in the catalogue, such as that of
            // p1, gets a 404 here.
            if (parCode.contains(code))
                return json(200, parCode.value(code));
            return ReponseScriptee::json(404, R"({"message":"Produit introuvable."})");
        }
        if (chemin == QLatin1String("/api/pharmacies/me/clients")) {
            if (r.methode == "GET")
                return json(200, clients);
            QJsonObject c = corps;
            // With the two initial clients, the first one created is c-srv-3. The insert replaces
            // any id sent in the body.
            c.insert(QStringLiteral("id"), QStringLiteral("c-srv-%1").arg(clients.size() + 1));
            clients.append(c);
            return json(201, c);
        }
        if (chemin == QLatin1String("/api/officine/stock/lots") && r.methode == "GET")
            return json(200, lots);
        if (chemin == QLatin1String("/api/officine/ventes") && r.methode == "POST")
            return enregistrerVente(corps);
        if (chemin.startsWith(QLatin1String("/api/officine/ventes/")) && r.methode == "GET") {
            const QString id = chemin.section(QLatin1Char('/'), -1);
            if (ventes.contains(id))
                return json(200, ventes.value(id));
            return ReponseScriptee::json(404, R"({"message":"Vente introuvable."})");
        }
        return std::nullopt;
    }
};

} // namespace cerulia::tests
