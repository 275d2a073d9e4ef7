#include "core/transport/echange.h"

#include "core/transport/corps_borne.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace cerulia {

namespace {

// Erreurs du réseau, du mandataire ou du protocole : pas de réponse exploitable, même
// si un statut est déjà arrivé (corps coupé, par exemple). Qt range aussi le statut 400
// parmi les erreurs de protocole (ProtocolInvalidOperationError) : c'est une réponse.
bool sansReponse(QNetworkReply::NetworkError erreur)
{
    const int code = static_cast<int>(erreur);
    return (code >= 1 && code < 200) || erreur == QNetworkReply::ProtocolUnknownError
           || erreur == QNetworkReply::ProtocolFailure;
}

} // namespace

QCoro::Task<ResultatEchange> echangerHttp(QNetworkAccessManager &reseau, QNetworkRequest requete,
                                          QByteArray methode, std::optional<QByteArray> corps,
                                          int delai, QHttpMultiPart *multipart, qint64 plafond)
{
    // Les 3xx reviennent à l'appelant comme statuts ; les erreurs TLS ne sont jamais ignorées.
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (delai > 0)
        requete.setTransferTimeout(delai);

    QNetworkReply *reponse = nullptr;
    if (multipart)
        reponse = reseau.sendCustomRequest(requete, methode, multipart);
    else if (corps)
        reponse = reseau.sendCustomRequest(requete, methode, *corps);
    else
        reponse = reseau.sendCustomRequest(requete, methode);
    if (multipart)
        multipart->setParent(reponse);
    CorpsBorne corpsLu(reponse, plafond);

    // setTransferTimeout ne borne que l'inactivité : ce minuteur borne tout l'échange.
    bool delaiDepasse = false;
    QTimer minuteur;
    if (delai > 0) {
        minuteur.setSingleShot(true);
        QObject::connect(&minuteur, &QTimer::timeout, reponse,
                         [&delaiDepasse, garde = QPointer<QNetworkReply>(reponse)] {
                             delaiDepasse = true;
                             if (garde)
                                 garde->abort();
                         });
        minuteur.start(delai);
    }

    co_await reponse;
    minuteur.stop();

    ResultatEchange resultat;
    resultat.tropGros = corpsLu.depasse();
    const QVariant status = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!delaiDepasse && !resultat.tropGros && status.isValid() && !sansReponse(reponse->error())) {
        resultat.corps = corpsLu.lire();
        resultat.tropGros = corpsLu.depasse();
    }
    if (!delaiDepasse && !resultat.tropGros && status.isValid() && !sansReponse(reponse->error())) {
        resultat.repondu = true;
        resultat.status = status.toInt();
        resultat.raison = reponse->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        resultat.reessayerApres = reponse->rawHeader("Retry-After");
    }
    // La coroutine reprend dans le signal finished : jamais de delete direct.
    reponse->deleteLater();
    co_return resultat;
}

} // namespace cerulia
