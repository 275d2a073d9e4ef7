#pragma once

#include "support/faux_serveur.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace cerulia::tests {

// Une tuile PNG de 256 px, en damier, marquée de son zoom, de sa colonne et de sa rangée.
inline QByteArray tuilePng(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill((x + y) % 2 ? QColor(214, 232, 208) : QColor(236, 230, 214));
    {
        QPainter p(&image);
        p.setPen(QColor(148, 163, 184));
        p.drawRect(0, 0, 255, 255);
        p.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    }
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Le faux serveur répond à toute « /z/x/y.png » par une tuile, avec l'en-tête de cache donné.
inline void servirTuiles(FauxServeur &serveur, const QByteArray &cacheControl = "max-age=604800",
                         int *servies = nullptr)
{
    serveur.definirGestionnaire([cacheControl, servies](const RequeteRecue &r) {
        static const QRegularExpression forme(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const auto m = forme.match(r.chemin);
        if (r.methode != "GET" || !m.hasMatch())
            return ReponseScriptee::texte(404, "absent");
        ReponseScriptee rep;
        rep.entetes = {{"Content-Type", "image/png"},
                       {"Cache-Control", cacheControl},
                       {"Last-Modified", "Mon, 01 Dec 2025 10:00:00 GMT"}};
        if (servies)
            ++*servies;
        rep.corps = tuilePng(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return rep;
    });
}

} // namespace cerulia::tests
