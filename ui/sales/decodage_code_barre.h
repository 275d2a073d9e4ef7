#pragma once

#include <QString>

#include <optional>

class QImage;

namespace cerulia {

// Lit le premier code (EAN-13, EAN-8, Code 128 ou QR) d'une image ; rien quand il n'y en a pas.
std::optional<QString> decoderCodeBarre(const QImage &image);

// Le décodage est compilé dans l'application : toujours disponible ici.
bool decodageCodeBarreDisponible();

} // namespace cerulia
