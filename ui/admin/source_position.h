#pragma once

#include <QGeoCoordinate>

#include <functional>
#include <memory>
#include <optional>

namespace cerulia {

// La position de l'appareil, demandée une fois. Le rappel vient une seule fois par demande,
// avec la position ou rien (refus, indisponible, délai dépassé) ; jamais après la
// destruction de la source.
class SourcePosition
{
public:
    using Rappel = std::function<void(std::optional<QGeoCoordinate>)>;

    virtual ~SourcePosition();
    virtual void demander(Rappel rappel) = 0;
};

// Le service de position du système (Qt Positioning), précision et délai par défaut.
std::unique_ptr<SourcePosition> sourcePositionSysteme();

} // namespace cerulia
