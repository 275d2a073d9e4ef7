/*
 * Presents sales rows as a table and paints the status cell as a rounded pill. Rows arrive already
 * formatted through definir(), which replaces the whole list, and data() hands out their fields by
 * column and role. The delegate reads the displayed text and RoleTon back from the model, turns
 * the tone into a pair of colours, and uses one reduced font for both painting and measuring so
 * that the two agree.
 */
#include "ui/sales/journal_ventes.h"

#include "ui/widgets/formats.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cerulia {

namespace {

// Police réduite, qu'elle soit donnée en points ou, par la feuille de style, en pixels.
QFont reduite(QFont f, double facteur)
{
    // pointSizeF() is -1 when the size was set in pixels, so this test picks the unit in use. A 13
    // pixel font at 0.85 gives 11.05, cut to 11; the floor of 1 is there because setPixelSize()
    // refuses zero.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * facteur);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(f.pixelSize() * facteur)));
    return f;
}

} // namespace

void ModeleJournal::definir(QList<LigneJournal> lignes)
{
    // The reset makes attached views drop their current index and selection, which would otherwise
    // point at rows of the former list.
    beginResetModel();
    m_lignes = std::move(lignes);
    endResetModel();
}

int ModeleJournal::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int ModeleJournal::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NombreColonnes;
}

QVariant ModeleJournal::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    const LigneJournal &l = m_lignes.at(index.row());
    const int colonne = index.column();
    if (role == RoleId)
        return l.id;
    if (role == Qt::DisplayRole) { // pas d'infobulle : Qt y lirait du texte riche
        switch (colonne) {
        case Facture:
            return l.facture;
        case Date:
            return l.date;
        case ClientCol:
            return l.client;
        case Paiement:
            return l.paiement;
        case Statut:
            return l.statut;
        case Montant:
            return l.montant;
        default:
            return {};
        }
    }
    // Other columns give an empty variant for this role, which couleurs() would turn into green.
    if (role == RoleTon && colonne == Statut)
        return l.ton;
    if (role == Qt::TextAlignmentRole) {
        if (colonne == Montant || colonne == Actions)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::FontRole) {
        if (colonne == Facture) {
            return reduite(QFontDatabase::systemFont(QFontDatabase::FixedFont), 0.85);
        }
        if (colonne == Montant) {
            // Only the weight is set on this font, so the delegate takes family and size from the
            // view.
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    return {};
}

QVariant ModeleJournal::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == Montant || section == Actions ? Qt::AlignRight : Qt::AlignLeft)
                                   | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const QStringList titres{QStringLiteral("Facture"), QStringLiteral("Date"), QStringLiteral("Client"),
                                    QStringLiteral("Paiement"), QStringLiteral("Statut"), QStringLiteral("Montant"),
                                    QStringLiteral("Actions")};
    // The titles must stay in the order of the Colonne enum. value() gives an empty string for a
    // section out of range, where at() would assert.
    return titres.value(section);
}

namespace {

struct CouleursPastille
{
    QColor fond;
    QColor texte;
};

// Les teintes des pastilles du thème (style.qss, QLabel[role="pastille"]).
CouleursPastille couleurs(const QString &ton)
{
    if (ton == QLatin1String("ambre"))
        return {QColor(0xfe, 0xf3, 0xc7), QColor(0x92, 0x40, 0x0e)};
    if (ton == QLatin1String("rouge"))
        return {QColor(0xfe, 0xe2, 0xe2), QColor(0x99, 0x1b, 0x1b)};
    // Green is the fallback for every other tone, the empty one included.
    return {QColor(0xdc, 0xfc, 0xe7), QColor(0x16, 0x65, 0x34)};
}

QFont policePastille(const QFont &base)
{
    QFont f = reduite(base, 0.85);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

void DeleguePastille::paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Le fond de la cellule seul, puis la pastille à la place du texte.
    QStyleOptionViewItem fond = option;
    initStyleOption(&fond, index);
    // initStyleOption() has just put the text in; cleared, it leaves the style only the
    // background, selection and hover to draw, and the status is not written twice.
    fond.text.clear();
    const QWidget *vue = option.widget;
    QStyle *style = vue ? vue->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &fond, peintre, vue);

    const QString texte = index.data(Qt::DisplayRole).toString();
    const CouleursPastille c = couleurs(index.data(ModeleJournal::RoleTon).toString());
    const QFont f = policePastille(option.font);
    const QFontMetrics m(f);
    // The pill adds 8 pixels on each side of the text and 2 above and below. A text of 50 by 14
    // gives a pill of 66 by 18, whose corner radius of 9 turns the ends into half circles.
    const int largeur = m.horizontalAdvance(texte) + 16;
    const int hauteur = m.height() + 4;
    const QRect r(option.rect.left() + 6, option.rect.center().y() - hauteur / 2, largeur, hauteur);
    peintre->save();
    peintre->setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    chemin.addRoundedRect(QRectF(r), hauteur / 2.0, hauteur / 2.0);
    peintre->fillPath(chemin, c.fond);
    peintre->setPen(c.texte);
    peintre->setFont(f);
    peintre->drawText(r, Qt::AlignCenter, texte);
    peintre->restore();
}

QSize DeleguePastille::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics m(policePastille(option.font));
    // The width of 28 is the pill's own 16, its offset of 6 from the left edge, and 6 more on the
    // right.
    return QSize(m.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 28, m.height() + 16);
}

} // namespace cerulia
