/*
 * Turns a picture into the text of a barcode: the image becomes 8-bit grey, ZXing searches it for
 * four formats, and the first valid result is returned.
 */
#include "ui/sales/decodage_code_barre.h"

#include <QImage>

#include <ZXing/ReadBarcode.h>

namespace cerulia {

std::optional<QString> decoderCodeBarre(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // Niveaux de gris : un seul format d'entrée, quelle que soit la source de l'image.
    const QImage gris = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels of gris, which must therefore outlive the reading. The
    // stride is passed because QImage pads rows to four bytes: 101 pixels occupy 104 bytes.
    const ZXing::ImageView vue(gris.constBits(), gris.width(), gris.height(), ZXing::ImageFormat::Lum,
                               static_cast<int>(gris.bytesPerLine()));
    const auto indices = ZXing::DecodeHints()
                             .setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8
                                         | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::QRCode)
                             .setTryHarder(true)
                             .setTryRotate(true);
    for (const ZXing::Result &r : ZXing::ReadBarcodes(vue, indices)) {
        if (r.isValid())
            return QString::fromStdString(r.text());
    }
    return std::nullopt;
}

bool decodageCodeBarreDisponible()
{
    return true;
}

} // namespace cerulia
