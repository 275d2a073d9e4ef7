#include "core/outbox/ecriture_hors_ligne.h"

#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"

namespace cerulia {

EcritureHorsLigne::EcritureHorsLigne(BaseLocale &base, CacheLecture &cache, Outbox &outbox, Horloge horloge)
    : m_base(base), m_cache(cache), m_outbox(outbox), m_horloge(std::move(horloge))
{
}

std::optional<ResultatHorsLigne> EcritureHorsLigne::ecrireHorsLigne(const QString &methode,
                                                                    const QString &chemin,
                                                                    const std::optional<QJsonValue> &corps,
                                                                    const QString &cle, bool envoiIncertain)
{
    if (!aApplicateurHorsLigne(methode, chemin))
        return std::nullopt;

    // Un seul « maintenant » : celui de l'effet en cache est aussi celui de l'opération.
    const QDateTime moment = m_horloge ? m_horloge() : maintenantSysteme();
    return m_base.transaction([&]() -> std::optional<ResultatHorsLigne> {
        auto resultat = appliquerHorsLigne(m_cache, methode, chemin, corps, [&] { return moment; });
        Operation operation;
        operation.cle = cle;
        operation.methode = methode;
        operation.chemin = chemin;
        operation.corps = resultat->corps ? resultat->corps : corps;
        operation.localId = resultat->localId;
        operation.creeLe = horodatageIso(moment);
        operation.envoiIncertain = envoiIncertain;
        m_outbox.mettreEnFile(std::move(operation));
        return resultat;
    });
}

QJsonValue EcritureHorsLigne::ecrireLecture(const QString &chemin, const QJsonValue &valeur)
{
    return m_base.transaction([&]() -> QJsonValue {
        m_cache.ecrire(chemin, valeur);
        const QList<Operation> file = m_outbox.operationsEnAttente();
        if (file.isEmpty())
            return valeur;
        const TableRemap table = m_outbox.lireRemap();
        m_cache.restreindre(chemin);
        try {
            for (const Operation &op : file) {
                if (op.envoiIncertain)
                    continue;
                const QDateTime moment = QDateTime::fromString(op.creeLe, Qt::ISODateWithMs);
                reappliquerHorsLigne(m_cache, op.methode, substituerIds(op.chemin, table),
                                     op.corps ? std::optional<QJsonValue>(substituerIds(*op.corps, table))
                                              : std::nullopt,
                                     op.localId, moment.isValid() ? moment : maintenantSysteme());
            }
        } catch (...) {
            m_cache.restreindre(std::nullopt);
            throw;
        }
        m_cache.restreindre(std::nullopt);
        const std::optional<EntreeLue> lue = m_cache.lire(chemin);
        return lue ? lue->data : valeur;
    });
}

QStringList EcritureHorsLigne::ecrireEnLigne(const QString &methode, const QString &chemin,
                                             const std::optional<QJsonValue> &corps, const QJsonValue &reponse,
                                             quint64 repere)
{
    const QDateTime moment = m_horloge ? m_horloge() : maintenantSysteme();
    m_cache.garderEcritesDepuis(repere);
    try {
        QStringList oubliees = m_base.transaction([&]() -> QStringList {
            if (appliquerEnLigne(m_cache, methode, chemin, corps, reponse, moment))
                return {};
            const PagesPerimees perimees = pagesPerimees(methode, chemin, corps);
            QStringList aRelire;
            for (const QString &page : perimees.aOublier) {
                if (!m_cache.lire(page))
                    continue;
                m_cache.oublier(page);
                if (perimees.aRelire.contains(page))
                    aRelire.append(page);
            }
            return aRelire;
        });
        m_cache.garderEcritesDepuis(std::nullopt);
        return oubliees;
    } catch (...) {
        m_cache.garderEcritesDepuis(std::nullopt);
        throw;
    }
}

} // namespace cerulia
