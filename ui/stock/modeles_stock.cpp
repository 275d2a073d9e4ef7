/*
 * Feeds the stock tables: three read-only models, a delegate for the product name, and two
 * functions that create and size the views. Each model holds one list, replaced as a whole inside
 * a model reset, and works out texts, colours and fonts when the view asks for them. The delegate
 * gets the label as the display text and the dosage through ModeleStock::RoleDosage. The row
 * height is shared by both view functions, so the computed height matches the rows drawn.
 */
#include "ui/stock/modeles_stock.h"

#include "ui/widgets/formats.h"
#include "ui/stock/saisies_stock.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace cerulia {

namespace {

constexpr int hauteurLigne = 34;

// Built from the application font at each call, so it follows a change of that font.
QFont policeGrasse()
{
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}

} // namespace

void ModeleStock::definir(const ProduitsStock &produits)
{
    // The reset makes the views forget their indexes, selection included, as the old rows may not
    // exist in the new list.
    beginResetModel();
    m_produits = produits;
    endResetModel();
}

QVariant ModeleStock::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_produits.size())
        return {};
    const int i = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColMedicament: return m_produits.libelle(i);
        case ColStock: return m_produits.stock(i);
        case ColPrix: return formaterMontant(m_produits.prix(i));
        case ColInventaire: return QStringLiteral("Ajuster");
        default: return {};
        }
    // Answered whatever the column; a product without dosage gives an empty text, which the
    // delegate takes as nothing to add.
    case RoleDosage:
        return m_produits.dosage(i).value_or(QString());
    case Qt::ForegroundRole:
        if (index.column() == ColStock)
            return m_produits.stockBas(i) ? QColor(0xdc, 0x26, 0x26) : QColor(0x33, 0x41, 0x55);
        if (index.column() == ColInventaire)
            return QColor(2, 128, 144);
        // An empty value leaves the choice to the view, here the normal text colour of its
        // palette.
        return {};
    case Qt::FontRole:
        if (index.column() == ColStock || index.column() == ColInventaire)
            return policeGrasse();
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
        // Every row shows the same word "Ajuster"; a screen reader needs the product name to tell
        // them apart.
        if (index.column() == ColInventaire)
            return QStringLiteral("Ajuster ") + m_produits.libelle(i);
        return {};
    default:
        return {};
    }
}

QVariant ModeleStock::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the order of the Colonne enumeration; a new column needs its title at the
    // same place. value() gives an empty text beyond the last one.
    static const QStringList titres{QStringLiteral("Médicament"), QStringLiteral("Stock"), QStringLiteral("Prix"),
                                    QStringLiteral("Inventaire")};
    return titres.value(section);
}

void ModeleLignes::definir(LignesTextes lignes)
{
    beginResetModel();
    m_lignes = std::move(lignes);
    endResetModel();
}

LignesTextes ModeleLignes::prendre()
{
    beginResetModel();
    // The exchange happens inside the reset, so the views never read rows that have already left.
    // The caller becomes the owner of the list.
    LignesTextes lignes = std::exchange(m_lignes, {});
    endResetModel();
    return lignes;
}

QVariant ModeleLignes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? m_lignes.gauche(index.row()) : m_lignes.droite(index.row());
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    // Red and bold concern the right column only, and only when the model was built with
    // droiteRouge.
    if (index.column() == 1 && m_droiteRouge) {
        if (role == Qt::ForegroundRole)
            return QColor(0xdc, 0x26, 0x26);
        if (role == Qt::FontRole)
            return policeGrasse();
    }
    return {};
}

void ModeleLots::definir(LotsStock lots, QDate jour)
{
    beginResetModel();
    m_lots = std::move(lots);
    // The reference day is fixed along with the list: expiry is judged against it, not against the
    // clock, until the next definir().
    m_jour = jour;
    endResetModel();
}

QVariant ModeleLots::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lots.size())
        return {};
    const Lot l = m_lots.at(index.row());
    const bool droite = index.column() == 1;
    switch (role) {
    case Qt::DisplayRole:
        return droite ? texteLotDroite(l, estPerime(l.datePeremption.value_or(QString()), m_jour)) : texteLotGauche(l);
    case Qt::TextAlignmentRole:
        return int((droite ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
    case Qt::FontRole:
        // One test for both roles, so the red and the bold always come together.
        if (!droite || !estPerime(l.datePeremption.value_or(QString()), m_jour))
            return {};
        if (role == Qt::ForegroundRole)
            return QColor(0xdc, 0x26, 0x26);
        return policeGrasse();
    default:
        return {};
    }
}

// Paints in two passes: the style draws the cell without its text, background and selection
// included, then the label and the dosage are drawn by hand, as a standard item has a single text
// colour.
void DelegueMedicament::paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Read before opt.text is cleared; otherwise the style would draw the label a first time under
    // ours.
    const QString libelle = opt.text;
    const QString dosage = index.data(ModeleStock::RoleDosage).toString();
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, peintre, opt.widget);
    const QRect zone = opt.rect.adjusted(6, 0, -6, 0);
    // The painter is shared with the other cells, so the pen changed below has to be restored.
    peintre->save();
    peintre->setPen(opt.palette.color(QPalette::Text));
    // The label is served first and the dosage gets what remains: in a zone of 188 pixels, a label
    // of 120 leaves 68 for " · " and the dosage, shortened if needed.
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

QTableView *nouvelleTableStock(QWidget *parent, const QString &nom)
{
    auto *t = new QTableView(parent);
    t->setObjectName(nom);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    // Must remain the height used by ajusterHauteur(), or the table would cut its last row or
    // leave a gap.
    t->verticalHeader()->setDefaultSectionSize(hauteurLigne);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // The fixed vertical policy goes with ajusterHauteur(), which has to be called again when the
    // number of rows changes: nothing here listens to the model.
    t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return t;
}

void ajusterHauteur(QTableView *t, int plafond)
{
    // isHidden() is true only for a header hidden on purpose; isVisible() would also be false
    // before the page is first shown.
    const int entete = t->horizontalHeader()->isHidden() ? 0 : t->horizontalHeader()->sizeHint().height();
    const int lignes = t->model() ? t->model()->rowCount() : 0;
    // With a header of 30 and a frame of 1, 3 rows give 30 + 102 + 2 + 2 = 136, while 20 rows give
    // 714, brought down to the default limit of 440. Without a model or rows, only the header and
    // borders remain.
    t->setFixedHeight(std::min(plafond, entete + lignes * hauteurLigne + 2 * t->frameWidth() + 2));
}

} // namespace cerulia
