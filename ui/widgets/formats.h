#pragma once

#include "core/montant.h"

#include <QList>
#include <QString>

namespace cerulia {

// Montant en francs guinéens, à la française : « 1 234,5 GNF » (groupes séparés par
// U+202F, virgule décimale, centimes seulement quand il y en a).
QString formaterMontant(Montant montant);

// Instant ISO 8601 (serveur ou base locale) affiché dans le fuseau du poste :
// « 18/12/2025 08:05:09 » et « 18/12/2025 ». Un texte illisible est rendu tel quel.
QString formaterDateHeure(const QString &instant);
QString formaterDate(const QString &instant);
// Âge des données d'une page lue du cache : « Données du 19/12 à 10:42 » (heure locale) ;
// vide quand l'instant est illisible.
QString texteAgeDonnees(const QString &instant);

// Le vocabulaire des modes de paiement, dans l'ordre d'affichage.
struct ModePaiement
{
    QString code;
    QString libelle;
};
const QList<ModePaiement> &modesPaiement();
// Libellé d'un code ; un code inconnu s'affiche tel quel.
QString libelleModePaiement(const QString &code);

} // namespace cerulia
