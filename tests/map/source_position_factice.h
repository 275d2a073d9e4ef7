#pragma once

#include "ui/map/source_position.h"

#include <QTimer>

namespace cerulia::tests {

// Source de position pilotée par le test : réponse immédiate, différée, ou gardée en attente.
class SourcePositionFactice : public SourcePosition
{
public:
    std::optional<QGeoCoordinate> reponse; // rien : échec
    bool attendre = false;                 // garde la demande jusqu'à repondre()
    int demandes = 0;

    void demander(Rappel rappel) override
    {
        ++demandes;
        m_rappel = std::move(rappel);
        if (!attendre)
            repondre();
    }

    void repondre()
    {
        Rappel r = std::move(m_rappel);
        m_rappel = nullptr;
        if (r)
            r(reponse);
    }

    bool enAttente() const { return bool(m_rappel); }

private:
    Rappel m_rappel;
};

} // namespace cerulia::tests
