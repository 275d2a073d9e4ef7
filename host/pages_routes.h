#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit les pages de chaque dossier de fonctionnalités sous leurs routes. C'est le seul
// endroit qui les connaît toutes : entre elles, les pages passent par le routeur du cadre.
void monterPages(RegistreRoutes &registre);

} // namespace cerulia
