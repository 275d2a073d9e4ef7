#pragma once

#include <QString>

namespace cerulia {

// Adresses des services de cartes, fixées à la construction ; les tests les remplacent
// par celles d'un faux serveur local (le modèle de tuiles peut alors se passer de {s}).
struct ServicesCarte
{
    // Tuiles OpenStreetMap ; {s} devient le sous-domaine a, b ou c.
    QString modeleTuiles = QStringLiteral("https://{s}.tile.openstreetmap.org");
    // Géocodeur Nominatim.
    QString geocodeur = QStringLiteral("https://nominatim.openstreetmap.org");
};

} // namespace cerulia
