/*
 * Registers, under the clients route pattern, a factory that builds a new PageClients on the API
 * service with the given parent.
 */
#include "ui/customers/pages_clients.h"

#include "ui/customers/page_clients.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"

namespace cerulia {

void enregistrerPagesClients(RegistreRoutes &registre)
{
    registre.enregistrer(QString::fromLatin1(motifs::clients), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageClients(services.api, parent);
    });
}

} // namespace cerulia
