#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit les pages des commandes en ligne : la liste « /commandes » et une commande
// « /commandes/:id ».
void enregistrerPagesCommandes(RegistreRoutes &registre);

} // namespace cerulia
