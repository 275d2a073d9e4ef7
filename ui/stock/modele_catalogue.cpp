#include "ui/stock/modele_catalogue.h"
#include "ui/widgets/nom_produit.h"
#include "ui/widgets/recherche_texte.h"

namespace cerulia {

namespace {

bool correspond(const Medicament &m, const QString &libellePlie, const QString &dciPlie, const QString &recherche,
                const QString &recherchePliee)
{
    if (recherche.isEmpty())
        return true;
    return libellePlie.contains(recherchePliee) || dciPlie.contains(recherchePliee)
        || (m.codeBarre && m.codeBarre->contains(recherche, Qt::CaseSensitive));
}

} // namespace

bool correspondRecherche(const Medicament &m, const QString &recherche)
{
    return correspond(m, plierTexte(m.libelle), plierTexte(m.dci.value_or(QString())), recherche, plierTexte(recherche));
}

void ModeleCatalogue::definirProduits(QList<Medicament> produits)
{
    beginResetModel();
    m_produits = std::move(produits);
    m_plies.clear();
    m_plies.reserve(m_produits.size());
    for (const Medicament &m : std::as_const(m_produits))
        m_plies.append({plierTexte(m.libelle), plierTexte(m.dci.value_or(QString()))});
    m_affiches = filtrer();
    endResetModel();
}

void ModeleCatalogue::definirRecherche(const QString &recherche)
{
    if (recherche == m_recherche)
        return;
    m_recherche = recherche;
    QList<int> affiches = filtrer();
    // Mêmes cartes (une lettre de plus dans un préfixe commun) : la grille n'a rien à refaire.
    if (affiches == m_affiches)
        return;
    beginResetModel();
    m_affiches = std::move(affiches);
    endResetModel();
}

QList<int> ModeleCatalogue::filtrer() const
{
    QList<int> affiches;
    affiches.reserve(m_produits.size());
    const QString recherchePliee = plierTexte(m_recherche);
    for (int i = 0; i < int(m_produits.size()); ++i)
        if (correspond(m_produits.at(i), m_plies.at(i).first, m_plies.at(i).second, m_recherche, recherchePliee))
            affiches.append(i);
    return affiches;
}

QVariant ModeleCatalogue::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_affiches.size())
        return {};
    const Medicament &m = produit(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return libelleEtDosage(m);
    return {};
}

} // namespace cerulia
