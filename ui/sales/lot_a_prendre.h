#pragma once

#include "core/api/enregistrements.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace cerulia {

// Le lot à prendre d'abord en rayon, par produit : celui qui périme le plus tôt parmi
// ceux encore bons (la plateforme sort d'abord les lots qui périment le plus tôt). Un lot
// périmé ou sans date n'est jamais proposé. Un lot est rattaché à son produit par l'id
// du produit, ou à défaut par un libellé que porte un seul produit du catalogue.
QHash<QString, Lot> lotsAPrendre(const QList<Lot> &lots, const QList<Medicament> &catalogue, const QDate &aujourdhui);

// « Lot A1 · exp. 03/2027 », ou « exp. 03/2027 » pour un lot sans numéro.
QString texteLotAPrendre(const Lot &lot);

} // namespace cerulia
