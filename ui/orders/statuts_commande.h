#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

struct Commande;

// Le seul vocabulaire des statuts de commande : la liste, la page d'une commande et le
// tableau de bord s'en servent. Une valeur inconnue s'affiche telle quelle, en teinte
// « en cours ».

// Teinte de la pastille de statut (propriété « ton » du thème).
enum class TonStatutCommande { EnCours, Attente, Servie, NonServie };
QString nomTon(TonStatutCommande ton); // « marque », « ambre », « vert », « rouge »

QString libelleStatutListe(const QString &status);
QString libelleStatutTableau(const QString &status);
TonStatutCommande tonStatutCommande(const QString &status);

// « Livraison » pour LIVRAISON_DOMICILE, « Retrait » pour toute autre valeur.
QString libelleRemise(const QString &modeRemise);

// Ordonnance à vérifier sans aucune ligne : le pharmacien doit la chiffrer.
bool necessiteChiffrage(const Commande &commande);
bool necessiteChiffrage(const QString &status, bool aDesLignes);

// En attente de paiement avec une échéance de routage : à confirmer ou à laisser partir.
bool estCommandeRoutee(const Commande &commande);
// L'échéance d'une commande routée ; absente pour les autres ou quand elle est illisible.
std::optional<QDateTime> echeanceRoutage(const Commande &commande);
// Un reste positif en secondes, lisible d'un coup d'œil : « 3 h 05 min », « 4 min 07 s ».
QString dureeRestante(qint64 secondes);

struct ActionStatut
{
    QString libelle;
    QString cible;
    bool danger = false;
    bool operator==(const ActionStatut &) const = default;
};

// Les changements de statut offerts, dans l'ordre des boutons.
QList<ActionStatut> actionsStatut(const QString &status, bool chiffrageNecessaire);

} // namespace cerulia
