#include "ui/stock/modele_catalogue.h"
#include "ui/frame/nom_produit.h"

namespace cerulia {

bool correspondRecherche(const Medicament &m, const QString &recherche)
{
    if (recherche.isEmpty())
        return true;
    return m.libelle.contains(recherche, Qt::CaseInsensitive)
        || (m.dci && m.dci->contains(recherche, Qt::CaseInsensitive))
        || (m.codeBarre && m.codeBarre->contains(recherche, Qt::CaseSensitive));
}

void ModeleCatalogue::definirProduits(QList<Medicament> produits)
{
    beginResetModel();
    m_produits = std::move(produits);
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
    for (int i = 0; i < int(m_produits.size()); ++i)
        if (correspondRecherche(m_produits.at(i), m_recherche))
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
