#include "ui/orders/pages_commandes.h"

#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"
#include "ui/orders/page_commande.h"
#include "ui/orders/page_commandes.h"

namespace cerulia {

void enregistrerPagesCommandes(RegistreRoutes &registre)
{
    registre.enregistrer(QString::fromLatin1(motifs::commandes), [](ServicesPages &services, const RouteResolue &) -> QWidget * {
        return new PageCommandes(services.api, services.routeur);
    });
    registre.enregistrer(QString::fromLatin1(motifs::commande), [](ServicesPages &services, const RouteResolue &route) -> QWidget * {
        return new PageCommande(DependancesCommande{.api = services.api,
                                                    .routeur = services.routeur,
                                                    .synchro = services.synchro,
                                                    .reseau = services.reseau,
                                                    .jetonAcces = services.jetonAcces,
                                                    .temps = services.temps},
                                route.parametre);
    });
}

} // namespace cerulia
