#pragma once

#include <QList>
#include <QString>

namespace cerulia {

// Une entrée de la barre de navigation : chemin, libellé, correspondance exacte.
struct EntreeNavigation
{
    QString to;
    QString label;
    bool end = false;
};

// Les douze entrées, dans l'ordre de la barre.
const QList<EntreeNavigation> &entreesNavigation();

// Motifs des routes : une page s'enregistre sous l'un d'eux (registre_routes.h).
namespace motifs {
inline constexpr const char *connexion = "/login";
inline constexpr const char *tableauDeBord = "/";
inline constexpr const char *vente = "/vente";
inline constexpr const char *stock = "/stock";
inline constexpr const char *caisse = "/caisse";
inline constexpr const char *ventes = "/ventes";
inline constexpr const char *clients = "/clients";
inline constexpr const char *rapports = "/rapports";
inline constexpr const char *parametres = "/parametres";
inline constexpr const char *profil = "/profil";
inline constexpr const char *fournisseurs = "/fournisseurs";
inline constexpr const char *catalogue = "/catalogue";
inline constexpr const char *commandes = "/commandes";
inline constexpr const char *commande = "/commandes/:id";
} // namespace motifs

// Ce que l'aiguillage fait d'un chemin.
struct RouteResolue
{
    QString chemin; // le chemin montré (celui demandé, ou son remplaçant)
    bool remplace = false; // le remplaçant prend la place du chemin dans l'historique
    QString motif; // motif de la route retenue
    QString parametre; // « :id » de « /commandes/:id », casse d'origine

    bool operator==(const RouteResolue &) const = default;
};

// Table des routes connectée (toutes dans le cadre) ou déconnectée (« /login » seul).
// Casse ignorée ; un chemin qu'aucune route ne nomme est remplacé par « / » ou « /login ».
RouteResolue resoudreRoute(const QString &chemin, bool connecte);

// Entrée active : chemin égal, ou, sans correspondance exacte, chemin commençant par celui
// de l'entrée suivi de « / ». Casse ignorée.
bool entreeActive(const EntreeNavigation &entree, const QString &chemin);

} // namespace cerulia
