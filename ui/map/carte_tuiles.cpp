/*
 * Draws a sliding tile map with a pin, and turns mouse gestures into a new centre, zoom or pin
 * position. The view is held as a centre in degrees plus a zoom, and screen positions are worked
 * out from them through world pixels when needed. A change of view calls demanderTuilesVisibles,
 * which starts the downloads. telecharger shows a disk copy first, then tuileRecue stores the
 * received image or records a failure. Painting reads the memory cache alone and falls back to
 * enlarged parent tiles, so it does not wait for the network.
 */
#include "ui/map/carte_tuiles.h"

#include "core/agent.h"
#include "core/storage/droits_fichiers.h"
#include "ui/map/projection_mercator.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace cerulia {

namespace {

constexpr int rayonCoins = 8;
constexpr int toleranceClic = 4; // au-delà, l'appui devient un glissé
constexpr int delaiTuileMs = 20000;
// Counted in KB, like the cost given in retenirImage: a 256 px tile costs 257, so 255 of them fit
// before the least recently used are dropped.
constexpr int coutMaxImagesKo = 64 * 1024;
constexpr int niveauxRepli = 4; // tuiles parentes affichées agrandies en attendant

// L'épingle « 📍 » à 28 px, rognée à son dessin pour que sa pointe tombe sur la position.
QPixmap dessinerEpingle(qreal echelle)
{
    const QSizeF zone(56, 56);
    QImage image((zone * echelle).toSize(), QImage::Format_ARGB32_Premultiplied);
    // From here on the painter works in logical units: at a scale of 2 the image is 112 pixels
    // wide but is still drawn on as 56.
    image.setDevicePixelRatio(echelle);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QFont police;
        police.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                            QStringLiteral("Apple Color Emoji")});
        police.setPixelSize(28);
        p.setFont(police);
        p.drawText(QRectF(QPointF(0, 0), zone), Qt::AlignCenter, QStringLiteral("📍"));
    }
    // The bounds start inside out, so the first visible pixel sets all four. If no pixel is
    // visible, droite stays at -1, which is how the fallback drawing below is chosen.
    int gauche = image.width(), droite = -1, haut = image.height(), bas = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Nearly transparent pixels do not count, otherwise a faint edge would push the crop
            // below the visible tip.
            if (qAlpha(ligne[x]) > 16) {
                gauche = std::min(gauche, x);
                droite = std::max(droite, x);
                haut = std::min(haut, y);
                bas = std::max(bas, y);
            }
        }
    }
    if (droite < 0) {
        // Sans police d'emoji : une goutte rouge, pointe en bas.
        image = QImage((QSizeF(20, 28) * echelle).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(echelle);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath goutte;
        goutte.moveTo(10, 28);
        goutte.cubicTo(2, 17, 0, 13, 0, 10);
        goutte.arcTo(QRectF(0, 0, 20, 20), 180, -180);
        goutte.cubicTo(20, 13, 18, 17, 10, 28);
        p.fillPath(goutte, QColor(220, 38, 38));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(10, 10), 4, 4);
        return QPixmap::fromImage(image);
    }
    QImage rognee = image.copy(gauche, haut, droite - gauche + 1, bas - haut + 1);
    rognee.setDevicePixelRatio(echelle);
    return QPixmap::fromImage(rognee);
}

} // namespace

