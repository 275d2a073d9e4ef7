#pragma once

#include "core/transport/erreurs.h"
#include "core/travail.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cerulia {

// Ce qu'une page reçoit d'une lecture ou d'une action attendue : la valeur, ou l'échec, et
// si la page est encore là. Une page fermée ne touche plus à rien (ni membres ni widgets) ;
// une page vivante montre message() dans sa ligne rouge.
template <typename T>
class Issue
{
public:
    bool pageFermee() const { return m_fermee; }
    bool reussie() const { return m_valeur.has_value(); }
    explicit operator bool() const { return reussie(); }

    T &operator*() { return *m_valeur; }
    const T &operator*() const { return *m_valeur; }
    T *operator->() { return &*m_valeur; }
    const T *operator->() const { return &*m_valeur; }
    // La valeur, ou defaut après un échec (lecture secondaire qui peut manquer sans gêner).
    T valeurOu(T defaut) && { return m_valeur ? std::move(*m_valeur) : std::move(defaut); }

    const std::exception_ptr &echec() const { return m_echec; }
    // Le texte de l'échec pour l'utilisateur : celui de l'erreur, sinon le repli de l'action.
    QString message(const QString &repli = QStringLiteral("Erreur.")) const
    {
        return messagePourUtilisateur(m_echec, repli);
    }
    // Le statut HTTP d'un refus du serveur (0 sans réponse ou hors ligne ; -1 sans ErreurApi).
    int statut() const { return statutDe(m_echec); }

    static int statutDe(const std::exception_ptr &echec)
    {
        if (!echec)
            return -1;
        try {
            std::rethrow_exception(echec);
        } catch (const ErreurApi &e) {
            return e.status;
        } catch (...) {
            return -1;
        }
    }

    std::optional<T> m_valeur;
    std::exception_ptr m_echec;
    bool m_fermee = false;
};

// Une action qui ne rend rien : réussie ou non.
struct Fait
{
};

template <>
class Issue<void> : public Issue<Fait>
{
};

namespace detail {

template <typename T>
QCoro::Task<Issue<T>> issueDe(QCoro::Task<T> tache)
{
    Issue<T> issue;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(tache);
            issue.m_valeur.emplace();
        } else {
            T valeur = co_await std::move(tache);
            issue.m_valeur.emplace(std::move(valeur));
        }
    } catch (...) {
        issue.m_echec = std::current_exception();
    }
    co_return issue;
}

template <typename T>
struct EstPointeurPossesseur : std::false_type
{
};
template <typename T, typename D>
struct EstPointeurPossesseur<std::unique_ptr<T, D>> : std::true_type
{
};
template <typename T>
struct EstPointeurPossesseur<std::shared_ptr<T>> : std::true_type
{
};

// La page est fermée : personne ne lira la valeur. Une grande liste (50 000 produits, leurs
// lots) mourrait sinon sur le fil de l'interface, à la fin de la coroutine. Les valeurs qui
// tiennent un objet Qt ou un pointeur restent où elles sont.
template <typename T>
void relacherSiFermee(Issue<T> &issue)
{
    if constexpr (!std::is_pointer_v<T> && !std::is_base_of_v<QObject, T> && !EstPointeurPossesseur<T>::value
                  && std::is_move_constructible_v<T>) {
        if (issue.m_fermee && issue.m_valeur) {
            relacherAuTravail(std::move(*issue.m_valeur));
            issue.m_valeur.reset();
        }
    }
}

template <std::size_t I = 0, typename... T>
QCoro::Task<void> attendreToutes(std::tuple<QCoro::Task<T>...> &taches, std::tuple<Issue<T>...> &issues)
{
    if constexpr (I < sizeof...(T)) {
        auto issue = co_await issueDe(std::move(std::get<I>(taches)));
        std::get<I>(issues) = std::move(issue);
        co_await attendreToutes<I + 1>(taches, issues);
    }
    co_return;
}

} // namespace detail

// L'attente gardée d'une page : co_await dans(this, tache) reprend toujours (rien de la
// coroutine n'est laissé en suspens), ne relance jamais l'échec, et dit si la page a été
// détruite pendant l'attente. Motif :
//     auto lu = co_await dans(this, m_api.caisseCourante());
//     if (lu.pageFermee()) co_return;
//     if (!lu) { afficherErreur(lu.message(QStringLiteral("Erreur."))); co_return; }
template <typename T>
QCoro::Task<Issue<T>> dans(const QObject *page, QCoro::Task<T> tache)
{
    QPointer<const QObject> vivante(page);
    Issue<T> issue = co_await detail::issueDe(std::move(tache));
    issue.m_fermee = vivante.isNull();
    detail::relacherSiFermee(issue);
    co_return issue;
}

// Lectures lancées ensemble (les tâches partent dès leur création), attendues toutes ;
// chacune garde sa valeur ou son échec : la page choisit lesquelles peuvent manquer
// (valeurOu({})) et lesquelles font échouer le chargement. Motif :
//     auto lu = co_await ensemble(this, m_api.catalogue(), m_api.clients());
//     if (lu.pageFermee()) co_return;
//     auto &[produits, clients] = lu.issues;
template <typename... T>
struct Ensemble
{
    std::tuple<Issue<T>...> issues;
    bool m_fermee = false;

    bool pageFermee() const { return m_fermee; }
    // Le premier échec, dans l'ordre des lectures (nul si toutes ont réussi).
    std::exception_ptr premierEchec() const
    {
        std::exception_ptr premier;
        std::apply([&](const auto &...i) { ((premier = premier ? premier : i.echec()), ...); }, issues);
        return premier;
    }
    bool toutesReussies() const { return !premierEchec(); }
    QString message(const QString &repli = QStringLiteral("Erreur.")) const
    {
        return messagePourUtilisateur(premierEchec(), repli);
    }
};

template <typename... T>
QCoro::Task<Ensemble<T...>> ensemble(const QObject *page, QCoro::Task<T>... taches)
{
    QPointer<const QObject> vivante(page);
    Ensemble<T...> resultat;
    // Attendues une à une, dans l'ordre : elles tournent déjà toutes en même temps.
    std::tuple<QCoro::Task<T>...> enCours(std::move(taches)...);
    co_await detail::attendreToutes(enCours, resultat.issues);
    resultat.m_fermee = vivante.isNull();
    std::apply([&](auto &...i) { ((i.m_fermee = resultat.m_fermee, detail::relacherSiFermee(i)), ...); }, resultat.issues);
    co_return resultat;
}

} // namespace cerulia
