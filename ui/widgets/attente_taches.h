#pragma once

#include <QCoroTask>

#include <exception>

namespace cerulia {

// Attend une tâche sans laisser filer son échec : le premier échec reçu est gardé dans
// echec, si bien qu'une page peut lancer plusieurs lectures et les attendre toutes.
template <typename T>
QCoro::Task<void> attendreDans(QCoro::Task<T> tache, T &sortie, std::exception_ptr &echec)
{
    try {
        sortie = co_await std::move(tache);
    } catch (...) {
        if (!echec)
            echec = std::current_exception();
    }
}

// Idem quand la réponse ne sert pas.
template <typename T>
QCoro::Task<void> attendreDans(QCoro::Task<T> tache, std::exception_ptr &echec)
{
    try {
        co_await std::move(tache);
    } catch (...) {
        if (!echec)
            echec = std::current_exception();
    }
}

} // namespace cerulia
