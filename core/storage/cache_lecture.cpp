/*
 * Keeps server responses per account and path on top of BaseLocale, and lets callers change them
 * in place. Paths become keys through cle, which asks for the current owner at the time of the
 * call. Whole-value changes read the record, transform its data and put it back, while changes by
 * element go straight to the rows of a list. Before changing a page, the patching and writing
 * methods ask permis, which combines the restriction to one path with the guard on recently
 * written pages; a refusal gives an empty result, not an error.
 */
#include "core/storage/cache_lecture.h"

#include "core/storage/base_locale.h"
#include "core/storage/proprietaire.h"

#include <QJsonObject>

namespace cerulia {

namespace {

// Field names of the stored record. They are part of the data on disk: renaming one would make
// existing entries unreadable under the new name.
const QString champCle = QStringLiteral("cle");
const QString champChemin = QStringLiteral("chemin");
const QString champData = QStringLiteral("data");
const QString champAt = QStringLiteral("at");

} // namespace

// The base and the owner are held by reference and must outlive the cache. An empty clock is
// replaced by the system one, so m_horloge can be called without a test.
CacheLecture::CacheLecture(BaseLocale &base, const Proprietaire &proprietaire, Horloge horloge)
    : m_base(base), m_proprietaire(proprietaire),
      m_horloge(horloge ? std::move(horloge) : Horloge(&maintenantSysteme))
{
}

QString CacheLecture::proprietaireCourant() const
{
    return m_proprietaire.proprietaireCourant();
}

QString CacheLecture::cle(const QString &chemin) const
{
    // The separator closes the owner part: the prefix "u1|" does not catch the keys of "u10". An
    // empty path gives exactly that prefix, which viderCompte and the path extraction rely on.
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

bool CacheLecture::existe(const QString &chemin)
{
    return m_base.existeEntree(cle(chemin));
}

void CacheLecture::ecrire(const QString &chemin, const QJsonValue &data)
{
    // With a mark of 5, a page noted at 6 is refused under the guard, while one noted at 5, or
    // never noted and so read as 0, stays open.
    if (!permis(chemin))
        return;
    // Les écritures faites sous la garde (celles de l'écriture en ligne) ne la déclenchent pas.
    if (!m_depuis)
        m_ecrites.insert(chemin, ++m_compteur);
    // The put replaces the whole record, including the moment. An undefined value becomes null
    // because QJsonObject does not keep a key whose value is undefined.
    m_base.put(Magasin::Cache,
               QJsonObject{{champCle, cle(chemin)},
                           {champChemin, chemin},
                           {champData, data.isUndefined() ? QJsonValue(QJsonValue::Null) : data},
                           {champAt, horodatageIso(m_horloge())}});
}

bool CacheLecture::patcher(const QString &chemin, const Transformation &transformation)
{
    if (!permis(chemin))
        return false;
    // Reading and writing back share one transaction, so the transformation applies to the state
    // that gets replaced. The record is put back with its other fields untouched, which is how at
    // survives.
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
        int transformees = 0;
        // The loop copies each record so it can be edited. The path comes from the record itself,
        // and entries refused by permis are neither transformed nor counted.
        for (QJsonObject entree : entrees) {
            if (!permis(entree.value(champChemin).toString()))
                continue;
            ++transformees;
            const QJsonValue nouvelle = transformation(entree.value(champData), entree.value(champChemin).toString());
            entree.insert(champData, nouvelle.isUndefined() ? QJsonValue(QJsonValue::Null) : nouvelle);
            m_base.put(Magasin::Cache, entree);
        }
        return transformees;
    });
}

int CacheLecture::patcherListes(const QString &prefixe, const TransformationChemin &transformation)
{
    return m_base.transaction([&] {
        // For the owner "u1" this is "u1|", 3 characters, so mid turns "u1|/ventes" into
        // "/ventes".
        const QString debut = cle(QString());
        int transformees = 0;
        for (const QString &cleListe : m_base.clesListes(cle(prefixe))) {
            // Checked on the key alone, before the get, so a refused list is not loaded.
            if (!permis(cleListe.mid(debut.size())))
                continue;
            std::optional<QJsonObject> entree = m_base.get(Magasin::Cache, cleListe);
            if (!entree || !entree->value(champData).isArray())
                continue;
            // La clé est « <propriétaire>|<chemin> ».
            const QJsonValue nouvelle = transformation(entree->value(champData), cleListe.mid(debut.size()));
            entree->insert(champData, nouvelle.isUndefined() ? QJsonValue(QJsonValue::Null) : nouvelle);
            m_base.put(Magasin::Cache, *entree);
            ++transformees;
        }
        return transformees;
    });
}

void CacheLecture::oublier(const QString &chemin)
{
    if (permis(chemin))
        m_base.supprimer(Magasin::Cache, cle(chemin));
}

