#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit les pages des ventes sous leurs routes : le comptoir sur « /vente ».
void enregistrerPagesVente(RegistreRoutes &registre);

} // namespace cerulia
