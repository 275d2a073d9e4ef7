/*
 * Filters the catalogue by position: m_affiches holds indices into m_produits, and m_plies holds
 * the folded texts at those same indices. preparer() folds the texts, definir() installs the
 * result and applies the current search again, and definirRecherche() narrows or restores the
 * displayed indices. The three lists must therefore change together.
 */
#include "ui/stock/modele_catalogue.h"
#include "core/travail.h"
#include "ui/widgets/nom_produit.h"
#include "ui/widgets/recherche_texte.h"

namespace cerulia {

namespace {

bool correspond(const Medicament &m, const QString &libellePlie, const QString &dciPlie, const QString &recherche,
                const QString &recherchePliee)
{
    if (recherche.isEmpty())
        return true;
    // The barcode is matched against the search as typed: "ab" finds a label containing "AB", but
    // not a barcode "AB12".
    return libellePlie.contains(recherchePliee) || dciPlie.contains(recherchePliee)
        || (m.codeBarre && m.codeBarre->contains(recherche, Qt::CaseSensitive));
}

} // namespace

// Folds the texts on each call, unlike the model, which reuses those folded once per list.
bool correspondRecherche(const Medicament &m, const QString &recherche)
{
    return correspond(m, plierTexte(m.libelle), plierTexte(m.dci.value_or(QString())), recherche, plierTexte(recherche));
}

ModeleCatalogue::~ModeleCatalogue()
{
    // The lists are moved, not copied, into the tuple, so their contents are no longer destroyed
    // here with the members.
    relacherAuTravail(std::make_tuple(std::move(m_produits), std::move(m_plies), std::move(m_precedentes)));
}

// Static and free of model state, which is what allows it to run off the interface thread. The
// texts are folded before the list is moved out.
ModeleCatalogue::Preparation ModeleCatalogue::preparer(QList<Medicament> produits)
{
    Preparation p;
    p.plies.reserve(produits.size());
    for (const Medicament &m : std::as_const(produits))
        p.plies.append({plierTexte(m.libelle), plierTexte(m.dci.value_or(QString()))});
    p.produits = std::move(produits);
    return p;
}

void ModeleCatalogue::definir(Preparation preparation)
{
    beginResetModel();
    m_produits = std::move(preparation.produits);
    m_plies = std::move(preparation.plies);
    // These results are indices into the old list and would point to other products in the new
    // one.
    m_precedentes.clear();
    m_affiches = filtrer(m_recherche, nullptr);
    endResetModel();
}

void ModeleCatalogue::definirRecherche(const QString &recherche)
{
    if (recherche == m_recherche)
        return;
    m_recherche = recherche;
    // Ce qui répond à « amox » répond à « amo » (plié ou code-barre, le texte plus court est
    // contenu dans le plus long) : seules les cartes de la recherche prolongée sont relues.
    while (!m_precedentes.isEmpty() && !recherche.startsWith(m_precedentes.last().recherche))
        m_precedentes.removeLast();
    QList<int> affiches;
    // After "a", "am", "amo", going back to "am" drops "amo" and reuses the stored result. Typing
    // "ab" instead drops back to "a" and filters only its cards.
    if (!m_precedentes.isEmpty() && m_precedentes.last().recherche == recherche) {
        affiches = m_precedentes.last().affiches;
    } else {
        affiches = filtrer(recherche, m_precedentes.isEmpty() ? nullptr : &m_precedentes.last().affiches);
        // Stored after filtering, because the base passed above points into this same list. The
        // empty search shows everything, so keeping it would spare no work.
        if (!recherche.isEmpty())
            m_precedentes.append({recherche, affiches});
    }
    // Mêmes cartes (une lettre de plus dans un préfixe commun) : la grille n'a rien à refaire.
    if (affiches == m_affiches)
        return;
    beginResetModel();
    m_affiches = std::move(affiches);
    endResetModel();
}

QList<int> ModeleCatalogue::filtrer(const QString &recherche, const QList<int> *base) const
{
    QList<int> affiches;
    const qsizetype n = base ? base->size() : m_produits.size();
    affiches.reserve(n);
    const QString recherchePliee = plierTexte(recherche);
    for (qsizetype k = 0; k < n; ++k) {
        // The base is in ascending order and read in order, so the server's order survives each
        // narrowing: from 2, 5, 9, matches on 5 and 9 give 5, 9.
        const int i = base ? base->at(k) : int(k);
        if (correspond(m_produits.at(i), m_plies.at(i).first, m_plies.at(i).second, recherche, recherchePliee))
            affiches.append(i);
    }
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
