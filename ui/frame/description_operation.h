#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace cerulia {

struct Operation;
struct Refus;

// Description d'une opération refusée, en une ligne pour l'utilisateur : la première
// règle qui convient au chemin (et, pour une vente, à la méthode) donne le texte.
// Les ids locaux du chemin ne sont pas remplacés.
QString descriptionOperation(const Refus &refus);
// La même description pour une opération encore en file (liste des opérations en attente).
QString descriptionOperation(const Operation &operation);

// Le numéro du reçu qu'une vente faite hors ligne a montré au comptoir (« Reçu HL-… ») ;
// vide pour toute autre opération. Le pharmacien retrouve ainsi le ticket d'une vente refusée.
QString recuOperation(const Operation &operation);

// L'élément d'id donné d'une page-liste du cache (catalogue, clients, crédits…), s'il y est.
using LectureCache = std::function<std::optional<QJsonObject>(const QString &chemin, const QString &id)>;

// Ce qu'est une opération en file, dit par son objet, sans sa date (la ligne de détail la
// porte) : « Réception : 12 × Paracétamol comprimé 500 mg, lot A1 », « Profil de la
// pharmacie », « Règlement de 5 000 GNF — Mariama Diallo ». Les noms viennent du corps en
// file, sinon du cache ; sans cache, les mots seuls.
QString descriptionEnAttente(const Operation &operation, const LectureCache &cache = {});

} // namespace cerulia
