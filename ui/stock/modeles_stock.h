#pragma once

#include "core/api/enregistrements.h"
#include "core/api/listes_stock.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStyledItemDelegate>

class QTableView;
class QWidget;

namespace cerulia {

// Le tableau des produits du stock : « Médicament », « Stock », « Prix », « Inventaire ».
class ModeleStock : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonne { ColMedicament, ColStock, ColPrix, ColInventaire, NbColonnes };
    static constexpr int RoleDosage = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    void definir(const ProduitsStock &produits);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_produits.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : NbColonnes; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ProduitsStock m_produits;
};

// Lignes à deux textes (gauche, droite) : les alertes. Le texte de droite peut être en gras
// rouge (stock bas).
class ModeleLignes : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeleLignes(bool droiteRouge, QObject *parent) : QAbstractTableModel(parent), m_droiteRouge(droiteRouge) {}
    void definir(LignesTextes lignes);
    // Les lignes sortent, le modèle est vide : une grande liste se détruit alors ailleurs.
    LignesTextes prendre();
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lignes.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    bool m_droiteRouge = false;
    LignesTextes m_lignes;
};

// Les lots en stock, à deux textes (gauche, droite) comme ModeleLignes, écrits à la demande
// de la vue : seules les lignes montrées coûtent un texte, pas les dizaines de milliers de
// lots d'une grande officine. Un lot périmé (avant jour) a sa droite en gras rouge.
class ModeleLots : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void definir(LotsStock lots, QDate jour);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lots.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    LotsStock m_lots;
    QDate m_jour;
};

// Le libellé, suivi en gris de « · dosage » ; dessiné en texte brut.
class DelegueMedicament : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Les tables de la page Stock : rangs entiers choisis, sans grille ni édition, hauteur fixée
// par ajusterHauteur (la table ne réclame pas la place libre de la page).
QTableView *nouvelleTableStock(QWidget *parent, const QString &nom);
// La table prend la hauteur de ses lignes, au plus plafond, puis défile.
void ajusterHauteur(QTableView *table, int plafond = 440);

} // namespace cerulia
