#pragma once

namespace cerulia {

class ControleMisesAJour;
class RegistreRoutes;

// Inscrit les pages d'administration : le profil sur « /profil », les paramètres sur « /parametres ».
// misesAJour : le flux de l'hôte que lance « Vérifier » (absent : bouton inactif).
void enregistrerPagesAdministration(RegistreRoutes &registre, ControleMisesAJour *misesAJour);

} // namespace cerulia
