#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit les pages des ventes sous leurs routes : le comptoir sur « /vente », la caisse
// sur « /caisse », le journal des ventes sur « /ventes ».
void enregistrerPagesVente(RegistreRoutes &registre);

} // namespace cerulia
