/*
 * Tells the route registry how to build the order pages and what must accompany the main frame.
 * Apart from the shared desktop notifier nothing is built here: the lambdas run when the registry
 * calls them, take their dependencies from the ServicesPages they receive and return a new object
 * parented to the widget they are given.
 */
#include "ui/orders/pages_commandes.h"

#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"
#include "ui/orders/page_commande.h"
#include "ui/orders/page_commandes.h"
#include "ui/orders/page_tableau_de_bord.h"
#include "ui/orders/notification_bureau.h"
#include "ui/orders/veille_commandes.h"

#include <memory>

namespace cerulia {

void enregistrerPagesCommandes(RegistreRoutes &registre)
{
    // Les nouvelles commandes sont signalées où que soit l'utilisateur : la veille vit avec
    // le cadre (toute la session), et non plus avec le seul tableau de bord.
    auto bureau = std::make_shared<NotificationBureau>();
    // The notifier is captured by value in the factory and again in the callback handed to the
    // watcher, so it lives until the last of them is destroyed. A reference would dangle as soon
    // as this function returns.
    registre.accompagner([bureau](ServicesPages &services, QWidget *cadre) -> QObject * {
        return new VeilleCommandes(
            services.api, services.routeur, services.temps,
            [bureau](const QString &texte, std::function<void()> clic) { bureau->notifier(texte, std::move(clic)); }, cadre);
    });
    registre.enregistrer(QString::fromLatin1(motifs::tableauDeBord), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        // The notifier is left null because the watcher registered above already announces new
        // orders; a second source would announce the same rise twice.
        return new PageTableauDeBord(
            DependancesTableauDeBord{.api = services.api, .routeur = services.routeur, .temps = services.temps, .notifier = nullptr}, parent);
    });
    registre.enregistrer(QString::fromLatin1(motifs::commandes), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageCommandes(services.api, services.routeur, services.temps, parent);
    });
    // Of the three page factories, this one alone reads the resolved route: its parameter is the
    // order id.
    registre.enregistrer(QString::fromLatin1(motifs::commande), [](ServicesPages &services, const RouteResolue &route, QWidget *parent) -> QWidget * {
        return new PageCommande(DependancesCommande{.api = services.api,
                                                    .routeur = services.routeur,
                                                    .synchro = services.synchro,
                                                    .reseau = services.reseau,
                                                    .jetonAcces = services.jetonAcces,
                                                    .temps = services.temps},
                                route.parametre, parent);
    });
}

} // namespace cerulia
