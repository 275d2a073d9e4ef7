#pragma once

#include "core/storage/base_locale.h"

#include <QString>

#include <memory>

namespace cerulia {

// Ce que le contrôle de la base au démarrage a trouvé.
struct RapportReprise
{
    bool endommagee = false;
    QString cheminGarde; // le fichier endommagé, mis de côté (jamais supprimé)
    int operationsReprises = 0; // opérations en file ou refusées relues dans l'ancienne base
    // Texte montré à l'utilisateur quand la base était endommagée.
    QString message() const;
};

// Ouvre la base locale après un contrôle d'intégrité. Une base endommagée (octets écrasés,
// fichier tronqué) est renommée à côté, une base neuve est créée, et ce qui se lit encore de
// la file d'attente, des refus et des métadonnées (table des identifiants) y est recopié ;
// le cache, lui, se recharge depuis le serveur. Une base simplement occupée ou illisible pour
// une autre raison (droits, disque) n'est pas touchée : l'ouverture dira l'erreur.
std::unique_ptr<BaseLocale> ouvrirBaseAvecReprise(const QString &chemin, RapportReprise &rapport);

} // namespace cerulia
