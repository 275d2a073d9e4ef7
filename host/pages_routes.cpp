#include "host/pages_routes.h"

#include "ui/admin/pages_administration.h"
#include "ui/admin/pages_rapports.h"
#include "ui/customers/pages_clients.h"
#include "ui/frame/registre_routes.h"
#include "ui/orders/pages_commandes.h"
#include "ui/sales/pages_vente.h"
#include "ui/stock/pages_stock.h"

namespace cerulia {

void monterPages(RegistreRoutes &registre, ControleMisesAJour *misesAJour)
{
    // Chaque dossier (ventes, stock, commandes, administration) ajoute ici l'appel qui
    // inscrit ses pages. Une route encore sans page montre la zone de page vide.
    enregistrerPagesVente(registre);
    enregistrerPagesStock(registre);
    enregistrerPagesClients(registre);
    enregistrerPagesAdministration(registre, misesAJour);
    enregistrerPagesCommandes(registre);
    enregistrerPagesRapports(registre);
}

} // namespace cerulia
