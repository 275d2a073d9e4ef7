#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cerulia {

// Vol unique : une seule exécution en cours ; tout appel qui arrive pendant ce temps
// attend la même exécution et en partage le résultat (ou l'erreur). Le marqueur est
// effacé à la fin, quelle qu'elle soit, avant que les appelants ne reprennent.
template <class T>
class VolUnique
{
    struct Etat
    {
        bool fini = false;
        std::optional<T> valeur;
        std::exception_ptr erreur;
        std::vector<std::coroutine_handle<>> enAttente;
    };
    using Emplacement = std::shared_ptr<std::shared_ptr<Etat>>;

    struct Attente
    {
        std::shared_ptr<Etat> etat;
        bool await_ready() const noexcept { return etat->fini; }
        void await_suspend(std::coroutine_handle<> h) { etat->enAttente.push_back(h); }
        void await_resume() const noexcept {}
    };

public:
    VolUnique() : m_courant(std::make_shared<std::shared_ptr<Etat>>()) {}
    VolUnique(const VolUnique &) = delete;
    VolUnique &operator=(const VolUnique &) = delete;

    bool enCours() const { return static_cast<bool>(*m_courant); }

    // lancer : fonction sans argument qui rend une QCoro::Task<T>.
    template <class F>
    QCoro::Task<T> executer(F lancer)
    {
        std::shared_ptr<Etat> etat = *m_courant;
        if (!etat) {
            etat = std::make_shared<Etat>();
            *m_courant = etat;
            // Tâche détachée : elle se libère d'elle-même à la fin.
            piloter(std::weak_ptr<std::shared_ptr<Etat>>(m_courant), etat, std::move(lancer));
        }
        co_await Attente{etat};
        if (etat->erreur)
            std::rethrow_exception(etat->erreur);
        co_return *etat->valeur;
    }

private:
    template <class F>
    static QCoro::Task<void> piloter(std::weak_ptr<std::shared_ptr<Etat>> emplacement,
                                     std::shared_ptr<Etat> etat, F lancer)
    {
        try {
            etat->valeur.emplace(co_await lancer());
        } catch (...) {
            etat->erreur = std::current_exception();
        }
        etat->fini = true;
        if (auto courant = emplacement.lock(); courant && *courant == etat)
            courant->reset();
        auto aReprendre = std::move(etat->enAttente);
        etat->enAttente.clear();
        for (auto h : aReprendre)
            h.resume();
    }

    Emplacement m_courant;
};

} // namespace cerulia
