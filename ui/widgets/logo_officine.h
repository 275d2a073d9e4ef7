#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <QCoroTask>

class QNetworkAccessManager;

namespace cerulia {

inline const QString texteLogoIntrouvable =
    QStringLiteral("Impossible de récupérer le logo. Ajoutez-en un dans l'onglet Profil.");
inline const QString texteLogoTropLourd =
    QStringLiteral("Logo trop lourd (plus de 10 Mio). Ajoutez-en un plus léger dans l'onglet Profil.");

// Un logo lu ne pèse jamais plus qu'un envoi accepté par le serveur (10 Mio).
inline constexpr qint64 plafondLogoOfficine = 10LL * 1024 * 1024;
// Décodé au plus à cette taille : assez pour le carré du profil sur un écran dense et pour
// le ticket, sans jamais tenir une photo de 6000 px en mémoire.
inline const QSize tailleLogoDecode(512, 512);

// Le logo de l'officine, seule façon de le lire (bandeau, profil, ticket) : une simple image,
// sans jeton ni politique de requêtes, bornée à plafondLogoOfficine, décodée hors du fil de
// l'interface. Rien n'est gardé d'une lecture à l'autre : après un envoi, la lecture
// suivante (le profil ajoute « ?v= » et sa version à l'adresse) montre le nouveau logo.
// Lève ErreurMessage(texteLogoTropLourd) au-delà du plafond, ErreurMessage(texteLogoIntrouvable)
// sans image (404, serveur injoignable, contenu illisible).
QCoro::Task<QImage> lireLogoOfficine(QNetworkAccessManager &reseau, QString adresse);

// Carré de côté cote aux coins arrondis, l'image recadrée pour le remplir, sur un fond uni
// (visible sous une image transparente). ratio : pixels de l'écran par pixel logique.
QPixmap carreArrondi(const QImage &image, int cote, qreal rayon, const QColor &fond, qreal ratio);

} // namespace cerulia
