#include "ui/sales/pages_vente.h"

#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"
#include "ui/sales/page_caisse.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/sales/page_ventes.h"

namespace cerulia {

void enregistrerPagesVente(RegistreRoutes &registre)
{
    registre.enregistrer(QString::fromLatin1(motifs::vente), [](ServicesPages &services, const RouteResolue &) -> QWidget * {
        // Impression par le dialogue du système, caméra du poste.
        return new PagePointDeVente(DependancesPointDeVente{
            .api = services.api, .synchro = services.synchro, .parametres = services.parametres});
    });
    registre.enregistrer(QString::fromLatin1(motifs::caisse), [](ServicesPages &services, const RouteResolue &) -> QWidget * {
        return new PageCaisse(services.api);
    });
    registre.enregistrer(QString::fromLatin1(motifs::ventes), [](ServicesPages &services, const RouteResolue &) -> QWidget * {
        return new PageVentes(DependancesVentes{.api = services.api, .parametres = services.parametres});
    });
}

} // namespace cerulia
