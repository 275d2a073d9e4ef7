#pragma once

#include "core/montant.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace cerulia {

class CacheLecture;

// Lecture d'une valeur comme nombre : un nombre tel quel, un texte décimal sa valeur
// (les montants du serveur arrivent en texte), un booléen 1 ou 0 ; tout le reste
// (absent, null, texte qui n'est pas un nombre) vaut 0.
double enNombre(const QJsonValue &valeur);

// Lecture d'une valeur comme montant exact (nombre ou texte décimal) ; tout le reste vaut 0.
inline Montant enMontant(const QJsonValue &valeur)
{
    return Montant::lire(valeur);
}

// Forme décimale la plus courte : « . » décimal, sans séparateur de milliers ni zéro
// final, sans décimales pour un entier (« 1500 », « 12.5 »).
QString texteDecimal(double nombre);

// « HL- » puis l'heure locale du poste : « HL-20240310-003000 ».
QString numeroFactureHorsLigne(const QDateTime &moment);

// Le chemin sans sa requête, et une valeur de sa requête (vide si absente).
QString cheminSansRequete(const QString &chemin);
QString valeurRequete(const QString &chemin, const QString &nom);

// patcherPrefixe limité aux entrées dont la donnée est une liste ; les autres entrées
// sous le préfixe restent telles quelles (ni lues ni réécrites). Rend le nombre de
// listes transformées. Chaque liste est relue et réécrite entière : les applicateurs
// passent plutôt par les opérations par élément du cache.
using TransformationListe = std::function<QJsonArray(const QJsonArray &liste, const QString &chemin)>;
int patcherListes(CacheLecture &cache, const QString &prefixe, const TransformationListe &transformation);

// patcher d'une page-objet (rien si la page manque ou n'est pas un objet).
bool patcherObjet(CacheLecture &cache, const QString &chemin,
                  const std::function<QJsonObject(const QJsonObject &objet)> &transformation);

// La donnée en cache d'un chemin, si c'est un objet.
std::optional<QJsonObject> objetEnCache(CacheLecture &cache, const QString &chemin);

// La valeur du corps, ou null quand elle est absente.
QJsonValue ouNull(const QJsonObject &objet, const QString &champ);

} // namespace cerulia
