#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit la page des clients sous « /clients ».
void enregistrerPagesClients(RegistreRoutes &registre);

} // namespace cerulia
