/*
 * Presents the offered products as a flat list and emits the id of the one chosen by click or key.
 * The model copies no product: it caches only the row count and reads the rest from the shared
 * LogiqueCommande, which must outlive it. Call actualiser() after the offers change, or the view
 * keeps the old count.
 */
#include "ui/orders/liste_devis.h"

#include "ui/widgets/formats.h"
#include "ui/widgets/nom_produit.h"
#include "ui/orders/logique_commande.h"

#include <QKeyEvent>

namespace cerulia {

ModeleProduitsDevis::ModeleProduitsDevis(const LogiqueCommande &logique, QObject *parent)
    : QAbstractListModel(parent), m_logique(logique)
{
}

void ModeleProduitsDevis::actualiser()
{
    beginResetModel();
    // The count changes only between the two reset calls, so views never see it move unannounced.
    m_rangees = m_logique.indicesOfferts().size();
    endResetModel();
}

int ModeleProduitsDevis::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : int(m_rangees);
}

QVariant ModeleProduitsDevis::data(const QModelIndex &index, int role) const
{
    // The live list may have shrunk since the last actualiser(); the second bound keeps at()
    // within it.
    if (!index.isValid() || index.row() >= m_rangees || index.row() >= m_logique.indicesOfferts().size())
        return {};
    const Medicament &m = m_logique.produitActif(m_logique.indicesOfferts().at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Le dosage distingue deux produits au même libellé (5 mg et 0,4 mg).
        return QStringLiteral("%1 — %2").arg(libelleEtDosage(m), formaterMontant(m.prix));
    case Qt::ToolTipRole:
        return libelleEtDosage(m);
    case RoleId:
        return m.id;
    default:
        return {};
    }
}

ListeProduitsDevis::ListeProduitsDevis(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("listeProduitsDevis"));
    setUniformItemSizes(true); // 10 000 rangées : aucune mesure rangée par rangée
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The id is sent rather than the row, because a row number loses its meaning after a reset.
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT produitChoisi(index.data(ModeleProduitsDevis::RoleId).toString());
    });
}

void ListeProduitsDevis::keyPressEvent(QKeyEvent *evenement)
{
    const int touche = evenement->key();
    if (touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_Space) {
        const QModelIndex index = currentIndex();
        if (index.isValid())
            Q_EMIT produitChoisi(index.data(ModeleProduitsDevis::RoleId).toString());
        // Accepted even with no current row, so the key does not travel on to a surrounding form
        // and trigger its default button.
        evenement->accept();
        return;
    }
    QListView::keyPressEvent(evenement);
}

void ListeProduitsDevis::focusInEvent(QFocusEvent *evenement)
{
    // Arrivé au clavier : la première rangée est la courante, et on voit laquelle.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    QListView::focusInEvent(evenement);
}

} // namespace cerulia
