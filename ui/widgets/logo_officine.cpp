/*
 * Downloads the pharmacy logo and decodes it, then separately renders an image as a rounded
 * square. The download is a coroutine: it waits for the reply, checks size, then status, then
 * hands the bytes to auTravail for decoding. Every failure it detects is thrown as an
 * ErreurMessage.
 */
#include "ui/widgets/logo_officine.h"

#include "core/journal.h"
#include "core/transport/corps_borne.h"
#include "core/transport/delais.h"
#include "core/transport/erreurs.h"
#include "core/travail.h"
#include "ui/widgets/chargeur_images.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <QCoroNetworkReply>

namespace cerulia {

QCoro::Task<QImage> lireLogoOfficine(QNetworkAccessManager &reseau, QString adresse)
{
    QNetworkRequest requete{QUrl(adresse)};
    requete.setTransferTimeout(delaiStandard);
    QPointer<QNetworkReply> reponse = reseau.get(requete);
    CorpsBorne corps(reponse, plafondLogoOfficine);
    co_await reponse.data();
    // Réseau détruit pendant l'attente : pas d'image.
    if (!reponse)
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    reponse->deleteLater();
    // Checked before the network error and status, so an oversized logo gets its own message even
    // when the reply also ended in error.
    if (corps.depasse()) {
        qCWarning(journalUi) << "logo de l'officine plus lourd que" << plafondLogoOfficine << "octets : ignoré";
        throw ErreurMessage(texteLogoTropLourd.toStdString());
    }
    // Without an HTTP response the attribute is empty and toInt() gives 0, which the range test
    // below rejects.
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reponse->error() != QNetworkReply::NoError || statut < 200 || statut > 299)
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    // En couleurs vraies : une image à palette (PNG d'une ou deux couleurs) serait sinon
    // réduite dans son propre format, tramée en noir et blanc.
    auto decodage = [octets = corps.lire()] {
        return decoderImage(octets, tailleLogoDecode).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QImage image = co_await auTravail(std::move(decodage));
    if (image.isNull())
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    co_return image;
}

QPixmap carreArrondi(const QImage &image, int cote, qreal rayon, const QColor &fond, qreal ratio)
{
    // Everything is painted in physical pixels: a side of 40 at ratio 1.5 gives a 60-pixel pixmap.
    const int c = qRound(cote * ratio);
    QPixmap carre(c, c);
    carre.fill(Qt::transparent);
    QPainter peintre(&carre);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath arrondi;
    arrondi.addRoundedRect(QRectF(0, 0, c, c), rayon * ratio, rayon * ratio);
    peintre.setClipPath(arrondi);
    peintre.fillRect(carre.rect(), fond);
    // The shorter side fills the square and the excess is cropped equally: with c = 60, a 200×100
    // image becomes 120×60 and is drawn at x = -30.
    const QImage remplie = image.scaled(c, c, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    peintre.drawImage(QPoint((c - remplie.width()) / 2, (c - remplie.height()) / 2), remplie);
    peintre.end();
    // Set after painting; set earlier, it would make the painter scale coordinates that are
    // already in physical pixels.
    carre.setDevicePixelRatio(ratio);
    return carre;
}

} // namespace cerulia
