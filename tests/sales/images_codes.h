/*
 * Makes barcode pictures for tests: a sharp one straight from the zxing-cpp writer, and a degraded
 * one derived from it. The degraded picture is turned, shrunk and then given noise, in that order,
 * so the scaling does not smooth the noise away. The same seed gives the same noise.
 */
#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <ZXing/CharacterSet.h>

#include <QString>

namespace cerulia::tests {

// Image d'un code généré par zxing-cpp, noir sur blanc.
inline QImage imageCode(ZXing::BarcodeFormat format, const QString &texte, int largeur, int hauteur)
{
    const ZXing::BitMatrix m = ZXing::MultiFormatWriter(format)
                                   .setMargin(10)
                                   .setEncoding(ZXing::CharacterSet::UTF8)
                                   .encode(texte.toStdWString(), largeur, hauteur);
    QImage image(m.width(), m.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < m.height(); ++y) {
        // Rows are reached through scanLine because QImage pads them to 4 bytes.
        uchar *ligne = image.scanLine(y);
        for (int x = 0; x < m.width(); ++x)
            ligne[x] = m.get(x, y) ? 0 : 255;
    }
    return image;
}

// Le même code comme vu par une caméra : posé sur un fond gris, légèrement tourné,
// réduit avec lissage, puis bruité.
inline QImage imageCodeAbimee(const QImage &net, quint32 graine = 7)
{
    QImage scene(net.width() + 120, net.height() + 120, QImage::Format_RGB32);
    scene.fill(QColor(180, 180, 175));
    {
        // The block ends the painter before the scene is read.
        QPainter p(&scene);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(scene.width() / 2.0, scene.height() / 2.0);
        p.rotate(4);
        p.drawImage(QPointF(-net.width() / 2.0, -net.height() / 2.0), net);
    }
    // Multiplying first keeps the integer division useful: 420 gives 336, whereas 8 / 10 alone is
    // 0.
    QImage reduite = scene.scaled(scene.width() * 8 / 10, scene.height() * 8 / 10, Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
    QRandomGenerator alea(graine);
    for (int y = 0; y < reduite.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(reduite.scanLine(y));
        for (int x = 0; x < reduite.width(); ++x) {
            // The upper bound is exclusive, so b runs from -28 to 28.
            const int b = alea.bounded(-28, 29);
            // Without the clamp, 255 + 10 would wrap to 9 and turn white almost black.
            const int v = qBound(0, qGray(ligne[x]) + b, 255);
            ligne[x] = qRgb(v, v, v);
        }
    }
    return reduite;
}

} // namespace cerulia::tests