CarteTuiles::CarteTuiles(const QString &modeleTuiles, QWidget *parent)
    : QWidget(parent), m_modele(modeleTuiles), m_centre(9.6412, -13.5784), m_epingle(m_centre)
{
    setObjectName(QStringLiteral("carte"));
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(64, 64);
    m_images.setMaxCost(coutMaxImagesKo);

    m_reseau = new QNetworkAccessManager(this);
    // Cache disque : une carte vue une fois se redessine hors ligne.
    auto *cache = new QNetworkDiskCache(m_reseau);
    // Le dossier naît réservé à l'utilisateur (le cache, lui, créerait ses parents 0755).
    const QString dossierTuiles =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("tuiles"));
    creerDossierPrive(dossierTuiles);
    cache->setCacheDirectory(dossierTuiles);
    m_reseau->setCache(cache);

    m_attribution = new QLabel(QStringLiteral("© OpenStreetMap"), this);
    m_attribution->setObjectName(QStringLiteral("carteAttribution"));
    m_attribution->setTextFormat(Qt::PlainText);
    // Without this, a press on the label would not reach the map underneath.
    m_attribution->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageEpingle = dessinerEpingle(devicePixelRatioF());
    m_attente = new QTimer(this);
    m_attente->setSingleShot(true);
    m_attente->setInterval(1500);
    // The flag changes what sansTuiles answers, and that answer is read while painting, hence the
    // repaint.
    connect(m_attente, &QTimer::timeout, this, [this] {
        m_attenteLongue = true;
        update();
    });
}

CarteTuiles::~CarteTuiles()
{
    // Les réponses en vol ne rappellent plus une carte détruite.
    for (const QPointer<QNetworkReply> &r : std::as_const(m_enCours))
        if (r)
            r->disconnect(this);
}

// The zoom comes first because demanderTuilesVisibles sorts pending requests by that prefix. x
// must already be folded into 0..n-1, or one tile would get several keys.
QString CarteTuiles::cle(int z, int x, int y) { return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y); }

// An invalid centre leaves the view as it was, zoom included. The pin does not move with the
// centre; placerEpingle sets it separately.
void CarteTuiles::centrerSur(const QGeoCoordinate &centre, int zoom)
{
    if (!centre.isValid())
        return;
    m_centre = centre;
    m_zoom = std::clamp(zoom, zoomMin, zoomMax);
    demanderTuilesVisibles();
    update();
}

void CarteTuiles::placerEpingle(const QGeoCoordinate &position)
{
    if (!position.isValid())
        return;
    m_epingle = position;
    update();
}

QPointF CarteTuiles::pixelCentre() const
{
    return mercator::versPixel(m_centre.latitude(), m_centre.longitude(), m_zoom);
}

QPointF CarteTuiles::pointEcran(const QGeoCoordinate &position) const
{
    const QPointF p = mercator::versPixel(position.latitude(), position.longitude(), m_zoom);
    QPointF d = p - pixelCentre();
    // La copie du monde la plus proche du centre.
    const double monde = mercator::tailleMonde(m_zoom);
    // The remainder lies within half a world on either side: with a world 512 px wide, an offset
    // of 500 becomes -12, just left of the centre instead of far to the right.
    d.setX(std::remainder(d.x(), monde));
    return QPointF(width() / 2.0, height() / 2.0) + d;
}

QGeoCoordinate CarteTuiles::coordonnee(const QPointF &point) const
{
    // Undoes pointEcran: the offset from the middle of the widget is added to the centre's world
    // pixel, both at the current zoom.
    const QPointF monde = pixelCentre() + point - QPointF(width() / 2.0, height() / 2.0);
    double latitude = 0, longitude = 0;
    mercator::depuisPixel(monde, m_zoom, latitude, longitude);
    return QGeoCoordinate(latitude, longitude);
}

QRectF CarteTuiles::rectEpingle() const
{
    // The bottom middle of the image, the tip of the pin, sits on the position.
    const QPointF pointe = pointEcran(m_epingle);
    const QSizeF taille = m_imageEpingle.deviceIndependentSize();
    return QRectF(pointe.x() - taille.width() / 2.0, pointe.y() - taille.height(), taille.width(), taille.height());
}

CarteTuiles::Plage CarteTuiles::plageVisible() const
{
    Plage v;
    v.origine = pixelCentre() - QPointF(width() / 2.0, height() / 2.0);
    v.n = 1 << m_zoom;
    // Columns may run below 0 or past n-1, since the world repeats sideways; callers fold them.
    // With 256 px tiles, an origin at -100 and a width of 600 give columns -1 to 1. The ceil minus
    // 1 avoids an extra column when the right edge falls exactly on a tile boundary.
    v.x0 = int(std::floor(v.origine.x() / mercator::tailleTuile));
    v.x1 = int(std::ceil((v.origine.x() + width()) / mercator::tailleTuile)) - 1;
    // Rows do not repeat, so they are clamped. A view wholly above or below the world gives y1 <
    // y0, and the loops over the range do nothing.
    v.y0 = std::max(0, int(std::floor(v.origine.y() / mercator::tailleTuile)));
    v.y1 = std::min(v.n - 1, int(std::ceil((v.origine.y() + height()) / mercator::tailleTuile)) - 1);
    return v;
}

