#pragma once

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace cerulia {

// Met en forme un panneau de la page d'une commande (une carte, teinte facultative) et
// rend sa pile, le titre déjà posé.
QVBoxLayout *preparerPanneau(QFrame *panneau, const QString &nom, const char *ton, const QString &titre,
                             const QString &nomTitre);
// La note grise d'un panneau, pliée à sa largeur.
QLabel *notePanneau(const QString &texte, const QString &nom, QWidget *parent);

} // namespace cerulia
