/*
 * Runs page cache reads and writes as jobs on a one-thread pool, so the database connection needs
 * no lock. The awaitable methods queue a job, suspend, then test a shared flag, since the object
 * may have been destroyed meanwhile. The background write queues the same work but logs a failure
 * instead of passing it on.
 */
#include "core/outbox/travailleur_lecture.h"

#include "core/journal.h"
#include "core/memoire.h"
#include "core/outbox/ecriture_hors_ligne.h"
#include "core/storage/base_locale.h"
#include "core/travail.h"

#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>

namespace cerulia {

TravailleurLecture::TravailleurLecture(QString cheminFichier) : m_chemin(std::move(cheminFichier))
{
    m_fil.setMaxThreadCount(1);
    // Le fil reste : sa connexion et ses requêtes préparées servent à chaque page.
    m_fil.setExpiryTimeout(-1);
}

TravailleurLecture::~TravailleurLecture()
{
    *m_vivant = false;
    // Queued jobs hold this and use m_base, so the pool must drain before the connection is
    // closed.
    m_fil.waitForDone();
    m_base.reset();
}

BaseLocale &TravailleurLecture::base()
{
    // Opened by the first job; if opening throws, m_base stays null and the next job tries again.
    if (!m_base)
        m_base = BaseLocale::ouvrirFichier(m_chemin);
    return *m_base;
}

QCoro::Task<QJsonValue> TravailleurLecture::ecrireLecture(QString proprietaire, QString chemin, QJsonValue valeur,
                                                          QDateTime maintenant)
{
    // Local copy: after the co_await this may be gone, and the member with it.
    const std::shared_ptr<bool> vivant = m_vivant;
    auto ecriture = [this, proprietaire = std::move(proprietaire), chemin = std::move(chemin),
                     valeur = std::move(valeur), maintenant]() mutable {
        return ecrireLectureDans(base(), proprietaire, chemin, std::move(valeur), maintenant);
    };
    QJsonValue ecrite = co_await auTravail(std::move(ecriture), &m_fil);
    if (!*vivant)
        co_await JamaisRepris{};
    co_return ecrite;
}

void TravailleurLecture::ecrireEnArriere(QString proprietaire, QString chemin, QJsonValue valeur, QDateTime maintenant)
{
    (void)QtConcurrent::run(&m_fil, [this, proprietaire = std::move(proprietaire), chemin = std::move(chemin),
                                     valeur = std::move(valeur), maintenant]() mutable {
        // Une grande page écrite laisse des dizaines de Mo libérés : rendus au système.
        const bool grande = valeur.isArray() && valeur.toArray().size() > 1000;
        // The future is dropped, so an exception not caught here would go unseen.
        try {
            (void)ecrireLectureDans(base(), proprietaire, chemin, std::move(valeur), maintenant);
        } catch (const std::exception &e) {
            qCWarning(journalCache) << "page lue non écrite au cache :" << journal::cheminJournal(chemin) << e.what();
        }
        // Measured before valeur is moved away: an array of 1000 elements is not large, one of
        // 1001 is.
        if (grande)
            rendreMemoireLibre();
    });
}

QCoro::Task<std::optional<EntreeLue>> TravailleurLecture::lire(QString proprietaire, QString chemin)
{
    const std::shared_ptr<bool> vivant = m_vivant;
    auto lecture = [this, proprietaire = std::move(proprietaire), chemin = std::move(chemin)] {
        return lireEntreeDans(base(), proprietaire, chemin);
    };
    std::optional<EntreeLue> lue = co_await auTravail(std::move(lecture), &m_fil);
    if (!*vivant)
        co_await JamaisRepris{};
    co_return lue;
}

QCoro::Task<void> TravailleurLecture::attendreEcritures()
{
    const std::shared_ptr<bool> vivant = m_vivant;
    // An empty job is enough: the single thread reaches it once the jobs queued before it are
    // done.
    auto rien = [] { return true; };
    (void)co_await auTravail(std::move(rien), &m_fil);
    if (!*vivant)
        co_await JamaisRepris{};
}

} // namespace cerulia
