#pragma once

#include "core/storage/base_locale.h"

#include <QList>
#include <QString>

#include <functional>

#include <memory>

namespace cerulia {

// Ce qui se lit encore d'une opération en attente dont l'enregistrement est abîmé.
struct OperationIllisible
{
    QString methode; // déduite du chemin quand elle est perdue
    QString chemin;
    QString creeLe; // vide quand il est perdu
};

// Ce que le contrôle de la base au démarrage a trouvé.
struct RapportReprise
{
    bool endommagee = false;
    QString cheminGarde; // le fichier endommagé, mis de côté (jamais supprimé)
    int operationsReprises = 0; // opérations en attente relues et remises en file
    int refusRepris = 0; // refus relus (liste des opérations refusées)
    // Opérations en attente vues dans l'ancienne base mais illisibles en entier : ce qui se
    // lit encore d'elles (chemin, méthode, date), pour les nommer.
    QList<OperationIllisible> operationsPerdues;
    bool pagesIllisibles = false; // des pages n'ont rien rendu : d'autres ont pu s'y trouver
    // Texte montré à l'utilisateur quand la base était endommagée ; decrire nomme une
    // opération (sinon « méthode chemin »).
    QString message(const std::function<QString(const OperationIllisible &)> &decrire = {}) const;
};

// Ouvre la base locale après un contrôle d'intégrité. Une base endommagée (octets écrasés,
// fichier tronqué) est renommée à côté, une base neuve est créée, et ce qui se lit encore de
// la file d'attente, des refus et des métadonnées (table des identifiants) y est recopié ;
// le cache, lui, se recharge depuis le serveur. Une base simplement occupée ou illisible pour
// une autre raison (droits, disque) n'est pas touchée : l'ouverture dira l'erreur.
std::unique_ptr<BaseLocale> ouvrirBaseAvecReprise(const QString &chemin, RapportReprise &rapport);

} // namespace cerulia
