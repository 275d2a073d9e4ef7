/*
 * Draws a one-line label that shortens its text to the current width. The shortened text is worked
 * out afresh from text() at each paint and each tooltip request, so nothing has to be refreshed on
 * resize, and estElidee() always agrees with what is drawn.
 */
#include "ui/widgets/etiquette_elidee.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace cerulia {

EtiquetteElidee::EtiquetteElidee(const QString &nom, QWidget *parent) : QLabel(parent)
{
    setObjectName(nom);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Prend la place offerte, jusqu'à sa largeur naturelle, et se contente de moins.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize EtiquetteElidee::minimumSizeHint() const
{
    const QSize naturelle = QLabel::minimumSizeHint();
    // The smaller width wins: with "M…" at 20 px, a 300 px text may shrink to 20, while an 8 px
    // text keeps 8.
    return QSize(std::min(naturelle.width(), fontMetrics().horizontalAdvance(QStringLiteral("M…"))), naturelle.height());
}

QString EtiquetteElidee::texteAffiche() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool EtiquetteElidee::estElidee() const
{
    return texteAffiche() != text();
}

void EtiquetteElidee::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    drawFrame(&peintre);
    // texteAffiche() is drawn here because QLabel's own painting would use the full text().
    style()->drawItemText(&peintre, contentsRect(), alignment() | Qt::TextSingleLine, palette(), isEnabled(),
                          texteAffiche(), foregroundRole());
}

bool EtiquetteElidee::event(QEvent *evenement)
{
    if (evenement->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // Le texte entier au survol, seulement quand il est coupé.
        auto *aide = static_cast<QHelpEvent *>(evenement);
        if (estElidee())
            QToolTip::showText(aide->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled here, so QLabel never sees this event; a label with its own tooltip takes the
        // normal path below.
        return true;
    }
    return QLabel::event(evenement);
}

} // namespace cerulia
