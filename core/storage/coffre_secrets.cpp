/*
 * Reads, writes and deletes named secrets as coroutines, either in the system keychain or in a
 * hash held in memory. Each keychain operation builds a job, awaits it through one shared helper,
 * then takes the error and any result from that job before scheduling its deletion. A missing
 * entry is a normal outcome when reading or deleting, while other keychain errors are thrown as
 * ErreurCoffre.
 */
#include "core/storage/coffre_secrets.h"

#include <QCoroSignal>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace cerulia {

namespace {

// Lance la tâche du trousseau une fois la coroutine suspendue sur son signal : la fin
// ne peut pas être manquée, même si la tâche se termine aussitôt.
QCoro::Task<void> executerTache(QKeychain::Job *tache)
{
    // Callers read error() and textData() after the await, so the job must outlive its own end;
    // each path therefore finishes with deleteLater().
    tache->setAutoDelete(false);
    tache->setInsecureFallback(false);
    QTimer::singleShot(0, tache, [tache] { tache->start(); });
    co_await qCoro(tache, &QKeychain::Job::finished);
}

// Schedules the job's deletion itself before throwing, so a caller must neither delete the job nor
// use it afterwards.
[[noreturn]] void leverPanne(QKeychain::Job *tache)
{
    const QString texte = tache->errorString();
    tache->deleteLater();
    throw ErreurCoffre("Coffre de secrets indisponible : " + texte.toStdString());
}

} // namespace

CoffreTrousseau::CoffreTrousseau(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> CoffreTrousseau::lire(QString nom)
{
    auto *tache = new QKeychain::ReadPasswordJob(m_service);
    tache->setKey(nom);
    co_await executerTache(tache);
    if (tache->error() == QKeychain::EntryNotFound) {
        tache->deleteLater();
        co_return std::nullopt;
    }
    if (tache->error() != QKeychain::NoError)
        leverPanne(tache);
    const QString texte = tache->textData();
    tache->deleteLater();
    co_return texte;
}

QCoro::Task<void> CoffreTrousseau::ecrire(QString nom, QString valeur)
{
    auto *tache = new QKeychain::WritePasswordJob(m_service);
    tache->setKey(nom);
    tache->setTextData(valeur);
    co_await executerTache(tache);
    if (tache->error() != QKeychain::NoError)
        leverPanne(tache);
    tache->deleteLater();
}

QCoro::Task<void> CoffreTrousseau::supprimer(QString nom)
{
    auto *tache = new QKeychain::DeletePasswordJob(m_service);
    tache->setKey(nom);
    co_await executerTache(tache);
    // Deleting an absent entry counts as success, so the call can be repeated.
    if (tache->error() != QKeychain::NoError && tache->error() != QKeychain::EntryNotFound)
        leverPanne(tache);
    tache->deleteLater();
}

QCoro::Task<std::optional<QString>> CoffreMemoire::lire(QString nom)
{
    if (m_indisponible)
        throw ErreurCoffre("Coffre de secrets indisponible.");
    const auto it = m_contenu.constFind(nom);
    if (it == m_contenu.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> CoffreMemoire::ecrire(QString nom, QString valeur)
{
    // Checked before the counter moves: ecritures() counts accepted writes, overwrites included.
    if (m_indisponible)
        throw ErreurCoffre("Coffre de secrets indisponible.");
    ++m_ecritures;
    m_contenu.insert(nom, valeur);
    co_return;
}

QCoro::Task<void> CoffreMemoire::supprimer(QString nom)
{
    if (m_indisponible)
        throw ErreurCoffre("Coffre de secrets indisponible.");
    m_contenu.remove(nom);
    co_return;
}

} // namespace cerulia
