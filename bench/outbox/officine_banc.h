/*
 * Builds a fixed pharmacy as JSON, each record computed from an index so that two runs start from
 * the same data. amorcer calls produit and vente to fill lists and detail pages, then stores them
 * in the cache under the server paths. corpsVente stands apart: it is the body of a new sale, and
 * its product ids must exist among those that produit makes. No state is kept between calls.
 */
#pragma once

// L'officine des bancs de l'écriture hors ligne : un catalogue de 5 000 produits et 500
// pages en cache, et la vente faite hors ligne.

#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cerulia::bancs {

// corpsVente sells p04999, the last id this count produces: with a lower value that line would
// name a product absent from the catalogue.
inline constexpr int produits = 5000;
inline constexpr int pages = 500;

inline QJsonObject produit(int i)
{
    // Ids are padded to five digits, so 42 gives p00042. Prices are decimal text while stock is a
    // number. % and * run left to right: for i = 42, prix is 500 + 2 * 250 = 1000 and prixAchat is
    // 300 + 2 * 150 = 600, so the purchase price stays below the selling price.
    return QJsonObject{{"id", QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'))},
                       {"libelle", QStringLiteral("Produit pharmaceutique n°%1 500 mg").arg(i)},
                       {"dci", QStringLiteral("molécule %1").arg(i % 300)},
                       {"code", QStringLiteral("C%1").arg(i)},
                       {"codeBarre", QStringLiteral("61%1").arg(i, 11, 10, QLatin1Char('0'))},
                       {"forme", "comprimé"},
                       {"dosage", "500 mg"},
                       {"conditionnement", "boîte de 16"},
                       {"categorie", "antalgique"},
                       {"fabricant", "Laboratoire de Conakry"},
                       {"description", "Boîte de comprimés sécables, à conserver à l’abri de la chaleur."},
                       {"photoKey", QJsonValue::Null},
                       {"prix", QString::number(500 + i % 40 * 250)},
                       {"prixAchat", QString::number(300 + i % 40 * 150)},
                       {"stock", 1000000},
                       {"seuilAlerte", 5},
                       {"necessiteOrdonnance", i % 7 == 0},
                       {"statut", "ACTIF"}};
}

inline QJsonObject vente(int i)
{
    // Only the id and the invoice number depend on i. The amounts agree with the single line: 3
    // units at 1500 make 4500, paid in full.
    return QJsonObject{{"id", QStringLiteral("v%1").arg(i)},
                       {"numeroFacture", QStringLiteral("F-2024-%1").arg(i)},
                       {"modePaiement", "ESPECES"},
                       {"statut", "PAYEE"},
                       {"montantTotal", "4500"},
                       {"montantPaye", "4500"},
                       {"clientNom", QJsonValue::Null},
                       {"createdAt", "2024-03-09T10:00:00.000Z"},
                       {"lignes", QJsonArray{QJsonObject{{"id", "l1"}, {"libelle", "Produit"}, {"prixUnitaire", "1500"},
                                                         {"quantite", 3}}}}};
}

// 500 pages : catalogue, pharmacie, listes et fiches de clients, ventes, crédits, lots…
inline void amorcer(CacheLecture &cache, BaseLocale &base)
{
    // The writes are grouped in one transaction rather than committed page by page. This holds
    // only if the cache writes through this same base, so pass the pair together.
    base.transaction([&] {
        QJsonArray catalogue;
        for (int i = 0; i < produits; ++i)
            catalogue.append(produit(i));
        cache.ecrire("/pharmacies/me/catalogue", catalogue);
        cache.ecrire("/pharmacies/me", QJsonObject{{"id", "ph"}, {"nom", "Pharmacie du Port"}, {"adresse", "Kaloum"}});
        QJsonArray clients;
        for (int i = 0; i < 200; ++i)
            clients.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)}, {"nom", QStringLiteral("Client %1").arg(i)}});
        cache.ecrire("/pharmacies/me/clients", clients);
        QJsonArray ventes;
        for (int i = 0; i < 100; ++i)
            ventes.append(vente(i));
        cache.ecrire("/officine/ventes", ventes);
        cache.ecrire("/officine/dashboard",
                     QJsonObject{{"ventesDuJour", QJsonObject{{"total", 0}, {"nombre", 0}}}, {"creditsEnCours", 0}});
        cache.ecrire("/officine/caisse/courante", QJsonObject{{"id", "k"}, {"fondInitial", "0"}, {"nombreVentes", 0},
                                                              {"totalEncaisse", 0}, {"totalTheorique", 0}});
        // An empty array is still a stored page: a list known to be empty, not a missing copy.
        cache.ecrire("/officine/credits", QJsonArray{});
        int n = 8;
        for (int i = 0; n < pages; ++i) {
            // The remainder spreads the pages over four kinds, and i, which grows at each turn,
            // keeps the paths distinct: i = 5 writes /pharmacies/me/clients/c5, i = 6 writes the
            // credits of c6.
            switch (i % 4) {
            case 0: cache.ecrire(QStringLiteral("/officine/ventes/v%1").arg(i), vente(i)); break;
            case 1: cache.ecrire(QStringLiteral("/pharmacies/me/clients/c%1").arg(i), QJsonObject{{"id", "c"}, {"ventes", QJsonArray{vente(i)}}}); break;
            case 2: cache.ecrire(QStringLiteral("/officine/credits?clientId=c%1").arg(i), QJsonArray{}); break;
            default: cache.ecrire(QStringLiteral("/officine/stock/lots?medicamentId=p%1").arg(i), QJsonArray{}); break;
            }
            ++n;
        }
    });
}

// Le corps d'une vente de trois lignes.
inline QJsonObject corpsVente()
{
    // The ids use the five-digit padding of produit and must follow it if it changes. No price is
    // sent, only products and quantities.
    return QJsonObject{{"lignes", QJsonArray{QJsonObject{{"medicamentId", "p00042"}, {"quantite", 2}},
                                             QJsonObject{{"medicamentId", "p01234"}, {"quantite", 1}},
                                             QJsonObject{{"medicamentId", "p04999"}, {"quantite", 3}}}},
                       {"modePaiement", "ESPECES"}};
}

} // namespace cerulia::bancs
