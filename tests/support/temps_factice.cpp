/*
 * A simulated clock whose timers fire inside avancer(), without any real waiting. Each timer adds
 * itself to the clock's m_minuteurs on construction and removes itself on destruction; callers own
 * the timers, so the list only borrows them. avancer() repeatedly takes the earliest due timer,
 * moves the clock to its deadline and fires it, then settles on the end time.
 */
#include "support/temps_factice.h"

#include <algorithm>

namespace cerulia::tests {

class TempsFactice::MinuteurFactice : public Minuteur
{
public:
    MinuteurFactice(TempsFactice &temps, bool repetitif) : m_temps(&temps), m_repetitif(repetitif)
    {
        temps.m_minuteurs.push_back(this);
    }
    ~MinuteurFactice() override
    {
        // m_temps is null when the clock was destroyed first; its list is then gone and there is
        // nothing to leave.
        if (m_temps)
            std::erase(m_temps->m_minuteurs, this);
    }

    void demarrer(std::chrono::milliseconds intervalle) override
    {
        m_intervalle = std::max(intervalle, std::chrono::milliseconds(0));
        m_echeance = m_temps ? m_temps->m_maintenant.addMSecs(m_intervalle.count()) : QDateTime();
        m_actif = true;
    }
    void arreter() override { m_actif = false; }
    bool actif() const override { return m_actif; }

    void oublierTemps() { m_temps = nullptr; }
    const QDateTime &prochaineEcheance() const { return m_echeance; }

    void declencher()
    {
        // The next state is set before the signal, so a slot that calls arreter() or demarrer()
        // has the last word. A 20 s repeating timer advanced by 60 s fires three times.
        if (m_repetitif) {
            // Période d'au moins 1 ms : un intervalle nul ne bloque pas avancer().
            m_echeance = m_echeance.addMSecs(std::max<qint64>(m_intervalle.count(), 1));
        } else {
            m_actif = false;
        }
        Q_EMIT echeance();
    }

private:
    TempsFactice *m_temps;
    bool m_repetitif;
    bool m_actif = false;
    std::chrono::milliseconds m_intervalle{0};
    QDateTime m_echeance;
};

TempsFactice::TempsFactice(QDateTime depart) : m_maintenant(std::move(depart)) {}

TempsFactice::~TempsFactice()
{
    for (auto *m : m_minuteurs)
        m->oublierTemps();
}

std::unique_ptr<Minuteur> TempsFactice::creerMinuteur(bool repetitif)
{
    return std::make_unique<MinuteurFactice>(*this, repetitif);
}

void TempsFactice::avancer(std::chrono::milliseconds duree)
{
    const QDateTime fin = m_maintenant.addMSecs(duree.count());
    for (;;) {
        // La prochaine échéance, toutes minuteries confondues (une échéance peut en
        // démarrer ou en détruire d'autres : on recherche à chaque tour).
        MinuteurFactice *suivant = nullptr;
        for (auto *m : m_minuteurs) {
            // The strict comparison gives equal deadlines to the timer created first.
            if (m->actif() && m->prochaineEcheance() <= fin
                && (!suivant || m->prochaineEcheance() < suivant->prochaineEcheance()))
                suivant = m;
        }
        if (!suivant)
            break;
        // definirMaintenant() may have put the clock past a deadline; max keeps a late timer from
        // pulling it back.
        m_maintenant = std::max(m_maintenant, suivant->prochaineEcheance());
        suivant->declencher();
    }
    m_maintenant = fin;
}

int TempsFactice::minuteursActifs() const
{
    return static_cast<int>(std::count_if(m_minuteurs.begin(), m_minuteurs.end(),
                                          [](auto *m) { return m->actif(); }));
}

} // namespace cerulia::tests
