#pragma once

#include <QString>

namespace cerulia {

struct Operation;
struct Refus;

// Description d'une opération refusée, en une ligne pour l'utilisateur : la première
// règle qui convient au chemin (et, pour une vente, à la méthode) donne le texte.
// Les ids locaux du chemin ne sont pas remplacés.
QString descriptionOperation(const Refus &refus);
// La même description pour une opération encore en file (liste des opérations en attente).
QString descriptionOperation(const Operation &operation);

} // namespace cerulia
