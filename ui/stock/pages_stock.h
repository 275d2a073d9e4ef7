#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit les pages du stock : « /stock », « /fournisseurs » et « /catalogue ».
void enregistrerPagesStock(RegistreRoutes &registre);

} // namespace cerulia
