#pragma once

#include "ui/sales/logique_journal.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>

namespace cerulia {

// Le journal des ventes, dans l'ordre du serveur : sept colonnes, la dernière (actions)
// portée par des boutons posés sur la vue. Les lignes arrivent toutes bâties.
class ModeleJournal : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonne { Facture, Date, ClientCol, Paiement, Statut, Montant, Actions, NombreColonnes };
    enum Roles { RoleTon = Qt::UserRole + 1, RoleId };

    using QAbstractTableModel::QAbstractTableModel;

    void definir(QList<LigneJournal> lignes);
    const LigneJournal &ligne(int rang) const { return m_lignes.at(rang); }
    bool creditOuvert(int rang) const { return m_lignes.at(rang).creditOuvert; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<LigneJournal> m_lignes;
};

// Dessine le statut en petite pastille colorée.
class DeleguePastille : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace cerulia
