#pragma once

class QApplication;

namespace cerulia {

// Identité de l'application (nom, version, organisation, identifiant) et traductions de Qt.
void configurerApplication(QApplication &app);

// Point d'entrée : construit tout, ouvre la fenêtre et tourne jusqu'à sa fermeture.
// 0 à la fermeture ; 101 quand la mise en place ou la boucle d'événements échoue.
int executerHote(int argc, char **argv);

} // namespace cerulia
