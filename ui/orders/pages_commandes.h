#pragma once

namespace cerulia {

class RegistreRoutes;

// Inscrit les pages des commandes en ligne : le tableau de bord « / », la liste
// « /commandes » et une commande « /commandes/:id ».
void enregistrerPagesCommandes(RegistreRoutes &registre);

} // namespace cerulia
