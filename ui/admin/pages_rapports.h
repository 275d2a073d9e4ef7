#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit la page des rapports sous « /rapports ».
void enregistrerPagesRapports(RegistreRoutes &registre);

} // namespace cerulia
