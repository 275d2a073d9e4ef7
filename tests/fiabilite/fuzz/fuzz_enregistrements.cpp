// Cible : les lecteurs de chaque enregistrement du serveur, sur n'importe quel JSON.
// Une valeur mal typée se lit en valeur par défaut ; jamais un plantage ni un comportement
// indéfini.
#include "core/api/enregistrements.h"
#include "core/api/lecture_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace cerulia;

namespace {

template <class... T>
void lireTous(const QJsonValue &v)
{
    (static_cast<void>(T::depuisJson(v)), ...);
    (static_cast<void>(json::liste<T>(v)), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(donnees), qsizetype(taille)));
    const QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    try {
        lireTous<LigneCommande, Commande, Livreur, TableauDeBord, Rapport::PointSerie, Rapport::ParMode, Rapport::TopProduit, Rapport, Pharmacie,
                 Medicament, Client, Fournisseur, Utilisateur, ReponseConnexion, Lot, AlerteStockBas, AlertePeremption,
                 AlertesStock, LigneVente, Vente, Credit, Caisse, ClientDetail>(v);
        static_cast<void>(json::nombre(v));
        static_cast<void>(json::entier(v));
        static_cast<void>(json::texte(v));
    } catch (const std::exception &) {
        // Un refus documenté (exception) est une issue acceptable ; un plantage ne l'est pas.
    }
    return 0;
}
