/*
 * Answers the pharmacy's stock requests from JSON lists held in memory, so a test can act through
 * the real API and then look at what the server kept or received. MondeOfficine is given a handler
 * that passes a request to repondre, which picks a branch by path and method. Creations and
 * modifications change the same lists that later reads return, while receptions and adjustments
 * are acknowledged without touching them. Tests prepare the lists and photos before the page asks
 * for them, and read the sent bodies back through corps.
 */
#pragma once

// Le monde des tests du stock : une officine servie par le faux serveur (catalogue, lots,
// alertes, fournisseurs, réceptions, ajustements, créations, photos) qui tient ses listes
// comme la plateforme. Session ouverte.

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "support/monde_officine.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>

namespace cerulia::tests {

// The extra fields go in last and replace a default of the same name: p4 has 10 in stock, so it
// starts as ACTIF, then its own statut turns it into RETIRE.
inline QJsonObject produitStock(const QString &id, const QString &libelle, int stock, int seuil,
                                const QJsonObject &autres = {})
{
    QJsonObject p{{"id", id}, {"libelle", libelle}, {"prix", "2500.00"}, {"stock", stock}, {"seuilAlerte", seuil},
                  {"necessiteOrdonnance", false}, {"statut", stock > 0 ? "ACTIF" : "RUPTURE"}};
    for (auto it = autres.begin(); it != autres.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

inline QByteArray imagePng(QColor couleur, int cote = 32)
{
    QImage image(cote, cote, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

struct MondeStock : MondeOfficine
{
    // The order counts, since tests address cards by rank: p1 is rank 0. The stocks cover below
    // the threshold (3 for 10), well above it (40), empty (0) and exactly on it (10).
    QJsonArray catalogue{
        produitStock("p1", "Doliprane", 3, 10, {{"dosage", "500 mg"}, {"dci", "Paracétamol"}, {"codeBarre", "3400930000014"}}),
        produitStock("p2", "AMOXICILLINE", 40, 10, {{"dci", "Amoxicilline"}, {"necessiteOrdonnance", true}}),
        produitStock("p3", "Sirop toux", 0, 5),
        produitStock("p4", "Vitamine C", 10, 10, {{"statut", "RETIRE"}, {"prixAchat", "1234567.00"}}),
    };
    QJsonArray lots{QJsonObject{{"id", "l1"}, {"numeroLot", "DOLI-A"}, {"datePeremption", "2026-03-01"}, {"quantite", 3},
                                {"medicament", QJsonObject{{"id", "p1"}, {"libelle", "Doliprane"}}},
                                {"fournisseur", QJsonObject{{"id", "f1"}, {"nom", "Laborex"}}}}};
    QJsonObject alertes{{"stockBas", QJsonArray{QJsonObject{{"medicamentId", "p3"}, {"libelle", "Sirop toux"}, {"stock", 0}}}},
                        {"peremption", QJsonArray{}}};
    QJsonArray fournisseurs{QJsonObject{{"id", "f1"}, {"nom", "Laborex"}, {"telephone", "+224 622 00 00 01"}},
                            QJsonObject{{"id", "f2"}, {"nom", "Ubipharm"}}};
    QHash<QString, QByteArray> photos; // id produit → image servie
    int crees = 0;

    // The handler is handed over before the lists below the base class exist, so the session is
    // opened in the body, once they are built.
    MondeStock()
        : MondeOfficine([this](const RequeteRecue &r) { return repondre(r); })
    {
        ouvrir();
    }
    ~MondeStock() { fermer(); }

    // Corps JSON des requêtes reçues « MÉTHODE chemin ».
    QList<QJsonObject> corps(const QByteArray &methode, const QString &chemin) const
    {
        QList<QJsonObject> l;
        for (const RequeteRecue &r : serveur.requetes(methode, chemin))
            l.append(QJsonDocument::fromJson(r.corps).object());
        return l;
    }

    std::optional<ReponseScriptee> repondre(const RequeteRecue &r)
    {
        // The query is dropped first, so a photo address ending in ?v=0 still matches the /photo
        // suffix.
        const QString chemin = r.chemin.section(QLatin1Char('?'), 0, 0);
        const QJsonObject c = QJsonDocument::fromJson(r.corps).object();
        const QString catalogueChemin = QStringLiteral("/api/pharmacies/me/catalogue");
        if (chemin == catalogueChemin && r.methode == "GET")
            return json(200, catalogue);
        if (chemin == catalogueChemin && r.methode == "POST") {
            QJsonObject p = c;
            // The counter moves before it is used: the first product created is srv-p1, an id
            // tests can name in advance.
            p.insert("id", QStringLiteral("srv-p%1").arg(++crees));
            p.insert("statut", c.value("stock").toInt() > 0 ? "ACTIF" : "RUPTURE");
            catalogue.append(p);
            return json(201, p);
        }
        if (chemin.startsWith(catalogueChemin + QLatin1Char('/'))) {
            // Cut at the slashes, /api/pharmacies/me/catalogue/p1 has an empty part 0 and p1 as
            // part 5.
            const QString id = chemin.section(QLatin1Char('/'), 5, 5);
            // Must come before the loop below, which would take the upload for a modification of
            // the product. The bytes received are ignored: a blue image is stored instead.
            if (chemin.endsWith(QLatin1String("/photo"))) {
                photos.insert(id, imagePng(Qt::blue));
                return json(200, QJsonObject{{"photoKey", "photos/" + id}});
            }
            for (qsizetype i = 0; i < catalogue.size(); ++i) {
                QJsonObject p = catalogue[i].toObject();
                if (p.value("id").toString() != id)
                    continue;
                for (auto it = c.begin(); it != c.end(); ++it)
                    p.insert(it.key(), it.value());
                // toObject gave a copy, so the merged product has to be written back for later
                // reads to see it.
                catalogue[i] = p;
                return json(200, p);
            }
            return ReponseScriptee::json(404, R"({"message":"Produit introuvable."})");
        }
        if (chemin.startsWith(QLatin1String("/api/medicaments/")) && chemin.endsWith(QLatin1String("/photo"))) {
            const QString id = chemin.section(QLatin1Char('/'), 3, 3);
            if (!photos.contains(id))
                return ReponseScriptee::json(404, R"({"message":"Aucune photo."})");
            ReponseScriptee image;
            image.entetes = {{"Content-Type", "image/png"}};
            image.corps = photos.value(id);
            return image;
        }
        if (chemin == QLatin1String("/api/officine/stock/lots"))
            return json(200, lots);
        if (chemin == QLatin1String("/api/officine/stock/alertes"))
            return json(200, alertes);
        if (chemin == QLatin1String("/api/officine/fournisseurs")) {
            if (r.methode == "GET")
                return json(200, fournisseurs);
            QJsonObject f = c;
            // Two suppliers at the start, so the first one created becomes srv-f3.
            f.insert("id", QStringLiteral("srv-f%1").arg(fournisseurs.size() + 1));
            fournisseurs.append(f);
            return json(201, f);
        }
        // Stock and lots stay as they were: a test checks the body sent, not a new quantity.
        if (chemin == QLatin1String("/api/officine/stock/reception") || chemin == QLatin1String("/api/officine/stock/ajustement"))
            return json(201, QJsonObject{{"ok", true}});
        return std::nullopt;
    }
};

} // namespace cerulia::tests
