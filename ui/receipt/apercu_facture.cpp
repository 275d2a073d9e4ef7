/*
 * Shows an invoice preview by asking the DocumentFacture it owns for both the height and the
 * drawing at a given width, so the space reserved and the painted page follow the same document.
 */
#include "ui/receipt/apercu_facture.h"

#include "ui/receipt/document_facture.h"

#include <QPainter>

#include <cmath>

namespace cerulia {

ApercuFacture::ApercuFacture(std::unique_ptr<DocumentFacture> document, QWidget *parent)
    : QWidget(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("apercuFacture"));
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

// Defined here because the header only forward-declares DocumentFacture, and unique_ptr needs the
// full type to delete it.
ApercuFacture::~ApercuFacture() = default;

int ApercuFacture::heightForWidth(int largeur) const
{
    // Rounded up so that the last fraction of a pixel is not cut: 412.2 gives 413.
    return static_cast<int>(std::ceil(m_document->hauteurApercu(largeur)));
}

QSize ApercuFacture::sizeHint() const
{
    const int largeur = 300;
    return QSize(largeur, heightForWidth(largeur));
}

QSize ApercuFacture::minimumSizeHint() const
{
    return QSize(60, heightForWidth(60));
}

void ApercuFacture::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::TextAntialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    m_document->peindreApercu(peintre, width());
}

} // namespace cerulia
