#include "ui/sales/pages_vente.h"

#include "core/session/auth_provider.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/services_pages.h"
#include "ui/sales/page_caisse.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/sales/page_ventes.h"

#include <memory>

namespace cerulia {

namespace {

// Le comptoir de la session : un panier laissé en quittant la page s'y retrouve au retour,
// et disparaît à la déconnexion.
struct ComptoirDeSession
{
    std::shared_ptr<LogiquePointDeVente> logique = std::make_shared<LogiquePointDeVente>();
    bool suivi = false;
};

} // namespace

void enregistrerPagesVente(RegistreRoutes &registre)
{
    auto comptoir = std::make_shared<ComptoirDeSession>();
    registre.enregistrer(QString::fromLatin1(motifs::vente), [comptoir](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        if (!comptoir->suivi) {
            comptoir->suivi = true;
            AuthProvider &session = services.session;
            QObject::connect(&session, &AuthProvider::sessionChangee, &session, [comptoir, &session] {
                if (!session.isAuthed())
                    *comptoir->logique = LogiquePointDeVente{};
            });
        }
        // Impression par le dialogue du système, caméra du poste.
        return new PagePointDeVente(DependancesPointDeVente{.api = services.api,
                                                            .synchro = services.synchro,
                                                            .parametres = services.parametres,
                                                            .logique = comptoir->logique,
                                                            .temps = services.temps},
                                    parent);
    });
    // Le résumé de la dernière clôture reste d'une visite à l'autre, jusqu'à l'ouverture
    // suivante ou la déconnexion.
    auto resume = std::make_shared<std::optional<ResumeCloture>>();
    registre.enregistrer(QString::fromLatin1(motifs::caisse), [resume](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        AuthProvider &session = services.session;
        if (!session.isAuthed())
            resume->reset();
        // Le résumé s'imprime au format de ticket du poste, par le dialogue du système.
        return new PageCaisse(DependancesCaisse{.api = services.api, .parametres = &services.parametres, .resume = resume}, parent);
    });
    registre.enregistrer(QString::fromLatin1(motifs::ventes), [](ServicesPages &services, const RouteResolue &, QWidget *parent) -> QWidget * {
        return new PageVentes(DependancesVentes{.api = services.api, .parametres = services.parametres}, parent);
    });
}

} // namespace cerulia
