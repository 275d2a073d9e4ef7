#pragma once

namespace cerulia {

class ControleMisesAJour;
class RegistreRoutes;

// Inscrit les pages de chaque dossier de fonctionnalités sous leurs routes. C'est le seul
// endroit qui les connaît toutes : entre elles, les pages passent par le routeur du cadre.
// misesAJour : le flux que lance « Vérifier » sur la page des paramètres.
void monterPages(RegistreRoutes &registre, ControleMisesAJour *misesAJour = nullptr);

} // namespace cerulia
