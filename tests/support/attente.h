#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace cerulia::tests {

// QCoro::waitFor ne rend jamais la main quand la tâche lève : on enveloppe la tâche
// dans une coroutine qui capture l'exception, puis on la relance après l'attente.
template <typename T>
T attendre(QCoro::Task<T> tache)
{
    std::exception_ptr erreur;
    std::optional<T> valeur;
    auto enveloppe = [&]() -> QCoro::Task<void> {
        try {
            valeur.emplace(co_await std::move(tache));
        } catch (...) {
            erreur = std::current_exception();
        }
    };
    QCoro::waitFor(enveloppe());
    if (erreur)
        std::rethrow_exception(erreur);
    return std::move(*valeur);
}

inline void attendre(QCoro::Task<void> tache)
{
    std::exception_ptr erreur;
    auto enveloppe = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(tache);
        } catch (...) {
            erreur = std::current_exception();
        }
    };
    QCoro::waitFor(enveloppe());
    if (erreur)
        std::rethrow_exception(erreur);
}

} // namespace cerulia::tests
