#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace cerulia {

// Source de « maintenant », injectable pour que les tests pilotent le temps.
using Horloge = std::function<QDateTime()>;

// L'horloge du poste.
QDateTime maintenantSysteme();

// Horodatage ISO 8601 en UTC avec millisecondes et suffixe Z : « 2024-05-01T08:30:00.000Z ».
QString horodatageIso(const QDateTime &moment);

} // namespace cerulia
