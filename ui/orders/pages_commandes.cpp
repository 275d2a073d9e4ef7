#include "ui/orders/pages_commandes.h"

#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"
#include "ui/orders/page_commande.h"
#include "ui/orders/page_commandes.h"
#include "ui/orders/page_tableau_de_bord.h"
#include "ui/orders/notification_bureau.h"

#include <memory>

namespace cerulia {

void enregistrerPagesCommandes(RegistreRoutes &registre)
{
    // L'avis du bureau survit aux passages sur le tableau de bord.
    auto bureau = std::make_shared<NotificationBureau>();
    registre.enregistrer(QString::fromLatin1(motifs::tableauDeBord), [bureau](ServicesPages &services, const RouteResolue &) -> QWidget * {
        return new PageTableauDeBord(DependancesTableauDeBord{
            .api = services.api,
            .routeur = services.routeur,
            .temps = services.temps,
            .notifier = [bureau](const QString &texte) { bureau->notifier(texte); }});
    });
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
