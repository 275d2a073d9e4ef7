#pragma once

#include "core/memoire.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace cerulia {

// Le propriétaire d'un travail a disparu pendant l'attente : comme une réponse réseau
// abandonnée à la destruction du transport, la coroutine ne reprend jamais (son cadre est
// laissé), rien ne touche plus à ce qui a été détruit.
struct JamaisRepris
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// Travail qui croît avec les données (analyser une grande réponse, l'écrire au cache,
// bâtir les lignes d'une page), fait hors du fil de l'interface et attendu : le fil de
// l'interface continue de tourner pendant ce temps. f reçoit ses valeurs par copie ou
// déplacement et rend une valeur ; rien n'est partagé entre les fils. Une exception de f
// est relancée chez l'appelant, telle quelle.
//
// pool nul : le réservoir global de Qt. Un réservoir d'un seul fil fait les travaux
// dans l'ordre où ils sont donnés (écritures d'une même connexion SQLite).
// Appel : un travail nommé, puis co_await auTravail(std::move(travail)) seul sur sa ligne.
template <class F>
auto auTravail(F f, QThreadPool *pool = nullptr) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    static_assert(!std::is_void_v<R>, "un travail rend une valeur");
    // Le résultat passe par un objet partagé dont on sort la valeur : aucune copie n'en
    // reste dans la mémoire du futur, détruite plus tard sur un autre fil.
    struct Issue
    {
        std::optional<R> valeur;
        std::exception_ptr echec;
    };
    auto travail = [f = std::move(f)]() mutable {
        auto issue = std::make_shared<Issue>();
        try {
            issue->valeur.emplace(f());
        } catch (...) {
            issue->echec = std::current_exception();
        }
        return issue;
    };
    // Un futur nommé, attendu seul : g++ 12 compile mal un co_await dans une expression
    // composée (condition, temporaires).
    QFuture<std::shared_ptr<Issue>> futur = pool ? QtConcurrent::run(pool, std::move(travail))
                                                 : QtConcurrent::run(std::move(travail));
    std::shared_ptr<Issue> issue = co_await futur;
    if (issue->echec)
        std::rethrow_exception(issue->echec);
    R valeur = std::move(*issue->valeur);
    issue->valeur.reset();
    co_return valeur;
}

// Une grande valeur (les 50 000 produits d'une page qu'on quitte) détruite sur un fil de
// travail : libérer des centaines de milliers de blocs prend des dizaines de ms, que le
// fil de l'interface n'attend pas. La valeur est déplacée ; une copie partagée qui reste
// ailleurs (listes Qt) garde ses données, seule la dernière libère.
// Le tas rend ensuite au système ce qu'elle occupait.
template <class T>
void relacherAuTravail(T &&valeur)
{
    static_assert(!std::is_lvalue_reference_v<T>, "relacherAuTravail(std::move(valeur))");
    auto boite = std::make_shared<std::optional<T>>(std::move(valeur));
    QThreadPool::globalInstance()->start([boite] {
        boite->reset();
        planifierRenduMemoire();
    });
}

} // namespace cerulia
