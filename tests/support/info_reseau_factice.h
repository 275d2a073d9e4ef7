#pragma once

#include "core/info_reseau.h"

#include <optional>

namespace cerulia::tests {

// Avis de réseau de la plateforme, décidé par le test.
class InfoReseauFactice : public InfoReseau
{
    Q_OBJECT
public:
    explicit InfoReseauFactice(std::optional<bool> disponible = std::nullopt)
        : m_disponible(disponible)
    {
    }

    std::optional<bool> reseauDisponible() const override { return m_disponible; }

    // Change l'avis sans l'annoncer (état de départ).
    void definir(std::optional<bool> disponible) { m_disponible = disponible; }
    // Change l'avis et l'annonce comme la plateforme (perdu / revenu).
    void annoncer(bool disponible)
    {
        m_disponible = disponible;
        Q_EMIT disponibiliteChangee(disponible);
    }

private:
    std::optional<bool> m_disponible;
};

} // namespace cerulia::tests
