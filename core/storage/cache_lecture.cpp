#include "core/storage/cache_lecture.h"

#include "core/storage/base_locale.h"
#include "core/storage/proprietaire.h"

#include <QJsonObject>

namespace cerulia {

namespace {

const QString champCle = QStringLiteral("cle");
const QString champChemin = QStringLiteral("chemin");
const QString champData = QStringLiteral("data");
const QString champAt = QStringLiteral("at");

} // namespace

CacheLecture::CacheLecture(BaseLocale &base, const Proprietaire &proprietaire, Horloge horloge)
    : m_base(base), m_proprietaire(proprietaire),
      m_horloge(horloge ? std::move(horloge) : Horloge(&maintenantSysteme))
{
}

QString CacheLecture::cle(const QString &chemin) const
{
    return m_proprietaire.proprietaireCourant() + QLatin1Char('|') + chemin;
}

std::optional<EntreeLue> CacheLecture::lire(const QString &chemin)
{
    const std::optional<QJsonObject> entree = m_base.get(Magasin::Cache, cle(chemin));
    if (!entree)
        return std::nullopt;
    // Une réponse vide est gardée comme null : elle se relit comme null, pas comme absente.
    QJsonValue data = entree->value(champData);
    if (data.isUndefined())
        data = QJsonValue(QJsonValue::Null);
    return EntreeLue{data, entree->value(champAt).toString()};
}

void CacheLecture::ecrire(const QString &chemin, const QJsonValue &data)
{
    m_base.put(Magasin::Cache,
               QJsonObject{{champCle, cle(chemin)},
                           {champChemin, chemin},
                           {champData, data.isUndefined() ? QJsonValue(QJsonValue::Null) : data},
                           {champAt, horodatageIso(m_horloge())}});
}

bool CacheLecture::patcher(const QString &chemin, const Transformation &transformation)
{
    return m_base.transaction([&] {
        std::optional<QJsonObject> entree = m_base.get(Magasin::Cache, cle(chemin));
        if (!entree)
            return false;
        const QJsonValue nouvelle = transformation(entree->value(champData));
        entree->insert(champData, nouvelle.isUndefined() ? QJsonValue(QJsonValue::Null) : nouvelle);
        m_base.put(Magasin::Cache, *entree);
        return true;
    });
}

int CacheLecture::patcherPrefixe(const QString &prefixe, const TransformationChemin &transformation)
{
    return m_base.transaction([&] {
        // Intervalle sur la clé « <propriétaire>|<préfixe> » : jamais les entrées d'un
        // autre compte, jamais tout le cache.
        const QList<QJsonObject> entrees = m_base.prefixe(Magasin::Cache, cle(prefixe));
        for (QJsonObject entree : entrees) {
            const QJsonValue nouvelle = transformation(entree.value(champData), entree.value(champChemin).toString());
            entree.insert(champData, nouvelle.isUndefined() ? QJsonValue(QJsonValue::Null) : nouvelle);
            m_base.put(Magasin::Cache, entree);
        }
        return static_cast<int>(entrees.size());
    });
}

void CacheLecture::viderCompte()
{
    m_base.supprimerPrefixe(Magasin::Cache, cle(QString()));
}

} // namespace cerulia
