#pragma once

#include "campagne_coupures.h"

#include <QString>

namespace cerulia::tests {

// Deux comptoirs d'une officine (deux postes, deux bases) face au serveur de démonstration :
// à chaque tour, tous deux hors ligne vendent la dernière boîte d'un produit, puis le réseau
// revient. Chaque vente vue enregistrée arrive une fois (ni perdue ni doublée), chaque unité
// sortie est aux mouvements, le produit est marqué survendu et les deux postes relisent le
// stock du serveur. Une faute : une vente au-delà du stock connu.
BilanFautes campagneDeuxComptoirs(const QString &dossier, const QString &serveurDemo, int tours);

} // namespace cerulia::tests
