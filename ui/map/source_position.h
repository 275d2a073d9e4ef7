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

// Le service de position du système (Qt Positioning), précision par défaut ; une demande
// sans réponse au bout de delaiMs échoue.
inline constexpr int delaiPositionMs = 30000;
std::unique_ptr<SourcePosition> sourcePositionSysteme(int delaiMs = delaiPositionMs);

} // namespace cerulia
