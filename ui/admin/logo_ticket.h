#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

namespace cerulia {

class Api;

inline const QString texteLogoIntrouvable =
    QStringLiteral("Impossible de récupérer le logo. Ajoutez-en un dans l'onglet Profil.");
inline const QString texteLogoTropLourd =
    QStringLiteral("Logo trop lourd (plus de 10 Mio). Ajoutez-en un plus léger dans l'onglet Profil.");

// Le logo imprimé reste petit : au plus ce côté en pixels (il s'imprime à 64 px de haut).
inline constexpr int coteMaxLogoTicket = 256;

// Image reçue → adresse « data: » PNG, réduite à coteMaxLogoTicket ; lève
// ErreurMessage(texteLogoIntrouvable) quand ce n'est pas une image.
QString dataUrlLogoTicket(const QByteArray &image);

// Lit la pharmacie (depuis le cache hors ligne), puis son logo par un GET simple sans
// jeton. ErreurApi quand la pharmacie ne se lit pas ; ErreurMessage avec
// texteLogoIntrouvable quand l'image manque, répond hors 2xx ou n'est pas une image.
QCoro::Task<QString> recupererLogoTicket(Api &api, QNetworkAccessManager &reseau);

} // namespace cerulia
