/*
 * Supplies real time from the system clock and timers backed by QTimer, whose timeout is relayed
 * as echeance() so callers depend only on Minuteur.
 */
#include "core/temps.h"

#include <QTimer>

namespace cerulia {

namespace {

class MinuteurQt : public Minuteur
{
public:
    explicit MinuteurQt(bool repetitif)
    {
        m_minuterie.setSingleShot(!repetitif);
        connect(&m_minuterie, &QTimer::timeout, this, &Minuteur::echeance);
    }

    // QTimer::start() on a running timer stops and restarts it, which gives the restart Minuteur
    // promises.
    void demarrer(std::chrono::milliseconds intervalle) override { m_minuterie.start(intervalle); }
    void arreter() override { m_minuterie.stop(); }
    bool actif() const override { return m_minuterie.isActive(); }

private:
    QTimer m_minuterie;
};

} // namespace

QDateTime TempsSysteme::maintenant() const
{
    return maintenantSysteme();
}

std::unique_ptr<Minuteur> TempsSysteme::creerMinuteur(bool repetitif)
{
    return std::make_unique<MinuteurQt>(repetitif);
}

} // namespace cerulia
