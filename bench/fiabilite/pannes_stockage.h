#pragma once

#include "campagne_coupures.h"

#include <QString>

namespace cerulia::tests {

// Le disque de la base locale refuse ses écritures (disque plein) et ses synchronisations
// (erreur d'entrée-sortie) à partir du n-ième appel, pour chaque n d'une vente hors ligne
// puis d'un rejeu. Une panne annoncée et pourtant écrite est un faux échec (la vente refaite
// partirait deux fois : comptée doublée) ; une réussite qui n'est pas dans la file relue est
// un faux succès (comptée perdue) ; la file doit se relire après chaque panne.
BilanFautes campagnePannesStockage(const QString &dossier);

} // namespace cerulia::tests