int CarteTuiles::tuilesChargees() const
{
    const Plage v = plageVisible();
    const int n = v.n;
    int total = 0;
    for (int x = v.x0; x <= v.x1; ++x)
        for (int y = v.y0; y <= v.y1; ++y)
            total += m_images.contains(cle(m_zoom, ((x % n) + n) % n, y)) ? 1 : 0;
    return total;
}

void CarteTuiles::demanderTuilesVisibles()
{
    // A hidden or empty widget asks for nothing; showEvent and resizeEvent call this again once
    // there is something to fill.
    if (!isVisible() || width() <= 0 || height() <= 0)
        return;
    // Les tuiles d'un autre zoom ne servent plus : on libère la file.
    std::vector<QPointer<QNetworkReply>> perimees;
    for (auto it = m_enCours.begin(); it != m_enCours.end();) {
        // The slash matters: without it, zoom 1 would also keep the requests of zoom 12.
        if (!it.key().startsWith(QString::number(m_zoom) + QLatin1Char('/'))) {
            perimees.push_back(it.value());
            it = m_enCours.erase(it);
        } else {
            ++it;
        }
    }
    for (const QPointer<QNetworkReply> &r : perimees) {
        if (r) {
            // Disconnecting comes before abort, which emits finished: otherwise tuileRecue would
            // run and mark these tiles as failed. As it no longer runs for them, the reply has to
            // be released here.
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
    }

    const Plage v = plageVisible();
    const QPointF origine = v.origine;
    const int n = v.n;

    std::vector<std::pair<double, Tuile>> manquantes;
    const QPointF milieu = origine + QPointF(width() / 2.0, height() / 2.0);
    for (int x = v.x0; x <= v.x1; ++x) {
        for (int y = v.y0; y <= v.y1; ++y) {
            // The % operator keeps the sign, so n is added before the second fold: with n = 4,
            // column -1 gives -1, then 3.
            const Tuile t{m_zoom, ((x % n) + n) % n, y};
            const QString k = cle(t.z, t.x, t.y);
            // This runs at each step of a drag, so tiles already held, on their way or failed are
            // not asked for again.
            if (m_images.contains(k) || m_enCours.contains(k) || m_echecs.contains(k))
                continue;
            const QPointF c((x + 0.5) * mercator::tailleTuile, (y + 0.5) * mercator::tailleTuile);
            manquantes.push_back({QLineF(c, milieu).length(), t});
        }
    }
    // Du centre vers les bords : ce que l'on regarde arrive d'abord.
    std::sort(manquantes.begin(), manquantes.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &m : manquantes)
        telecharger(m.second);
    // A running timer is left alone, otherwise a long drag would keep pushing back the moment when
    // the wait counts as too long.
    if (!manquantes.empty() && !m_attente->isActive()) {
        m_attenteLongue = false;
        m_attente->start();
    }
}

void CarteTuiles::telecharger(const Tuile &t)
{
    const QString k = cle(t.z, t.x, t.y);
    const QUrl adresse(mercator::adresseTuile(m_modele, t.z, t.x, t.y));
    // La copie du disque, même périmée, s'affiche tout de suite : Qt ne rend pas une
    // entrée périmée quand sa revalidation échoue, et hors ligne c'est tout ce qui reste.
    QByteArray copie;
    if (QAbstractNetworkCache *cache = m_reseau->cache()) {
        std::unique_ptr<QIODevice> donnees(cache->data(adresse));
        if (donnees)
            copie = donnees->readAll();
    }
    if (!copie.isEmpty())
        retenirImage(k, copie);

    QNetworkRequest requete(adresse);
    // Le service de tuiles refuse les clients sans User-Agent identifiable.
    requete.setHeader(QNetworkRequest::UserAgentHeader, userAgentCerulia());
    requete.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // When the transfer stalls this long the reply ends with an error, and tuileRecue handles it
    // like any other failure.
    requete.setTransferTimeout(delaiTuileMs);
    QNetworkReply *reponse = m_reseau->get(requete);
    m_enCours.insert(k, reponse);
    // The tile and the disk copy are captured by value, because the caller's list is gone when the
    // reply ends. tuileRecue needs the copy to know whether something was there to show.
    connect(reponse, &QNetworkReply::finished, this, [this, reponse, t, copie] { tuileRecue(reponse, t, copie); });
}

bool CarteTuiles::retenirImage(const QString &k, const QByteArray &octets)
{
    QPixmap image;
    if (!image.loadFromData(octets))
        return false;
    // The cache owns the pixmap and may delete it at a later insert, so its pointer must not be
    // kept. The cost is in KB: 256 × 256 × 4 / 1024 + 1 = 257, the added 1 keeping a tiny image
    // from costing nothing.
    m_images.insert(k, new QPixmap(image), image.width() * image.height() * 4 / 1024 + 1);
    update();
    return true;
}

void CarteTuiles::tuileRecue(QNetworkReply *reponse, const Tuile &t, const QByteArray &copie)
{
    reponse->deleteLater();
    const QString k = cle(t.z, t.x, t.y);
    // A later request for the same tile may have taken this entry; it is then left for its own
    // reply to remove.
    if (m_enCours.value(k) == reponse)
        m_enCours.remove(k);
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The decoding test comes last: a 200 answer whose body is not an image counts as a failure.
    if (reponse->error() == QNetworkReply::NoError && statut == 200 && retenirImage(k, reponse->readAll()))
        return;
    // Sans réponse utilisable, la copie du disque, déjà affichée, reste en place.
    if (copie.isEmpty()) {
        m_echecs.insert(k);
        chargerParentesDuDisque(t);
    }
    // Even a failure needs a repaint, since the last pending reply can turn sansTuiles true.
    update();
}

bool CarteTuiles::tuileOuParente(const Tuile &t) const
{
    // Each level up halves the indices: tile x = 13 has parent 6, then 3. The depth matches the
    // one used for drawing, so the message and the picture agree.
    for (int d = 0; d <= niveauxRepli && t.z - d >= 0; ++d)
        if (m_images.contains(cle(t.z - d, t.x >> d, t.y >> d)))
            return true;
    return false;
}

bool CarteTuiles::sansTuiles() const
{
    if (!m_enCours.isEmpty() && !m_attenteLongue)
        return false; // elles arrivent peut-être
    const Plage v = plageVisible();
    const int n = v.n;
    for (int x = v.x0; x <= v.x1; ++x)
        for (int y = v.y0; y <= v.y1; ++y)
            if (tuileOuParente(Tuile{m_zoom, ((x % n) + n) % n, y}))
                return false;
    return true;
}

void CarteTuiles::chargerParentesDuDisque(const Tuile &t)
{
    // Hors ligne, les tuiles de la zone vues à un autre zoom (sur le disque) tiennent lieu de
    // carte, agrandies, plutôt qu'un fond gris.
    QAbstractNetworkCache *cache = m_reseau->cache();
    if (!cache)
        return;
    // The nearest parent comes first, being the sharpest, and the search stops at one already in
    // memory or one that decodes.
    for (int d = 1; d <= niveauxRepli && t.z - d >= 0; ++d) {
        const Tuile parente{t.z - d, t.x >> d, t.y >> d};
        const QString k = cle(parente.z, parente.x, parente.y);
        if (m_images.contains(k))
            return;
        std::unique_ptr<QIODevice> donnees(
            cache->data(QUrl(mercator::adresseTuile(m_modele, parente.z, parente.x, parente.y))));
        if (donnees && retenirImage(k, donnees->readAll()))
            return;
    }
}

bool CarteTuiles::dessinerTuile(QPainter &p, const Tuile &t, const QRectF &cible)
{
    if (const QPixmap *image = m_images.object(cle(t.z, t.x, t.y))) {
        p.drawPixmap(cible, *image, QRectF(QPointF(0, 0), image->size()));
        return true;
    }
    // En attendant la tuile : la parente agrandie, si on l'a déjà.
    for (int d = 1; d <= niveauxRepli && t.z - d >= 0; ++d) {
        const QPixmap *parente = m_images.object(cle(t.z - d, t.x >> d, t.y >> d));
        if (!parente)
            continue;
        // The parent is cut into 2^d parts per side and the low d bits of the index pick one. For
        // x = 13 and d = 2, the parent is 3 and the part is 13 & 3 = 1; a 256 px parent gives
        // parts 64 px wide, so the source starts at 64.
        const double cote = double(parente->width()) / (1 << d);
        const QRectF source((t.x & ((1 << d) - 1)) * cote, (t.y & ((1 << d) - 1)) * cote, cote, cote);
        p.drawPixmap(cible, *parente, source);
        return true;
    }
    return false;
}

void CarteTuiles::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath forme;
    // The half-pixel inset centres the 1 px border on whole pixels, inside the widget.
    forme.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rayonCoins, rayonCoins);
    p.fillPath(forme, m_couleurFond);

    p.save();
    p.setClipPath(forme);
    const Plage v = plageVisible();
    const QPointF origine = v.origine;
    const int n = v.n;
    for (int x = v.x0; x <= v.x1; ++x) {
        for (int y = v.y0; y <= v.y1; ++y) {
            const QRectF cible(x * mercator::tailleTuile - origine.x(), y * mercator::tailleTuile - origine.y(),
                               mercator::tailleTuile, mercator::tailleTuile);
            // The raw column places the tile on screen, the folded one names its image; the same
            // image can thus appear in two copies of the world.
            dessinerTuile(p, Tuile{m_zoom, ((x % n) + n) % n, y}, cible);
        }
    }
    if (sansTuiles()) {
        // Un carré gris ne dit rien : la carte explique ce qui manque, l'épingle reste utilisable.
        const QRectF zone = QRectF(rect()).adjusted(16, 12, -16, -12);
        p.setPen(QColor(71, 85, 105));
        QFont police = font();
        police.setPixelSize(13);
        p.setFont(police);
        // The text keeps to the top 40% of the zone, above the middle of the map.
        p.drawText(QRectF(zone.left(), zone.top(), zone.width(), zone.height() / 2.5),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, texteSansTuiles);
    }
    p.drawPixmap(rectEpingle().topLeft(), m_imageEpingle);
    // The clip is lifted before the border is drawn, otherwise the outer half of its line would be
    // cut off.
    p.restore();

    p.setPen(QPen(m_couleurBordure, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(forme);
}

void CarteTuiles::placerAttribution()
{
    m_attribution->adjustSize();
    m_attribution->move(width() - m_attribution->width() - 1, height() - m_attribution->height() - 1);
}

void CarteTuiles::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    placerAttribution();
    demanderTuilesVisibles();
}

