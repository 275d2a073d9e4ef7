/*
 * Registers the factories that build the three stock pages. Each factory runs when its route is
 * opened, takes what its page needs from the shared services and gives the page the parent it
 * receives. None of the three reads the resolved route.
 */
#include "ui/stock/pages_stock.h"

#include "core/outbox/outbox.h"
#include "ui/widgets/chargeur_images.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"
#include "ui/stock/page_catalogue.h"
#include "ui/stock/page_fournisseurs.h"
#include "ui/stock/page_stock.h"

namespace cerulia {

void enregistrerPagesStock(RegistreRoutes &registre)
{
    registre.enregistrer(QString::fromLatin1(motifs::stock), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageStock(services.api, parent, services.temps);
    });
    registre.enregistrer(QString::fromLatin1(motifs::fournisseurs), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageFournisseurs(services.api, parent);
    });
    registre.enregistrer(QString::fromLatin1(motifs::catalogue), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        DependancesCatalogue d{.api = services.api, .reseau = services.reseau,
                               .dossierImages = ChargeurImages::dossierParDefaut()};
        // Un produit créé hors ligne reçoit sa photo sous son id serveur, une fois la file rejouée.
        Outbox *outbox = &services.outbox;
        // The remap is read at each call, not copied when the page opens, so an id replayed later
        // is still found. An id with no entry comes back unchanged. Only a pointer is kept, so the
        // outbox must outlive the page.
        d.resoudreId = [outbox](const QString &id) { return outbox->lireRemap().value(id, id); };
        return new PageCatalogue(std::move(d), parent);
    });
}

} // namespace cerulia
