/*
 * Registers the settings and profile pages as factories keyed by route pattern. No page is built
 * here: each factory makes a new one from the services and parent it is handed when called, and
 * neither reads the resolved route.
 */
#include "ui/admin/pages_administration.h"

#include "ui/admin/controle_mises_a_jour.h"
#include "ui/admin/page_parametres.h"
#include "ui/admin/page_profil.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/routes.h"
#include "ui/frame/services_pages.h"

#include <QPointer>

namespace cerulia {

void enregistrerPagesAdministration(RegistreRoutes &registre, ControleMisesAJour *misesAJour)
{
    // The factory may run long after registration, so it holds the update controller through a
    // QPointer. If that object has been destroyed by then, data() yields null instead of a
    // dangling address.
    registre.enregistrer(QString::fromLatin1(motifs::parametres),
                         [controle = QPointer<ControleMisesAJour>(misesAJour)](ServicesPages &services,
                                                                               const RouteResolue &,
                                                                               QWidget *parent) -> QWidget * {
                             return new PageParametres(DependancesParametres{
                                 .api = services.api,
                                 .parametres = services.parametres,
                                 .adresse = services.adresse,
                                 .reseau = services.reseau,
                                 .redemarrerInterface = services.redemarrerInterface,
                                 .misesAJour = controle.data()},
                                                       parent);
                         });
    // The empty choisirFichier selects the system file picker.
    registre.enregistrer(QString::fromLatin1(motifs::profil), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageProfil(DependancesProfil{.api = services.api, .reseau = services.reseau, .carte = services.carte, .choisirFichier = {}}, parent);
    });
}

} // namespace cerulia