void CacheLecture::viderCompte()
{
    // The empty path reduces the key to the owner and its separator, so the interval covers the
    // whole account and no other.
    m_base.supprimerPrefixe(Magasin::Cache, cle(QString()));
}

QList<ElementListe> CacheLecture::elementsDe(const QString &cleListe, const QJsonValue &id, bool premierSeulement)
{
    // Seule une entrée-liste a des éléments : pas besoin de demander si c'en est une.
    QList<ElementListe> trouves;
    if (id.isUndefined() || id.isNull())
        return trouves;
    // The type of the id counts: the text "12" is looked up in the index and does not match an
    // element whose id is the number 12, and the reverse holds in the scan. Elements returned by
    // either route are objects, which lets the callers use toObject directly.
    if (id.isString()) {
        trouves = m_base.elementsParId(cleListe, id.toString());
    } else {
        // Id qui n'est pas un texte (hors de l'index) : la liste est parcourue.
        for (const ElementListe &element : m_base.elements(cleListe))
            if (element.valeur.isObject() && element.valeur.toObject().value(QLatin1String("id")) == id)
                trouves.append(element);
    }
    // Results are in list order, so the one kept is nearest the head.
    if (premierSeulement && trouves.size() > 1)
        trouves.resize(1);
    return trouves;
}

std::optional<QJsonObject> CacheLecture::lireElement(const QString &chemin, const QJsonValue &id)
{
    const QList<ElementListe> trouves = elementsDe(cle(chemin), id, true);
    if (trouves.isEmpty())
        return std::nullopt;
    return trouves.first().valeur.toObject();
}

QList<QJsonObject> CacheLecture::transformer(const QString &chemin, const QJsonValue &id, bool premierSeulement,
                                             const TransformationElement &transformation)
{
    QList<QJsonObject> transformes;
    if (!permis(chemin))
        return transformes;
    const QString cleListe = cle(chemin);
    // An absent page or a plain value yields no elements, so neither branch below runs and the
    // transformation is not called.
    const QList<ElementListe> trouves = elementsDe(cleListe, id, premierSeulement);
    // Each replacement targets the position found above. The transformation may change the id:
    // remplacerElement then updates the indexed column as well.
    const auto remplacer = [&] {
        for (const ElementListe &element : trouves) {
            transformes.append(transformation(element.valeur.toObject()));
            m_base.remplacerElement(cleListe, element.position, transformes.last());
        }
    };
    // Un seul élément : son remplacement est atomique à lui seul.
    if (trouves.size() == 1)
        remplacer();
    else if (trouves.size() > 1)
        m_base.transaction(remplacer);
    return transformes;
}

std::optional<QJsonObject> CacheLecture::patcherElement(const QString &chemin, const QJsonValue &id,
                                                        const TransformationElement &transformation)
{
    // If the list holds duplicates of the id, the later ones stay as they were; patcherElements is
    // the variant that changes them too.
    const QList<QJsonObject> transformes = transformer(chemin, id, true, transformation);
    if (transformes.isEmpty())
        return std::nullopt;
    return transformes.first();
}

QList<QJsonObject> CacheLecture::patcherElements(const QString &chemin, const QJsonValue &id,
                                                 const TransformationElement &transformation)
{
    return transformer(chemin, id, false, transformation);
}

bool CacheLecture::insererEnTete(const QString &chemin, const QJsonValue &valeur, qsizetype limite)
{
    if (!permis(chemin))
        return false;
    // False therefore covers both a refused page and one that is not a list. The head row is not
    // rewritten, so at keeps its value.
    return m_base.insererEnTete(cle(chemin), valeur.isUndefined() ? QJsonValue(QJsonValue::Null) : valeur, limite);
}

int CacheLecture::retirerElements(const QString &chemin, const Predicat &retirer)
{
    if (!permis(chemin))
        return 0;
    const QString cleListe = cle(chemin);
    QList<qint64> positions;
    // The predicate sees the complete list before anything is removed. Positions do not shift on
    // deletion: removing 0 and 2 from -1, 0, 1, 2 leaves -1 and 1, still in order.
    for (const ElementListe &element : m_base.elements(cleListe))
        if (retirer(element.valeur))
            positions.append(element.position);
    // With nothing to remove, no transaction is opened.
    if (!positions.isEmpty())
        m_base.transaction([&] {
            for (qint64 position : positions)
                m_base.supprimerElement(cleListe, position);
        });
    return int(positions.size());
}

QStringList CacheLecture::listesSousPrefixe(const QString &prefixe)
{
    // The length of "<owner>|" is taken once and cut from each key, giving back paths that the
    // other methods accept. As this is a read, permis is not consulted.
    const qsizetype debut = cle(QString()).size();
    QStringList chemins;
    for (const QString &cleListe : m_base.clesListes(cle(prefixe)))
        chemins.append(cleListe.mid(debut));
    return chemins;
}

} // namespace cerulia
