#pragma once

class QApplication;

namespace cerulia {

// Charge la feuille de style de la marque et les polices qui affichent les emoji.
void appliquerTheme(QApplication &app);

} // namespace cerulia
