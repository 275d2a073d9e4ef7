#pragma once

#include "core/temps.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <vector>

namespace cerulia::tests {

// Temps piloté par le test : maintenant() ne bouge que par avancer(), qui déclenche dans
// l'ordre chronologique les minuteries échues (20 s et 5 min ne dorment jamais).
class TempsFactice : public SourceTemps
{
public:
    explicit TempsFactice(QDateTime depart = QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
    ~TempsFactice() override;

    QDateTime maintenant() const override { return m_maintenant; }
    std::unique_ptr<Minuteur> creerMinuteur(bool repetitif) override;

    // Avance le temps ; chaque échéance est émise à son moment (maintenant() le montre).
    void avancer(std::chrono::milliseconds duree);
    void definirMaintenant(const QDateTime &moment) { m_maintenant = moment; }
    // Minuteries actives (pour vérifier qu'une minuterie est arrêtée).
    int minuteursActifs() const;

    class MinuteurFactice;

private:
    friend class MinuteurFactice;
    QDateTime m_maintenant;
    std::vector<MinuteurFactice *> m_minuteurs;
};

} // namespace cerulia::tests
