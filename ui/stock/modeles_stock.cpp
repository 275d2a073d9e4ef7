#include "ui/stock/modeles_stock.h"

#include "ui/widgets/formats.h"
#include "ui/stock/saisies_stock.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>

namespace cerulia {

void ModeleStock::definir(const QList<Medicament> &produits)
{
    beginResetModel();
    m_produits = produits;
    endResetModel();
}

QVariant ModeleStock::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_produits.size())
        return {};
    const Medicament &m = m_produits.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColMedicament: return m.libelle;
        case ColStock: return m.stock;
        case ColPrix: return formaterMontant(m.prix);
        case ColInventaire: return QStringLiteral("Ajuster");
        default: return {};
        }
    case RoleDosage:
        return m.dosage.value_or(QString());
    case Qt::ForegroundRole:
        if (index.column() == ColStock)
            return stockBas(m) ? QColor(0xdc, 0x26, 0x26) : QColor(0x33, 0x41, 0x55);
        if (index.column() == ColInventaire)
            return QColor(2, 128, 144);
        return {};
    case Qt::FontRole:
        if (index.column() == ColStock || index.column() == ColInventaire) {
            QFont f = QApplication::font();
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColInventaire)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (index.column() == ColInventaire)
            return QStringLiteral("Ajuster le stock de ce produit (Entrée)");
        return {};
    case Qt::AccessibleTextRole:
        if (index.column() == ColInventaire)
            return QStringLiteral("Ajuster ") + m.libelle;
        return {};
    default:
        return {};
    }
}

QVariant ModeleStock::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titres{QStringLiteral("Médicament"), QStringLiteral("Stock"), QStringLiteral("Prix"),
                                    QStringLiteral("Inventaire")};
    return titres.value(section);
}

void ModeleLignes::definir(QList<std::pair<QString, QString>> lignes, QList<int> rouges)
{
    beginResetModel();
    m_lignes = std::move(lignes);
    m_rouges = std::move(rouges);
    endResetModel();
}

QVariant ModeleLignes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    const auto &l = m_lignes.at(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? l.first : l.second;
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (index.column() == 1 && rouge(index.row())) {
        if (role == Qt::ForegroundRole)
            return QColor(0xdc, 0x26, 0x26);
        if (role == Qt::FontRole) {
            QFont f = QApplication::font();
            f.setBold(true);
            return f;
        }
    }
    return {};
}

void DelegueMedicament::paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString libelle = opt.text;
    const QString dosage = index.data(ModeleStock::RoleDosage).toString();
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, peintre, opt.widget);
    const QRect zone = opt.rect.adjusted(6, 0, -6, 0);
    peintre->save();
    peintre->setPen(opt.palette.color(QPalette::Text));
    const QString premier = opt.fontMetrics.elidedText(libelle, Qt::ElideRight, zone.width());
    peintre->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, premier);
    if (!dosage.isEmpty()) {
        const int x = opt.fontMetrics.horizontalAdvance(premier);
        peintre->setPen(QColor(0x94, 0xa3, 0xb8));
        const QRect reste = zone.adjusted(x, 0, 0, 0);
        peintre->drawText(reste, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(QStringLiteral(" · ") + dosage, Qt::ElideRight, reste.width()));
    }
    peintre->restore();
}

} // namespace cerulia
