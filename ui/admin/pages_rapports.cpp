/*
 * Registers the factory that builds the reports page for its route, handing it the API and time
 * services from ServicesPages and a null file chooser.
 */
#include "ui/admin/pages_rapports.h"

#include "ui/admin/page_rapports.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"

namespace cerulia {

void enregistrerPagesRapports(RegistreRoutes &registre)
{
    registre.enregistrer(QString::fromLatin1(motifs::rapports), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageRapports(DependancesRapports{.api = services.api, .temps = services.temps, .choisirFichier = nullptr}, parent);
    });
}

} // namespace cerulia
