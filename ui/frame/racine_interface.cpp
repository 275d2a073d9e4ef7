/*
 * Chooses between the sign-in page and the application frame. Session and path changes both lead
 * to aiguiller(), which resolves the route again, removes the screen that no longer applies and
 * creates the other if needed. m_enCours blocks nested passes, and at the end of a pass only one
 * of m_cadre and m_connexion is set.
 */
#include "ui/frame/racine_interface.h"

#include "core/session/auth_provider.h"
#include "ui/frame/cadre_application.h"
#include "ui/frame/page_connexion.h"
#include "ui/frame/routes.h"
#include "ui/frame/routeur.h"
#include "ui/frame/services_pages.h"

#include <QVBoxLayout>

namespace cerulia {

namespace {

// Retire l'écran tout de suite de la vue ; sa destruction attend la fin du signal en cours.
void retirer(QWidget *ecran, QLayout *disposition)
{
    disposition->removeWidget(ecran);
    ecran->hide();
    ecran->deleteLater();
}

} // namespace

RacineInterface::RacineInterface(ServicesPages &services, const RegistreRoutes &registre, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_registre(registre)
{
    setObjectName(QStringLiteral("racineInterface"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    connect(&m_services.session, &AuthProvider::sessionChangee, this, &RacineInterface::aiguiller);
    connect(&m_services.routeur, &Routeur::cheminChange, this, &RacineInterface::aiguiller);
    // The signals report changes only, so the first screen needs this direct call.
    aiguiller();
}

RacineInterface::~RacineInterface() = default;

void RacineInterface::aiguiller()
{
    // Le remplacement d'un chemin rappelle aiguiller : ce passage-ci s'en charge.
    if (m_enCours)
        return;
    m_enCours = true;
    const bool connecte = m_services.session.isAuthed();
    const RouteResolue route = resoudreRoute(m_services.routeur.chemin(), connecte);
    if (route.remplace)
        m_services.routeur.remplacer(route.chemin);

    if (connecte) {
        if (m_connexion) {
            retirer(m_connexion, layout());
            // The QPointer would stay set until the deferred deletion; a quick sign-out would then
            // find the old page and create none.
            m_connexion = nullptr;
        }
        if (!m_cadre) {
            m_cadre = new CadreApplication(m_services, m_registre, this);
            layout()->addWidget(m_cadre);
            m_cadre->show();
        }
        // The frame is kept from one path to the next and simply receives the new route.
        m_cadre->afficher(route);
    } else {
        if (m_cadre) {
            retirer(m_cadre, layout());
            m_cadre = nullptr;
        }
        // An existing page is kept when only the path changes, along with what was typed in it.
        if (!m_connexion) {
            m_connexion = new PageConnexion(m_services, this);
            layout()->addWidget(m_connexion);
            m_connexion->show();
        }
    }
    m_enCours = false;
}

} // namespace cerulia
