#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>

namespace cerulia {

// Nom du client d'une vente ou d'un crédit : le client lié, sinon le nom saisi, sinon repli.
QString nomClientVente(const Vente &vente, const QString &repli);
// Somme des restes à payer.
Montant totalCredits(const QList<Credit> &credits);
// Ton de la pastille du statut : ambre pour CREDIT, rouge pour ANNULEE, vert sinon.
QString tonStatut(const QString &statut);

// Le journal des ventes, dans l'ordre du serveur : sept colonnes, la dernière (actions)
// portée par des boutons posés sur la vue.
class ModeleJournal : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonne { Facture, Date, ClientCol, Paiement, Statut, Montant, Actions, NombreColonnes };
    enum Roles { RoleTon = Qt::UserRole + 1, RoleId };

    using QAbstractTableModel::QAbstractTableModel;

    void definir(QList<Vente> ventes, QSet<QString> avecCredit);
    const Vente &vente(int rang) const { return m_ventes.at(rang); }
    bool creditOuvert(int rang) const { return m_avecCredit.contains(m_ventes.at(rang).id); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Vente> m_ventes;
    QSet<QString> m_avecCredit;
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
