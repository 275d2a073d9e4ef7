/*
 * Draws the product catalogue as a grid of cards and turns clicks, keys and the context menu into
 * signals that carry a row number. The view stores no product: painting and hit testing both read
 * the model by row and both rebuild the card's rectangles with ZonesCarte::pour, which keeps what
 * is drawn and what is clickable in step. Pointer moves store a position in the delegate and
 * repaint, and the delegate shades the thumbnail under that position. The view changes no product
 * itself; whoever receives its signals acts on them.
 */
#include "ui/stock/vue_cartes.h"

#include "ui/widgets/chargeur_images.h"
#include "ui/widgets/formats.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/saisies_stock.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace cerulia {

namespace {

const QColor couleurMarque(2, 128, 144);
const QColor couleurGris(0x64, 0x74, 0x8b);
const QColor couleurRouge(0xdc, 0x26, 0x26);

QString titreCarte(const Medicament &m)
{
    // Label then dosage, as in « Sirop 100 mg »; an absent or empty dosage adds no trailing space.
    return m.dosage && !m.dosage->isEmpty() ? m.libelle + QLatin1Char(' ') + *m.dosage : m.libelle;
}

QString ligneGrise(const Medicament &m)
{
    QStringList parties;
    for (const std::optional<QString> &t : {m.dci, m.forme, m.conditionnement})
        if (t && !t->isEmpty())
            parties << *t;
    // The dash keeps the grey line from being blank when all three parts are missing.
    return parties.isEmpty() ? QStringLiteral("—") : parties.join(QStringLiteral(" · "));
}

QString texteStatut(const Medicament &m)
{
    // Any status other than ACTIF offers « Réactiver ». ZonesCarte::pour measures this same text,
    // so a new label changes the clickable width as well.
    return m.statut == QLatin1String("ACTIF") ? QStringLiteral("Retirer") : QStringLiteral("Réactiver");
}

} // namespace

// The single source of card geometry, for painting and for the mouse. For a 320 × 150 cell at (0,
// 0), the card starts at (6, 6) and measures 308 × 138, the thumbnail starts at (18, 18) and the
// links start at x = 94. Callers must pass the metrics of the font used to draw the links,
// otherwise the clickable widths drift from the text.
ZonesCarte ZonesCarte::pour(const QRect &case_, const QFontMetrics &metriques, const Medicament &m)
{
    ZonesCarte z;
    z.carte = case_.adjusted(6, 6, -6, -6);
    z.vignette = QRect(z.carte.left() + 12, z.carte.top() + 12, VueCartes::tailleVignette, VueCartes::tailleVignette);
    const int bas = z.carte.bottom() - 10 - metriques.height();
    const int x = z.carte.left() + 12 + VueCartes::tailleVignette + 12;
    const int lModifier = metriques.horizontalAdvance(QStringLiteral("Modifier")) + 4;
    z.modifier = QRect(x, bas, lModifier, metriques.height() + 4);
    // The width follows the product's own label, so this rectangle differs between active and
    // withdrawn products.
    z.statut = QRect(x + lModifier + 16, bas, metriques.horizontalAdvance(texteStatut(m)) + 4, metriques.height() + 4);
    return z;
}

// Renders into a pixmap kept for the life of the program, then copies it on later calls. The cache
// is a static without a lock and holds pixmaps, so this belongs to the GUI thread.
void dessinerRepliPhoto(QPainter &peintre, const QRect &zone)
{
    // Dessinée une fois par taille : le glyphe couleur de l'emoji coûte cher à chaque carte.
    static QHash<QString, QPixmap> rendus;
    const qreal dpr = peintre.device() ? peintre.device()->devicePixelRatioF() : 1.0;
    // The pixel ratio is part of the key: a 64 × 64 zone at ratio 2 is a 128 × 128 pixmap, which
    // must not be reused on a screen at ratio 1.
    const QString cle = QStringLiteral("%1x%2@%3").arg(zone.width()).arg(zone.height()).arg(dpr);
    auto it = rendus.find(cle);
    if (it == rendus.end()) {
        QPixmap image(zone.size() * dpr);
        // From here the painter works in logical units, so the drawing below uses the size of the
        // zone and not the pixel size.
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect local(QPoint(0, 0), zone.size());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEA, 0xF3, 0xF5));
        p.drawRoundedRect(local, 8, 8);
        QFont f = p.font();
        f.setPixelSize(zone.height() / 2);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(local, Qt::AlignCenter, QStringLiteral("💊"));
        // The painter must release the pixmap before it is copied into the cache.
        p.end();
        it = rendus.insert(cle, image);
    }
    peintre.drawPixmap(zone.topLeft(), *it);
}

