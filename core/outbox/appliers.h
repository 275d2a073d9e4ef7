#pragma once

#include "core/horodatage.h"
#include "core/outbox/appliers_outils.h"

#include <QJsonValue>
#include <QString>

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

} // namespace cerulia
