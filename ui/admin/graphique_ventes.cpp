/*
 * Draws a daily amount series as bars and shows a tooltip for the day under the pointer. Geometry
 * is computed in fixed surface units; echelle() links them to widget pixels, multiplying when
 * painting and dividing when locating the pointer. definirSerie() stores the series together with
 * its maximum, on which bar heights depend, so the two must change together.
 */
#include "ui/admin/graphique_ventes.h"

#include "ui/widgets/formats.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace cerulia {

GraphiqueVentes::GraphiqueVentes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("graphiqueVentes"));
    setMouseTracking(true);
    QSizePolicy politique(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts consult this flag in the size policy before asking for heightForWidth().
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

void GraphiqueVentes::definirSerie(QList<Rapport::PointSerie> serie)
{
    m_serie = std::move(serie);
    // Starting at 1 keeps the divisor in barre() above zero for an empty, all-zero or negative
    // series.
    m_maximum = 1;
    for (const Rapport::PointSerie &p : std::as_const(m_serie))
        m_maximum = std::max(m_maximum, p.montant.versDouble());
    update();
}

int GraphiqueVentes::heightForWidth(int largeur) const
{
    return qRound(largeur * hauteurSurface / largeurSurface);
}

QSize GraphiqueVentes::sizeHint() const
{
    return {int(largeurSurface), int(hauteurSurface)};
}

double GraphiqueVentes::echelle() const
{
    // The smaller ratio makes the whole surface fit; when the widget has other proportions, the
    // spare room stays at the right or the bottom.
    return std::min(width() / largeurSurface, height() / hauteurSurface);
}

QRectF GraphiqueVentes::barre(int i) const
{
    if (i < 0 || i >= m_serie.size())
        return {};
    const double creneau = (largeurSurface - 2 * marge) / double(m_serie.size());
    // Un montant négatif ne descend jamais sous la ligne de base ; rien ne dépasse le haut.
    const double h = std::clamp((hauteurSurface - 2 * marge) * m_serie[i].montant.versDouble() / m_maximum, 0.0, hauteurSurface - 2 * marge);
    // With 10 days a slot is 672 / 10 = 67.2 units and the bar 65.2, one unit being left free on
    // each side. A day at half the maximum is 76 high and starts at y = 100. The width never falls
    // below 1, so a very long series stays visible.
    return {marge + i * creneau + 1, hauteurSurface - marge - h, std::max(creneau - 2, 1.0), h};
}

int GraphiqueVentes::barreA(const QPointF &point) const
{
    const double e = echelle();
    if (m_serie.isEmpty() || e <= 0)
        return -1;
    const QPointF p = point / e;
    const double creneau = (largeurSurface - 2 * marge) / double(m_serie.size());
    const int i = int((p.x() - marge) / creneau);
    // int() truncates toward zero, so a point just left of the margin would give index 0; p.x() is
    // therefore tested separately. The full height of the slot counts, not just the bar, so days
    // with a small or zero amount can still be read.
    if (p.x() < marge || i < 0 || i >= m_serie.size() || p.y() < marge || p.y() > hauteurSurface - marge)
        return -1;
    return i;
}

QString GraphiqueVentes::texteInfobulle(int i) const
{
    if (i < 0 || i >= m_serie.size())
        return {};
    return m_serie[i].date + QStringLiteral(" : ") + formaterMontant(m_serie[i].montant);
}

bool GraphiqueVentes::event(QEvent *evenement)
{
    if (evenement->type() == QEvent::ToolTip) {
        auto *aide = static_cast<QHelpEvent *>(evenement);
        const int i = barreA(aide->pos());
        if (i < 0) {
            QToolTip::hideText();
            evenement->ignore();
        } else {
            // La date vient du serveur : échappée dans un texte riche minimal, elle se lit
            // telle quelle.
            QToolTip::showText(aide->globalPos(),
                               QStringLiteral("<p style='white-space:pre'>%1</p>").arg(texteInfobulle(i).toHtmlEscaped()), this,
                               QRect());
        }
        return true;
    }
    return QWidget::event(evenement);
}

void GraphiqueVentes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double e = echelle();
    p.scale(e, e);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(13, 148, 136));
    for (int i = 0; i < m_serie.size(); ++i) {
        const QRectF r = barre(i);
        // Zero and negative amounts have no height and are skipped.
        if (r.height() > 0)
            p.drawRoundedRect(r, 2, 2);
    }
    // The bars were filled without an outline, so a pen is set again here. Drawn last, the
    // baseline covers their rounded lower corners.
    p.setPen(QPen(QColor(229, 231, 235), 1));
    p.drawLine(QPointF(marge, hauteurSurface - marge), QPointF(largeurSurface - marge, hauteurSurface - marge));
}

} // namespace cerulia
