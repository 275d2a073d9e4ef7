#include "core/outbox/ecriture_hors_ligne.h"

#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"

namespace cerulia {

EcritureHorsLigne::EcritureHorsLigne(BaseLocale &base, CacheLecture &cache, Outbox &outbox, Horloge horloge)
    : m_base(base), m_cache(cache), m_outbox(outbox), m_horloge(std::move(horloge))
{
}

std::optional<ResultatHorsLigne> EcritureHorsLigne::ecrireHorsLigne(const QString &methode,
                                                                    const QString &chemin,
                                                                    const std::optional<QJsonValue> &corps,
                                                                    const QString &cle)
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
        m_outbox.mettreEnFile(std::move(operation));
        return resultat;
    });
}

} // namespace cerulia
