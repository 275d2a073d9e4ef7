#include "ui/admin/logo_ticket.h"

#include "core/api/api.h"
#include "core/transport/corps_borne.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/choix_fichier_image.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroNetworkReply>

#include <stdexcept>

namespace cerulia {

QString dataUrlLogoTicket(const QByteArray &image)
{
    QImage logo;
    if (image.isEmpty() || !logo.loadFromData(image))
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    // Réduit et réencodé en PNG : le fichier des réglages ne garde jamais des mégaoctets.
    if (logo.width() > coteMaxLogoTicket || logo.height() > coteMaxLogoTicket)
        logo = logo.scaled(coteMaxLogoTicket, coteMaxLogoTicket, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    if (!logo.save(&tampon, "PNG"))
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QCoro::Task<QString> recupererLogoTicket(Api &api, QNetworkAccessManager &reseau)
{
    const Pharmacie pharmacie = co_await api.maPharmacie();
    QNetworkRequest requete{QUrl(api.logoUrl(pharmacie.id))};
    requete.setTransferTimeout(15000);
    QPointer<QNetworkReply> reponse = reseau.get(requete);
    CorpsBorne corps(reponse, tailleMaxImage); // jamais plus qu'un envoi accepté
    co_await reponse.data();
    if (!reponse)
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    reponse->deleteLater();
    if (corps.depasse())
        throw ErreurMessage(texteLogoTropLourd.toStdString());
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reponse->error() != QNetworkReply::NoError || statut < 200 || statut > 299)
        throw ErreurMessage(texteLogoIntrouvable.toStdString());
    co_return dataUrlLogoTicket(corps.lire());
}

} // namespace cerulia