void CarteTuiles::showEvent(QShowEvent *evenement)
{
    QWidget::showEvent(evenement);
    placerAttribution();
    demanderTuilesVisibles();
}

void CarteTuiles::mousePressEvent(QMouseEvent *evenement)
{
    if (evenement->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(evenement);
        return;
    }
    m_appuye = true;
    m_glisse = false;
    // Stays armed after the release, until leaveEvent clears it.
    m_moletteArmee = true;
    m_pointAppui = m_dernierPoint = evenement->position();
    // La zone de prise de l'épingle déborde un peu de son dessin, pour le doigt.
    m_surEpingle = rectEpingle().adjusted(-4, -4, 4, 4).contains(m_pointAppui);
    // Keeps the gap between the tip and the pointer. With the tip at (100, 80) and a press at
    // (103, 70) the gap is (-3, 10); dragging to (113, 70) puts the tip at (110, 80) instead of
    // making it jump to the pointer.
    m_decalageEpingle = pointEcran(m_epingle) - m_pointAppui;
    evenement->accept();
}

void CarteTuiles::mouseMoveEvent(QMouseEvent *evenement)
{
    if (!m_appuye || !(evenement->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(evenement);
        return;
    }
    const QPointF point = evenement->position();
    // A shift of (2, 1) adds up to 3 and is ignored, while (2, 2) reaches 4 and starts the drag.
    // Once started, it stays a drag even if the pointer comes back.
    if (!m_glisse && (point - m_pointAppui).manhattanLength() < toleranceClic)
        return;
    m_glisse = true;
    if (m_surEpingle) {
        m_epingle = coordonnee(point + m_decalageEpingle);
    } else {
        setCursor(Qt::ClosedHandCursor);
        double latitude = 0, longitude = 0;
        // The centre moves against the pointer, so the map follows the hand. The first step also
        // covers the distance held back by the threshold, because m_dernierPoint is still the
        // press point.
        mercator::depuisPixel(pixelCentre() - (point - m_dernierPoint), m_zoom, latitude, longitude);
        m_centre = QGeoCoordinate(latitude, longitude);
        demanderTuilesVisibles();
    }
    m_dernierPoint = point;
    update();
    evenement->accept();
}

void CarteTuiles::mouseReleaseEvent(QMouseEvent *evenement)
{
    if (evenement->button() != Qt::LeftButton || !m_appuye) {
        QWidget::mouseReleaseEvent(evenement);
        return;
    }
    m_appuye = false;
    setCursor(Qt::OpenHandCursor);
    evenement->accept();
    // The position is announced once, on release, not at each step. Dragging the map or clicking
    // on the pin itself emits nothing.
    if (m_glisse && m_surEpingle) {
        Q_EMIT positionChoisie(m_epingle.latitude(), m_epingle.longitude());
    } else if (!m_glisse && !m_surEpingle) {
        m_epingle = coordonnee(evenement->position());
        update();
        Q_EMIT positionChoisie(m_epingle.latitude(), m_epingle.longitude());
    }
}

void CarteTuiles::wheelEvent(QWheelEvent *evenement)
{
    // Passer sur la carte en faisant défiler le formulaire ne doit pas la zoomer.
    if (!m_moletteArmee && !(evenement->modifiers() & Qt::ControlModifier)) {
        // An ignored wheel event goes on to the parent widget, which lets the form scroll.
        evenement->ignore();
        return;
    }
    // Small deltas add up until they make a full step of 120: two turns of 80 give 0 steps, then 1
    // with 40 left over. Division rounds toward zero, so both directions behave alike.
    m_molette += evenement->angleDelta().y();
    const int pas = m_molette / 120;
    m_molette -= pas * 120;
    if (pas != 0)
        zoomer(m_zoom + pas, evenement->position());
    evenement->accept();
}

void CarteTuiles::leaveEvent(QEvent *evenement)
{
    m_moletteArmee = false;
    // A leftover part of a step must not count toward the next visit.
    m_molette = 0;
    QWidget::leaveEvent(evenement);
}

void CarteTuiles::zoomer(int nouveauZoom, const QPointF &autour)
{
    nouveauZoom = std::clamp(nouveauZoom, zoomMin, zoomMax);
    if (nouveauZoom == m_zoom)
        return;
    // Le lieu sous le curseur reste sous le curseur.
    const QGeoCoordinate sous = coordonnee(autour);
    const QPointF pixel = mercator::versPixel(sous.latitude(), sous.longitude(), nouveauZoom)
                          - (autour - QPointF(width() / 2.0, height() / 2.0));
    double latitude = 0, longitude = 0;
    mercator::depuisPixel(pixel, nouveauZoom, latitude, longitude);
    m_centre = QGeoCoordinate(latitude, longitude);
    m_zoom = nouveauZoom;
    demanderTuilesVisibles();
    update();
}

} // namespace cerulia
