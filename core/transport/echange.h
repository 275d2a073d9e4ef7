#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>

#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace cerulia {

// Un échange HTTP brut. repondu est faux quand aucune réponse complète n'a été obtenue
// (connexion, canal sécurisé, délai dépassé, corps interrompu).
struct ResultatEchange
{
    bool repondu = false;
    int status = 0;
    QByteArray raison;
    QByteArray corps;
    QByteArray reessayerApres; // en-tête « Retry-After », tel quel
    bool tropGros = false; // corps au-delà du plafond demandé : interrompu, repondu reste faux
};

// delai > 0 : borne tout l'échange, lecture du corps comprise. multipart, s'il est
// donné, devient l'enfant de la réponse. plafond > 0 : taille maximale du corps reçu.
QCoro::Task<ResultatEchange> echangerHttp(QNetworkAccessManager &reseau, QNetworkRequest requete,
                                          QByteArray methode, std::optional<QByteArray> corps,
                                          int delai, QHttpMultiPart *multipart = nullptr, qint64 plafond = 0);

} // namespace cerulia
