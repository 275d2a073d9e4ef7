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
// (Pas de coroutine détachée à paramètres : g++ 12 en libère mal les copies.)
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

    // Pointeur nu : g++ 12 détruit deux fois un temporaire non trivial dans l'expression
    // d'un co_await. La durée de vie est tenue par le shared_ptr local de l'appelant.
    struct Attente
    {
        Etat *etat;
        bool await_ready() const noexcept { return etat->fini; }
        void await_suspend(std::coroutine_handle<> h) { etat->enAttente.push_back(h); }
        void await_resume() const noexcept {}
    };

public:
    VolUnique() : m_courant(std::make_shared<std::shared_ptr<Etat>>()) {}
    VolUnique(const VolUnique &) = delete;
    VolUnique &operator=(const VolUnique &) = delete;

    bool enCours() const { return static_cast<bool>(*m_courant); }

    // lancer : fonction sans argument qui rend une QCoro::Task<T>. Le premier appelant
    // mène l'exécution lui-même ; les suivants attendent son issue.
    template <class F>
    QCoro::Task<T> executer(F lancer)
    {
        // Pas de variable déclarée dans la condition : g++ 12 ne la garde pas dans le
        // cadre de la coroutine au-delà d'un co_await.
        std::shared_ptr<Etat> enVol = *m_courant;
        if (enVol) {
            co_await Attente{enVol.get()};
            if (enVol->erreur)
                std::rethrow_exception(enVol->erreur);
            co_return *enVol->valeur;
        }
        std::shared_ptr<Etat> etat = std::make_shared<Etat>();
        *m_courant = etat;
        // Emplacement gardé faiblement : l'objet propriétaire peut disparaître entre-temps.
        std::weak_ptr<std::shared_ptr<Etat>> emplacement = m_courant;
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
        if (etat->erreur)
            std::rethrow_exception(etat->erreur);
        co_return *etat->valeur;
    }

private:
    Emplacement m_courant;
};

} // namespace cerulia
