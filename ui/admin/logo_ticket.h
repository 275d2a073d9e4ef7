#pragma once

#include "ui/widgets/logo_officine.h"

#include <QImage>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

namespace cerulia {

class Api;

// Le logo imprimé reste petit : au plus ce côté en pixels (il s'imprime à 64 px de haut).
inline constexpr int coteMaxLogoTicket = 256;

// Image lue → adresse « data: » PNG, réduite à coteMaxLogoTicket ; lève
// ErreurMessage(texteLogoIntrouvable) quand elle ne s'encode pas.
QString dataUrlLogoTicket(const QImage &logo);

// Lit la pharmacie (depuis le cache hors ligne), puis son logo par la source commune
// (lireLogoOfficine). ErreurApi quand la pharmacie ne se lit pas ; sinon les erreurs de la
// source (logo introuvable ou trop lourd).
QCoro::Task<QString> recupererLogoTicket(Api &api, QNetworkAccessManager &reseau);

} // namespace cerulia
