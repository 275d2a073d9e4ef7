#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QCoroTask>
#include <QString>

namespace cerulia {

class Api;

// La vente d'une facture réimprimée (journal) : lue, puis ses lignes sans dosage le
// prennent au catalogue (le cache hors ligne suffit). Le catalogue illisible n'empêche pas
// la facture : elle sort sans ces dosages. L'échec de la lecture de la vente est relancé.
QCoro::Task<Vente> lireVentePourFacture(Api &api, QString venteId);

} // namespace cerulia
