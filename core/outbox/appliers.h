#pragma once

#include "core/horodatage.h"
#include "core/outbox/appliers_outils.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace cerulia {

class CacheLecture;

// Ce qu'un applicateur hors ligne rend à la place du serveur.
struct ResultatHorsLigne
{
    QJsonValue reponse; // la réponse que la page attend du serveur
    std::optional<QJsonValue> corps; // le corps à mettre en file à la place de celui reçu
    std::optional<QString> localId; // seulement pour une écriture qui crée quelque chose
};

// Vrai quand une entrée de la table des applicateurs sert cette écriture.
bool aApplicateurHorsLigne(const QString &methode, const QString &chemin);

// Applique hors ligne une écriture au cache de lecture du propriétaire courant et
// fabrique sa réponse. Le chemin perd sa requête ; la première entrée de la table dont
// la méthode et le motif conviennent l'emporte. Rien quand aucune ne convient (aucun id
// local n'est alors créé). corps absent : objet vide.
std::optional<ResultatHorsLigne> appliquerHorsLigne(CacheLecture &cache, const QString &methode,
                                                    const QString &chemin,
                                                    const std::optional<QJsonValue> &corps,
                                                    const Horloge &horloge = {});

// Rejoue l'effet d'une opération encore en file, avec son id local et son moment :
// même applicateur, même id, même date que la première fois. Rien quand aucune
// entrée ne convient.
void reappliquerHorsLigne(CacheLecture &cache, const QString &methode, const QString &chemin,
                          const std::optional<QJsonValue> &corps, const std::optional<QString> &localId,
                          const QDateTime &moment);

// Une écriture que le serveur vient d'accepter : son applicateur est rejoué sur le cache
// avec l'id que le serveur a donné à une création (à défaut un id local neuf), puis la
// réponse du serveur remplace champ par champ l'enregistrement fabriqué là où
// l'applicateur l'a posé (vente, fiche, produit…). Faux quand aucune entrée ne convient.
bool appliquerEnLigne(CacheLecture &cache, const QString &methode, const QString &chemin,
                      const std::optional<QJsonValue> &corps, const QJsonValue &reponse, const QDateTime &moment);

// Les pages qu'une écriture acceptée sans applicateur rend fausses (actions sur les
// commandes) : toutes à oublier ; les listes, à relire aussitôt (la page de l'action relit
// elle-même la sienne, ou n'y revient pas). Vide pour toute autre écriture.
struct PagesPerimees
{
    QStringList aOublier;
    QStringList aRelire;
};
PagesPerimees pagesPerimees(const QString &methode, const QString &chemin, const std::optional<QJsonValue> &corps);

} // namespace cerulia