// The model and the loader are held by reference and must outlive the delegate.
DelegueCarte::DelegueCarte(ModeleCatalogue &modele, ChargeurImages &chargeur,
                           std::function<QString(const Medicament &)> adressePhoto, QObject *parent)
    : QStyledItemDelegate(parent), m_modele(modele), m_chargeur(chargeur), m_adressePhoto(std::move(adressePhoto))
{
}

QSize DelegueCarte::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Before the first layout the option may have no width; 320 then stands in. Once disposer has
    // set a grid size, the grid decides the cell.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, VueCartes::hauteurCarte);
}

// Draws from back to front: frame, thumbnail, hover veil, text lines from top to bottom, then the
// two links. y moves down by the height of each line, while the links sit at the bottom in the
// rectangles from ZonesCarte. The outer save and restore keep opacity, fonts and pens from leaking
// into the next card.
void DelegueCarte::paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Medicament &m = m_modele.produit(index.row());
    const QFontMetrics fm(option.font);
    const ZonesCarte z = ZonesCarte::pour(option.rect, fm, m);
    peintre->save();
    peintre->setRenderHint(QPainter::Antialiasing);
    // Un produit retiré est estompé ; en rupture, il ne l'est pas.
    if (m.statut == QLatin1String("RETIRE"))
        peintre->setOpacity(0.6);
    const bool choisie = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
    peintre->setPen(QPen(choisie ? couleurMarque : QColor(0xe2, 0xe8, 0xf0), choisie ? 2 : 1));
    peintre->setBrush(Qt::white);
    peintre->drawRoundedRect(z.carte, 12, 12);

    // Vignette : la photo si elle est tenue, sinon le repli.
    const qreal dpr = peintre->device() ? peintre->device()->devicePixelRatioF() : 1.0;
    // The size is asked for in device pixels, 128 × 128 at ratio 2, to stay sharp. While the
    // result is null the fallback shows; the loader's chargee signal repaints the viewport, which
    // asks again.
    const QPixmap photo = m_chargeur.image(m_adressePhoto(m), QSize(VueCartes::tailleVignette, VueCartes::tailleVignette) * dpr);
    if (photo.isNull()) {
        dessinerRepliPhoto(*peintre, z.vignette);
    } else {
        QPainterPath chemin;
        chemin.addRoundedRect(z.vignette, 8, 8);
        // A second save, because the rounded clip must end with the photo: left in place, it would
        // cut off all the text that follows.
        peintre->save();
        peintre->setClipPath(chemin);
        peintre->fillRect(z.vignette, QColor(0xf1, 0xf5, 0xf9));
        // Back to logical units, then centred: a 128 × 96 photo at ratio 2 covers 64 × 48, and the
        // pale background shows above and below it.
        const QSizeF taille = QSizeF(photo.size()) / dpr;
        const QRectF cible(z.vignette.center().x() - taille.width() / 2, z.vignette.center().y() - taille.height() / 2,
                           taille.width(), taille.height());
        peintre->drawPixmap(cible, photo, QRectF(photo.rect()));
        peintre->restore();
    }
    // survol and the card rectangles are both in viewport coordinates, so they compare directly.
    if (z.vignette.contains(survol)) {
        peintre->setPen(Qt::NoPen);
        peintre->setBrush(QColor(0, 0, 0, 140));
        peintre->drawRoundedRect(z.vignette, 8, 8);
        peintre->setPen(Qt::white);
        QFont f = option.font;
        f.setPixelSize(12);
        f.setBold(true);
        peintre->setFont(f);
        peintre->drawText(z.vignette, Qt::AlignCenter, QStringLiteral("📷 Photo"));
    }

    // Gives the same column as the links: right() is the last pixel inside, so 81 + 13 = 94 in a
    // cell at the origin.
    const int x = z.vignette.right() + 13;
    const int largeur = z.carte.right() - 12 - x;
    int y = z.carte.top() + 10;
    QFont gras = option.font;
    gras.setBold(true);
    peintre->setFont(gras);
    peintre->setPen(QColor(0x0f, 0x17, 0x2a));
    const QFontMetrics fg(gras);
    peintre->drawText(QRect(x, y, largeur, fg.height()), Qt::AlignLeft | Qt::TextSingleLine,
                      fg.elidedText(titreCarte(m), Qt::ElideRight, largeur));
    y += fg.height() + 2;
    // La feuille de style donne la police en pixels : la petite s'en déduit en pixels.
    QFont petit = option.font;
    // QFontInfo gives a pixel size even if the font was set in points. 13 px gives 11 by integer
    // division, and nothing goes below 9.
    petit.setPixelSize(std::max(9, QFontInfo(option.font).pixelSize() * 9 / 10));
    const QFontMetrics fp(petit);
    peintre->setFont(petit);
    peintre->setPen(couleurGris);
    peintre->drawText(QRect(x, y, largeur, fp.height()), Qt::AlignLeft | Qt::TextSingleLine,
                      fp.elidedText(ligneGrise(m), Qt::ElideRight, largeur));
    y += fp.height() + 4;
    peintre->setFont(gras);
    peintre->setPen(couleurMarque);
    peintre->drawText(QRect(x, y, largeur, fg.height()), Qt::AlignLeft | Qt::TextSingleLine, formaterMontant(m.prix));
    y += fg.height() + 2;
    const bool bas = stockBas(m);
    QFont fs = bas ? gras : petit;
    peintre->setFont(fs);
    peintre->setPen(bas ? couleurRouge : couleurGris);
    const QString stock = QStringLiteral("Stock : ") + QString::number(m.stock);
    peintre->drawText(QRect(x, y, largeur, fg.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stock);
    if (m.necessiteOrdonnance) {
        // Measured with the font really used for the stock text, bold or small, so the badge never
        // overlaps it.
        const int xb = x + QFontMetrics(fs).horizontalAdvance(stock) + 10;
        QFont fb = petit;
        fb.setBold(true);
        const QFontMetrics fmb(fb);
        const QRect badge(xb, y + 1, fmb.horizontalAdvance(QStringLiteral("ordonnance")) + 12, fmb.height());
        peintre->setPen(Qt::NoPen);
        peintre->setBrush(QColor(0xfe, 0xf3, 0xc7));
        peintre->drawRoundedRect(badge, 8, 8);
        peintre->setFont(fb);
        peintre->setPen(QColor(0x92, 0x40, 0x0e));
        peintre->drawText(badge, Qt::AlignCenter, QStringLiteral("ordonnance"));
    }
    // The link rectangles were measured with this font, so it must be restored before drawing
    // them.
    peintre->setFont(option.font);
    peintre->setPen(couleurMarque);
    peintre->drawText(z.modifier, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Modifier"));
    peintre->drawText(z.statut, Qt::AlignLeft | Qt::AlignVCenter, texteStatut(m));
    peintre->restore();
}

VueCartes::VueCartes(ModeleCatalogue &modele, ChargeurImages &chargeur,
                     std::function<QString(const Medicament &)> adressePhoto, QWidget *parent)
    : QListView(parent), m_modele(modele)
{
    setObjectName(QStringLiteral("grilleCatalogue"));
    setModel(&modele);
    // The view does not own its delegate; passing this as parent is what frees it. The hover code
    // casts itemDelegate() back to DelegueCarte, so another type must not be installed.
    setItemDelegate(new DelegueCarte(modele, chargeur, std::move(adressePhoto), this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Icon mode lets items be dragged by default; Static pins the cards to the grid.
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // Lays out 300 items at a time and returns to the event loop in between, so a long catalogue
    // does not freeze the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(300);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and neither the veil nor the
    // hand cursor would follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setToolTip(QString());
    connect(&chargeur, &ChargeurImages::chargee, viewport(), qOverload<>(&QWidget::update));
    disposer();
}

void VueCartes::disposer()
{
    const int largeur = viewport()->width();
    m_colonnes = largeur >= 960 ? 3 : largeur >= 620 ? 2 : 1;
    // La disposition de QListView réserve la place d'une barre de défilement absente.
    const int reserve = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With a 14 px bar, a 1000 px viewport gives (1000 - 14 - 2) / 3 = 328. Once the bar shows,
    // the viewport is 986 px, nothing is reserved and the cell is still 328, so the cards do not
    // jump. The max keeps the width positive in a tiny window.
    const QSize grille(std::max(1, (largeur - reserve - 2) / m_colonnes), hauteurCarte);
    // Setting the grid size triggers a new layout, so an unchanged size is left alone.
    if (gridSize() != grille)
        setGridSize(grille);
}

void VueCartes::resizeEvent(QResizeEvent *evenement)
{
    QListView::resizeEvent(evenement);
    disposer();
}

// The row must exist in the model. Any value of quelle other than 0 or 1 returns the status zone.
QRect VueCartes::zone(int ligne, int quelle) const
{
    const QModelIndex i = m_modele.index(ligne);
    const ZonesCarte z = ZonesCarte::pour(visualRect(i), fontMetrics(), m_modele.produit(ligne));
    return quelle == 0 ? z.vignette : quelle == 1 ? z.modifier : z.statut;
}

void VueCartes::mouseMoveEvent(QMouseEvent *evenement)
{
    auto *d = static_cast<DelegueCarte *>(itemDelegate());
    d->survol = evenement->position().toPoint();
    const QModelIndex i = indexAt(d->survol);
    if (i.isValid()) {
        const ZonesCarte z = ZonesCarte::pour(visualRect(i), fontMetrics(), m_modele.produit(i.row()));
        const bool surLien = z.vignette.contains(d->survol) || z.modifier.contains(d->survol) || z.statut.contains(d->survol);
        viewport()->setCursor(surLien ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->setToolTip(z.vignette.contains(d->survol) ? QStringLiteral("Ajouter ou changer la photo") : QString());
    }
    // The whole viewport is repainted because the veil may have to leave one card and appear on
    // another.
    viewport()->update();
    QListView::mouseMoveEvent(evenement);
}

void VueCartes::leaveEvent(QEvent *evenement)
{
    // Moves the remembered position off the cards; otherwise the last thumbnail would stay shaded
    // after the pointer left.
    static_cast<DelegueCarte *>(itemDelegate())->survol = QPoint(-1, -1);
    viewport()->update();
    QListView::leaveEvent(evenement);
}

void VueCartes::mouseReleaseEvent(QMouseEvent *evenement)
{
    // The base class runs first so that it has finished with the click before a slot reacts to the
    // signals below.
    QListView::mouseReleaseEvent(evenement);
    if (evenement->button() != Qt::LeftButton)
        return;
    const QPoint p = evenement->position().toPoint();
    const QModelIndex i = indexAt(p);
    if (!i.isValid())
        return;
    const ZonesCarte z = ZonesCarte::pour(visualRect(i), fontMetrics(), m_modele.produit(i.row()));
    // The zones do not overlap, so at most one signal leaves per click; elsewhere on the card, the
    // click emits none of them.
    if (z.vignette.contains(p))
        Q_EMIT photo(i.row());
    else if (z.modifier.contains(p))
        Q_EMIT modifier(i.row());
    else if (z.statut.contains(p))
        Q_EMIT basculerStatut(i.row());
}

void VueCartes::contextMenuEvent(QContextMenuEvent *evenement)
{
    // Les trois actions d'une carte, aussi au clavier (touche Menu, Maj+F10).
    const QModelIndex i = evenement->reason() == QContextMenuEvent::Mouse ? indexAt(evenement->pos()) : currentIndex();
    if (!i.isValid())
        return;
    const int ligne = i.row();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuCarte"));
    // popup returns at once and the menu outlives this call, so it lives on the heap and deletes
    // itself on closing. The lambdas copy the row for the same reason.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Modifier"), this, [this, ligne] { Q_EMIT modifier(ligne); });
    menu->addAction(QStringLiteral("Ajouter ou changer la photo"), this, [this, ligne] { Q_EMIT photo(ligne); });
    menu->addAction(texteStatut(m_modele.produit(ligne)), this, [this, ligne] { Q_EMIT basculerStatut(ligne); });
    const QPoint ou = evenement->reason() == QContextMenuEvent::Mouse ? evenement->globalPos()
                                                                      : viewport()->mapToGlobal(visualRect(i).center());
    menu->popup(ou);
}

void VueCartes::keyPressEvent(QKeyEvent *evenement)
{
    // Au clavier : Entrée modifie la carte choisie, Maj+Entrée change sa photo.
    const QModelIndex i = currentIndex();
    // Covers the main key and the keypad one. The event stops here, so the base class does not
    // handle Enter a second time; other keys, arrows included, go on to it.
    if (i.isValid() && (evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter)) {
        if (evenement->modifiers() & Qt::ShiftModifier)
            Q_EMIT photo(i.row());
        else
            Q_EMIT modifier(i.row());
        return;
    }
    QListView::keyPressEvent(evenement);
}

} // namespace cerulia
