#pragma once

class QWidget;

namespace cerulia {

// Contrôle silencieux des mises à jour, lancé au début de chaque démarrage de
// l'interface sans être attendu : il ne parle que si une mise à jour est disponible.
// Le flux des mises à jour s'y branche ; en attendant il ne fait rien.
void lancerControleMiseAJourSilencieux(QWidget &fenetre);

} // namespace cerulia
