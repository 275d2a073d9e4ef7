/*
 * Adds a sales journal, credit payments, a till and client records on top of MondeVente, through a
 * handler placed in monde.avant. The journal is the common source: credits, client totals and sale
 * details are computed from it at each request, so a payment shows up everywhere at once. New
 * sales still go through MondeVente for stock and numbering, then are copied to the journal and
 * counted in the till if it is open. Clients stay in monde.clients, shared by both handlers.
 */
#pragma once

// Le monde des pages caisse, journal et clients : l'officine de monde_vente.h, plus un
// journal des ventes avec ses crédits, des règlements qui les soldent, une caisse et les
// fiches des clients, calculés comme la plateforme le ferait.

#include "sales/monde_vente.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace cerulia::tests {

// Builds a sale with a single line of quantity 1 priced at the total, so the lines always match it
// unless autres replaces a field. The payment mode is CREDIT for that status and ESPECES for any
// other.
inline QJsonObject venteJournal(const QString &id, const QString &statut, double total, double paye,
                                const QJsonObject &autres = {})
{
    QJsonObject v{{"id", id},
                  {"numeroFacture", "FACT-" + id},
                  {"modePaiement", statut == QLatin1String("CREDIT") ? "CREDIT" : "ESPECES"},
                  {"statut", statut},
                  {"montantTotal", QString::number(total, 'f', 2)},
                  {"montantPaye", QString::number(paye, 'f', 2)},
                  {"createdAt", "2025-12-17T10:30:00.000Z"},
                  {"lignes", QJsonArray{QJsonObject{{"id", id + "-l0"}, {"libelle", "Amoxicilline"},
                                                    {"prixUnitaire", QString::number(total, 'f', 2)}, {"quantite", 1}}}}};
    for (auto it = autres.begin(); it != autres.end(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

struct OfficineCredits
{
    // Must stay declared before serveur, which is a reference into it.
    MondeVente monde;
    FauxServeur &serveur = monde.serveur;
    QJsonArray journal; // les ventes, la plus récente d'abord
    std::optional<QJsonObject> caisse; // la caisse ouverte
    bool creditsEnPanne = false; // « /officine/credits » répond 500

    OfficineCredits()
    {
        // Set once monde is built and its session open, so this handler takes no part in the
        // opening. It captures this, so the object must stay where it was created.
        monde.avant = [this](const RequeteRecue &r) { return repondre(r); };
    }

    Api &api() { return monde.api(); }
    OfflineProvider &synchro() { return monde.synchro(); }

    // Accepts amounts as text or as numbers, since both occur in these objects; a missing value
    // counts as 0.
    static double nombre(const QJsonValue &v) { return v.isString() ? v.toString().toDouble() : v.toDouble(); }
    static double restant(const QJsonObject &v)
    {
        // Rounding to thousandths removes floating-point residue: 0.3 - 0.1 gives 0.2 rather than
        // 0.19999999999999998.
        return std::round((nombre(v["montantTotal"]) - nombre(v["montantPaye"])) * 1000) / 1000;
    }
    QJsonObject client(const QString &id) const
    {
        for (const QJsonValue &c : monde.clients)
            if (c["id"].toString() == id)
                return c.toObject();
        return {};
    }
    // Une vente à crédit du client (lié), avec ce qui reste à payer.
    void ajouterCredit(const QString &id, const QString &clientId, double total, double paye)
    {
        const QJsonObject c = client(clientId);
        // Appended at the end, the place of the oldest sale, so add several credits from the most
        // recent to the oldest. The client must already be in monde.clients for its name to be
        // found.
        journal.append(venteJournal(id, "CREDIT", total, paye,
                                    {{"client", QJsonObject{{"id", clientId}, {"nom", c["nom"]}}}, {"clientNom", c["nom"]}}));
    }

    QJsonArray credits(const QString &clientId) const
    {
        QJsonArray liste;
        for (const QJsonValue &v : journal) {
            QJsonObject o = v.toObject();
            if (o["statut"].toString() != QLatin1String("CREDIT"))
                continue;
            // An empty clientId means the credits of all clients.
            if (!clientId.isEmpty() && o["client"].toObject()["id"].toString() != clientId)
                continue;
            // Added to the copy only; the journal never stores the remainder, which would go stale
            // after a payment.
            o.insert("restant", restant(o));
            liste.append(o);
        }
        return liste;
    }

    QJsonObject detail(const QJsonObject &c) const
    {
        QJsonObject d = c;
        double achats = 0, du = 0;
        QJsonArray ventes;
        for (const QJsonValue &v : journal) {
            // Sales are matched by client id, so they stay attached after a rename, and a sale
            // without a client is skipped.
            if (v["client"].toObject()["id"] != c["id"])
                continue;
            achats += nombre(v["montantTotal"]);
            // Purchases count every sale, the debt only open credits: a credit of 12000 with 5000
            // paid plus a settled sale of 3000 give 15000 bought and 7000 due.
            if (v["statut"].toString() == QLatin1String("CREDIT"))
                du += restant(v.toObject());
            ventes.append(v);
        }
        d.insert("totalAchats", achats);
        d.insert("creditsEnCours", du);
        d.insert("ventes", ventes);
        return d;
    }

    std::optional<ReponseScriptee> repondre(const RequeteRecue &r)
    {
        const QString chemin = r.chemin.section(QLatin1Char('?'), 0, 0);
        const QUrlQuery requete(r.chemin.section(QLatin1Char('?'), 1));
        const QJsonObject corps = QJsonDocument::fromJson(r.corps).object();
        const auto json = [](int status, const QJsonValue &v) { return MondeVente::json(status, v); };
        if (chemin == QLatin1String("/api/officine/ventes") && r.methode == "GET")
            return json(200, journal);
        if (chemin == QLatin1String("/api/officine/ventes") && r.methode == "POST") {
            // Called directly so that the stock drops and the id is assigned before the stored
            // sale is fetched by that id.
            ReponseScriptee rep = monde.enregistrerVente(corps);
            const QString id = QJsonDocument::fromJson(rep.corps).object()["id"].toString();
            QJsonObject v = monde.ventes.value(id);
            v.insert("montantPaye", QString::number(nombre(v["montantPaye"]), 'f', 2));
            journal.prepend(v);
            // Only the money received enters the till: a credit of 12000 with 2000 paid adds 2000
            // to both totals. A sale made while it is closed is not added later.
            if (caisse) {
                caisse->insert("nombreVentes", (*caisse)["nombreVentes"].toInt() + 1);
                caisse->insert("totalEncaisse", (*caisse)["totalEncaisse"].toDouble() + nombre(v["montantPaye"]));
                caisse->insert("totalTheorique", (*caisse)["totalTheorique"].toDouble() + nombre(v["montantPaye"]));
            }
            return rep;
        }
        if (chemin.startsWith(QLatin1String("/api/officine/ventes/"))) {
            // Splitting on slashes leaves an empty first part, so the id is part 4, and whatever
            // follows it is ignored.
            const QString id = chemin.section(QLatin1Char('/'), 4, 4);
            for (qsizetype i = 0; i < journal.size(); ++i) {
                QJsonObject v = journal[i].toObject();
                if (v["id"].toString() != id)
                    continue;
                if (r.methode == "GET")
                    return json(200, v);
                // Any method other than GET is taken as a payment. With 5000 already paid out of
                // 12000, a payment of 7000 settles the sale and removes it from the credits; one
                // of 2000 leaves it there with 5000 due.
                const double m = corps["montant"].toDouble();
                v.insert("montantPaye", QString::number(nombre(v["montantPaye"]) + m, 'f', 2));
                if (restant(v) <= 0.001)
                    v.insert("statut", "PAYEE");
                // Only the journal copy is updated; the one in monde.ventes keeps its state from
                // the time of sale.
                journal[i] = v;
                return json(200, v);
            }
            return ReponseScriptee::json(404, R"({"message":"Vente introuvable."})");
        }
        if (chemin == QLatin1String("/api/officine/credits")) {
            // Read at each request, so a test can cause the failure and end it midway.
            if (creditsEnPanne)
                return ReponseScriptee::json(500, R"({"message":"Panne des crédits."})");
            // Without a clientId in the query the value is empty, which lists everyone.
            return json(200, credits(requete.queryItemValue("clientId")));
        }
        if (chemin == QLatin1String("/api/officine/caisse/courante"))
            return caisse ? json(200, *caisse) : ReponseScriptee::vide(204);
        if (chemin == QLatin1String("/api/officine/caisse/ouvrir")) {
            const double fond = corps["fondInitial"].toDouble();
            caisse = QJsonObject{{"id", "k1"}, {"fondInitial", QString::number(fond, 'f', 2)},
                                 {"ouvertAt", "2025-12-18T07:00:00.000Z"}, {"nombreVentes", 0},
                                 {"totalEncaisse", 0}, {"totalTheorique", fond}};
            return json(201, *caisse);
        }
        if (chemin == QLatin1String("/api/officine/caisse/fermer")) {
            // Once emptied, the current till is answered with 204 until the next opening.
            caisse.reset();
            return json(200, QJsonObject{{"id", "k1"}, {"fermeAt", "2025-12-18T19:00:00.000Z"}});
        }
        if (chemin == QLatin1String("/api/pharmacies/me/clients") && r.methode == "GET") {
            // Full decoding lets an escaped space or plus sign match the stored phone numbers. The
            // name ignores case, so "dia" finds Mariama Diallo.
            const QString q = requete.queryItemValue("q", QUrl::FullyDecoded);
            QJsonArray liste;
            for (const QJsonValue &c : monde.clients)
                if (q.isEmpty() || c["nom"].toString().contains(q, Qt::CaseInsensitive)
                    || c["telephone"].toString().contains(q))
                    liste.append(c);
            return json(200, liste);
        }
        if (chemin.startsWith(QLatin1String("/api/pharmacies/me/clients/"))) {
            const QString id = chemin.section(QLatin1Char('/'), -1);
            for (qsizetype i = 0; i < monde.clients.size(); ++i) {
                QJsonObject c = monde.clients[i].toObject();
                if (c["id"].toString() != id)
                    continue;
                if (r.methode == "GET")
                    return json(200, detail(c));
                // Only these four fields can change, and only when sent; the id is out of reach.
                for (const QString cle : {"nom", "telephone", "adresse", "notes"})
                    if (corps.contains(cle))
                        c.insert(cle, corps[cle]);
                monde.clients[i] = c;
                return json(200, c);
            }
            return ReponseScriptee::json(404, R"({"message":"Client introuvable."})");
        }
        // Creating a client ends here, as only GET is handled above for that path; MondeVente has
        // the code for it.
        return std::nullopt;
    }
};

} // namespace cerulia::tests
