#pragma once

#include <QtGlobal>

namespace cerulia {

// Rend au système la mémoire libérée que l'allocateur garde (glibc seulement ; ailleurs
// rien) : après une grande page lue, le tas reste sinon gonflé de ses copies passagères.
void rendreMemoireLibre();

// Même chose au prochain tour de boucle, une fois les copies de la page relâchées par
// l'appelant ; plusieurs demandes dans le même tour n'en font qu'une.
void planifierRenduMemoire();

// Taille de corps au-delà de laquelle une réponse vaut un rendu de mémoire.
inline constexpr qsizetype seuilRenduMemoire = 256 * 1024;

} // namespace cerulia
