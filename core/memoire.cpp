#include "core/memoire.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cerulia {

namespace {

// Attente après la dernière demande : une page lue puis bâtie libère ses copies passagères
// en plusieurs temps ; un seul rendu, une fois qu'elle est posée.
constexpr int attenteRenduMs = 300;

std::atomic<bool> renduPrevu{false};
std::atomic<bool> renduEnCours{false};
std::atomic<bool> renduRedemande{false};

// Un fil à part : le rendu (des dizaines de ms quand le tas a beaucoup libéré) ne prend
// ni le fil de l'interface ni un fil des analyses.
QThreadPool &filRendu()
{
    static QThreadPool *fil = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(5000);
        return pool;
    }();
    return *fil;
}

void lancerRendu()
{
    // Un rendu déjà en route repasse une fois pour ce qui vient d'être libéré.
    renduRedemande = true;
    if (renduEnCours.exchange(true))
        return;
    filRendu().start([] {
        do {
            while (renduRedemande.exchange(false))
                rendreMemoireLibre();
            renduEnCours = false;
            // Une demande arrivée juste avant la fin n'est pas perdue.
        } while (renduRedemande.load() && !renduEnCours.exchange(true));
    });
}

// Le minuteur vit dans le fil de l'application (relancé à chaque demande).
void relancerMinuteur()
{
    static QPointer<QTimer> minuteur;
    if (!minuteur) {
        minuteur = new QTimer(QCoreApplication::instance());
        minuteur->setSingleShot(true);
        minuteur->setInterval(attenteRenduMs);
        QObject::connect(minuteur, &QTimer::timeout, [] { lancerRendu(); });
    }
    renduPrevu = false;
    minuteur->start();
}

} // namespace

void reglerAllocateur()
{
#if defined(__GLIBC__)
    // Le réglage de glibc donné par l'environnement (MALLOC_ARENA_MAX) l'emporte. Huit :
    // mesuré contre deux sur le catalogue parcouru après le comptoir et le stock à 10 000
    // produits (PSS anonyme finale 34 à 55 Mio au lieu de 51 à 75), sans perte sur la
    // page Stock à 50 000.
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 8);
#endif
}

void rendreMemoireLibre()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void planifierRenduMemoire()
{
    if (QCoreApplication::instance() == nullptr || renduPrevu.exchange(true))
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &relancerMinuteur, Qt::QueuedConnection);
}

} // namespace cerulia
