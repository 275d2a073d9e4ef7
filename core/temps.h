#pragma once

#include "core/horodatage.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>

namespace cerulia {

// Une minuterie : émet echeance() après l'intervalle, une fois ou à chaque période.
// Sa propre classe de base pour que les tests la pilotent à la main (20 s et 5 min
// ne doivent jamais dormir dans un test).
class Minuteur : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // (Re)démarre : la prochaine échéance tombe intervalle après maintenant.
    virtual void demarrer(std::chrono::milliseconds intervalle) = 0;
    virtual void arreter() = 0;
    virtual bool actif() const = 0;

Q_SIGNALS:
    void echeance();
};

// Source du temps : « maintenant » et les minuteries. Construite une fois et passée par
// référence ; elle doit survivre à tout ce qui lui a demandé une minuterie.
class SourceTemps
{
public:
    virtual ~SourceTemps() = default;

    virtual QDateTime maintenant() const = 0;
    // repetitif : à chaque période ; sinon une seule fois par démarrage.
    virtual std::unique_ptr<Minuteur> creerMinuteur(bool repetitif) = 0;

    // Vue « Horloge » pour les classes qui ne demandent que maintenant().
    Horloge horloge() const
    {
        return [this] { return maintenant(); };
    }
};

// Le temps du poste : horloge système et QTimer.
class TempsSysteme : public SourceTemps
{
public:
    QDateTime maintenant() const override;
    std::unique_ptr<Minuteur> creerMinuteur(bool repetitif) override;
};

} // namespace cerulia
