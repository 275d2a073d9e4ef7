#include "core/transport/jetons.h"

#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"

#include <QCoroSignal>

namespace cerulia {

namespace {

const QString nomAcces = QString::fromLatin1(cles::jetonAcces);
const QString nomRenouvellement = QString::fromLatin1(cles::jetonRenouvellement);

std::optional<QString> lireReglage(Parametres &parametres, const QString &cle)
{
    try {
        return parametres.lire(cle);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

Jetons::Jetons(CoffreSecrets &coffre, Parametres &parametres, QObject *parent)
    : QObject(parent), m_coffre(coffre), m_parametres(parametres), m_vivant(std::make_shared<bool>(true))
{
}

Jetons::~Jetons() = default;

QCoro::Task<void> Jetons::chargerJetons()
{
    std::weak_ptr<bool> vivant = m_vivant;
    const quint64 generation = m_generation;

    // Paire laissée en clair par une installation antérieure : elle passe au coffre et
    // quitte le fichier, même si le coffre ne répond pas (elle vit alors en mémoire).
    const std::optional<QString> ancienAcces = lireReglage(m_parametres, nomAcces);
    const std::optional<QString> ancienRenouvellement = lireReglage(m_parametres, nomRenouvellement);
    if (ancienAcces || ancienRenouvellement) {
        try {
            m_parametres.supprimer(nomAcces);
            m_parametres.supprimer(nomRenouvellement);
        } catch (const std::exception &) {
            // Réglages en lecture seule : on ne peut pas faire mieux.
        }
        if (m_generation == generation) {
            m_access = ancienAcces;
            m_refresh = ancienRenouvellement;
            ++m_generation;
            ++m_epoque;
            Q_EMIT jetonsChanges();
            co_await enregistrer();
        }
        co_return;
    }

    std::optional<QString> acces;
    std::optional<QString> renouvellement;
    try {
        acces = co_await m_coffre.lire(nomAcces);
        if (vivant.expired())
            co_return;
        renouvellement = co_await m_coffre.lire(nomRenouvellement);
        if (vivant.expired())
            co_return;
    } catch (const ErreurCoffre &) {
        if (vivant.expired())
            co_return;
        signalerIndisponible();
        co_return;
    }
    // Un set() ou un clear() pendant le chargement l'emporte sur ce qui a été lu.
    if (m_generation != generation)
        co_return;
    m_access = acces;
    m_refresh = renouvellement;
    ++m_epoque;
    Q_EMIT jetonsChanges();
}

void Jetons::set(const QString &access, const QString &refresh)
{
    m_access = access;
    m_refresh = refresh;
    ++m_generation;
    ++m_epoque;
    Q_EMIT jetonsChanges();
    enregistrer();
}

bool Jetons::renouveler(quint64 epoque, const QString &access, const QString &refresh)
{
    // Session fermée ou remplacée pendant le renouvellement : sa paire ne doit ni
    // rouvrir la session, ni s'écrire sous le compte qui a pris la place.
    if (epoque != m_epoque || !m_access)
        return false;
    m_access = access;
    m_refresh = refresh;
    ++m_generation;
    Q_EMIT jetonsChanges();
    enregistrer();
    return true;
}

void Jetons::clear()
{
    m_access.reset();
    m_refresh.reset();
    ++m_generation;
    ++m_epoque;
    Q_EMIT jetonsChanges();
    enregistrer();
}

void Jetons::signalerIndisponible()
{
    m_sessionMemorisee = false;
    if (!m_indisponibiliteSignalee) {
        m_indisponibiliteSignalee = true;
        Q_EMIT coffreIndisponible();
    }
}

// Un seul enregistrement à la fois, qui reprend tant que l'état a changé entre-temps :
// le coffre finit toujours par tenir le dernier état, dans l'ordre des changements.
QCoro::Task<void> Jetons::enregistrer()
{
    if (m_enregistrementEnCours)
        co_return;
    m_enregistrementEnCours = true;
    std::weak_ptr<bool> vivant = m_vivant;
    while (m_generationEnregistree < m_generation) {
        const quint64 generation = m_generation;
        const std::optional<QString> acces = m_access;
        const std::optional<QString> renouvellement = m_refresh;
        try {
            // Jeton d'accès d'abord.
            if (acces)
                co_await m_coffre.ecrire(nomAcces, *acces);
            else
                co_await m_coffre.supprimer(nomAcces);
            if (vivant.expired())
                co_return;
            if (renouvellement)
                co_await m_coffre.ecrire(nomRenouvellement, *renouvellement);
            else
                co_await m_coffre.supprimer(nomRenouvellement);
            if (vivant.expired())
                co_return;
            if (acces || renouvellement)
                m_sessionMemorisee = true;
        } catch (const ErreurCoffre &) {
            if (vivant.expired())
                co_return;
            signalerIndisponible();
        }
        m_generationEnregistree = generation;
    }
    m_enregistrementEnCours = false;
    Q_EMIT enregistrementTermine();
}

QCoro::Task<void> Jetons::attendreEnregistrement()
{
    std::weak_ptr<bool> vivant = m_vivant;
    while (!vivant.expired() && (m_enregistrementEnCours || m_generationEnregistree < m_generation))
        co_await qCoro(this, &Jetons::enregistrementTermine);
}

} // namespace cerulia
