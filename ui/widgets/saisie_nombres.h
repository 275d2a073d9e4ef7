#pragma once

#include "core/montant.h"

#include <QString>

#include <optional>

namespace cerulia {

// Lecture tolérante d'un montant saisi : « 10 000 », « 10 000,5 », « 10000.5 ». Les espaces
// (y compris insécables) sont ignorés, la virgule vaut le point. Vide, lettres, exposant ou
// nombre non fini : aucun montant. Le signe est gardé, l'appelant juge des bornes. Plus de
// deux décimales : arrondi au centième ; au-delà de 10^13 francs : aucun montant.
std::optional<Montant> lireMontant(const QString &texte);

// Lecture d'un nombre entier saisi (« 12 », « 1 000 ») ; « 2,5 », vide ou lettres : aucun.
std::optional<qint64> lireEntier(const QString &texte);

// Écriture d'un nombre pour préremplir un champ : chiffres seuls, sans groupes, sans
// devise et jamais en notation exponentielle (1234567 → « 1234567 », 12.5 → « 12.5 »).
QString ecrireNombreSaisie(double valeur);
QString ecrireMontantSaisie(Montant montant);

} // namespace cerulia
