#pragma once

#include "core/memoire.h"

#include <QThreadPool>

#include <utility>

namespace cerulia {

// Les grandes listes d'une page (des centaines de milliers de textes) se détruisent sur un
// fil de travail, puis la mémoire libérée retourne au système : ni la page suivante ni la
// frappe en cours n'attendent. Valeurs Qt partagées, lues seulement : l'appelant donne la
// dernière copie (les modèles qui en gardent une sont vidés avant).
template <class T>
void relacherHorsDuFil(T vieux)
{
    QThreadPool::globalInstance()->start([vieux = std::move(vieux)]() mutable {
        vieux = T();
        rendreMemoireLibre();
    });
}

} // namespace cerulia
