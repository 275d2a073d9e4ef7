/*
 * Turns the pharmacy's logo into a small PNG data URL that can be kept as text: the coroutine
 * reads the pharmacy, then its logo, and passes the image to the synchronous encoder, whose
 * exception reaches whoever awaits the task.
 */
#include "ui/admin/logo_ticket.h"

#include "core/api/api.h"
#include "core/transport/erreurs.h"

#include <QBuffer>

namespace cerulia {

QString dataUrlLogoTicket(const QImage &image)
{
    // An image of 1024 × 512 leaves as 256 × 128; one of 200 × 100 keeps its size.
    QImage logo = image;
    // Réduit et réencodé en PNG : le fichier des réglages ne garde jamais des mégaoctets.
    if (logo.width() > coteMaxLogoTicket || logo.height() > coteMaxLogoTicket)
        logo = logo.scaled(coteMaxLogoTicket, coteMaxLogoTicket, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    // A null image has width and height 0, so it skips the scaling and is refused here.
    if (logo.isNull() || !logo.save(&tampon, "PNG"))
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QCoro::Task<QString> recupererLogoTicket(Api &api, QNetworkAccessManager &reseau)
{
    const Pharmacie pharmacie = co_await api.maPharmacie();
    const QImage logo = co_await lireLogoOfficine(reseau, api.logoUrl(pharmacie.id));
    co_return dataUrlLogoTicket(logo);
}

} // namespace cerulia
