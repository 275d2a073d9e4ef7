#pragma once

#include <QtGlobal>

namespace cerulia {

// Au démarrage, avant les fils de travail : un nombre borné de tas (glibc), ni un par fil
// (chacun garde son sommet, jamais rendu en entier) ni deux, où le fil de l'interface
// partage le sien avec les analyses : leurs restes se sèment alors entre ses blocs qui
// durent, et le tas reste plein de pages presque vides que le système ne reprend pas.
void reglerAllocateur();

// Rend au système la mémoire libérée que l'allocateur garde (glibc seulement ; ailleurs
// rien) : après une grande page lue, le tas reste sinon gonflé de ses copies passagères.
void rendreMemoireLibre();

// Même chose un peu plus tard (300 ms après la dernière demande, une fois la page posée et
// ses copies passagères relâchées), sur un fil à part : le fil de l'interface ne l'attend
// pas. Des demandes rapprochées n'en font qu'une. Appelable de tout fil.
void planifierRenduMemoire();

// Taille de corps au-delà de laquelle une réponse vaut un rendu de mémoire.
inline constexpr qsizetype seuilRenduMemoire = 256 * 1024;

} // namespace cerulia
