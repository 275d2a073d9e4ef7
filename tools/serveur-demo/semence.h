#pragma once

#include "base.h"
#include "options.h"

namespace cerulia::demo {

// Crée la pharmacie de démonstration de Conakry quand la base n'a encore aucune pharmacie.
// Tirage au sort à graine fixe : mêmes données à chaque création (dates relatives à aujourd'hui).
void semerDemo(Base &base, const Options &options);

} // namespace cerulia::demo
