#pragma once

class QApplication;
class QImage;
class QString;

namespace cerulia {

// Charge la feuille de style de la marque et les polices qui affichent les emoji.
void appliquerTheme(QApplication &app);

// Un PNG des ressources lu par le seul lecteur PNG : laissé deviner, Qt chargerait chacun
// des modules d'image installés (et leurs bibliothèques) et les garderait en mémoire.
QImage lirePngEmbarque(const QString &chemin);

} // namespace cerulia
