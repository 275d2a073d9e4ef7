#pragma once

#include <QPointF>
#include <QString>

namespace cerulia {

// Projection de Mercator des cartes web : le monde fait 256 × 2^zoom pixels de côté,
// découpé en tuiles de 256 pixels numérotées depuis le coin nord-ouest.
namespace mercator {

inline constexpr int tailleTuile = 256;
// Au-delà, la projection part à l'infini : les cartes s'arrêtent là.
inline constexpr double latitudeLimite = 85.0511287798066;

double tailleMonde(int zoom);
// Pixel « monde » d'une position au zoom donné.
QPointF versPixel(double latitude, double longitude, int zoom);
// Position d'un pixel « monde » ; la longitude est ramenée dans [-180, 180].
void depuisPixel(const QPointF &pixel, int zoom, double &latitude, double &longitude);

// Adresse d'une tuile : le modèle « https://{s}.tile.openstreetmap.org » reçoit le
// sous-domaine a, b ou c, suivi de « /{z}/{x}/{y}.png ».
QString adresseTuile(const QString &modele, int zoom, int x, int y);

} // namespace mercator
} // namespace cerulia
