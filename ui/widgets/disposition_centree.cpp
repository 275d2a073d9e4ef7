/*
 * Lays out a single item as a centred column of bounded width. The size hints and the height
 * computation add the margins around the item, while largeurColonne() gives the one width used
 * both to ask for a height and to place the item, so the two agree.
 */
#include "ui/widgets/disposition_centree.h"

#include <QWidget>

#include <algorithm>

namespace cerulia {

DispositionCentree::DispositionCentree(QWidget *parent, int largeurMax)
    : QLayout(parent)
    , m_largeurMax(largeurMax)
{
}

DispositionCentree::~DispositionCentree() { delete takeAt(0); }

void DispositionCentree::addItem(QLayoutItem *item)
{
    delete m_item; // une seule colonne
    m_item = item;
}

// Ownership passes to the caller and the slot is emptied; the destructor relies on this to delete
// the item.
QLayoutItem *DispositionCentree::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    QLayoutItem *item = m_item;
    m_item = nullptr;
    return item;
}

namespace {

QSize avecMarges(QSize taille, const QMargins &m)
{
    return taille + QSize(m.left() + m.right(), m.top() + m.bottom());
}

} // namespace

QSize DispositionCentree::sizeHint() const
{
    if (!m_item)
        return avecMarges(QSize(), contentsMargins());
    QSize t = m_item->sizeHint();
    t.setWidth(std::min(t.width(), m_largeurMax));
    return avecMarges(t, contentsMargins());
}

QSize DispositionCentree::minimumSize() const
{
    return avecMarges(m_item ? m_item->minimumSize() : QSize(), contentsMargins());
}

bool DispositionCentree::hasHeightForWidth() const { return m_item && m_item->hasHeightForWidth(); }

int DispositionCentree::largeurColonne(int disponible) const
{
    const QMargins m = contentsMargins();
    // Clamped at 0, since margins can exceed the space available.
    return std::max(0, std::min(m_largeurMax, disponible - m.left() - m.right()));
}

int DispositionCentree::heightForWidth(int largeur) const
{
    const QMargins m = contentsMargins();
    return m_item->heightForWidth(largeurColonne(largeur)) + m.top() + m.bottom();
}

void DispositionCentree::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect interieur = rect.marginsRemoved(contentsMargins());
    const int largeur = largeurColonne(rect.width());
    // With 1600 available, margins of 20 and a maximum of 1280, the interior is 1560 wide and the
    // column starts at 20 + 140 = 160.
    m_item->setGeometry(QRect(interieur.x() + (interieur.width() - largeur) / 2, interieur.y(), largeur,
                              interieur.height()));
}

} // namespace cerulia
