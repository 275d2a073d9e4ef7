/*
 * Builds the whole interface around a core and takes it down again. demarrer() creates the router,
 * awaits the core, bundles both into the services given to the pages, then puts the root widget in
 * the container. arreter() goes the other way, since the screens use the services and the services
 * point into the core; redemarrer() chains the two. m_enDemarrage and m_coeur tell whether a start
 * is running or done, which keeps starts from overlapping.
 */
#include "ui/frame/interface_application.h"

#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/storage/cache_lecture.h"
#include "core/session/offline_provider.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "ui/widgets/modale.h"
#include "ui/frame/racine_interface.h"
#include "ui/frame/routeur.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace cerulia {

InterfaceApplication::InterfaceApplication(ConfigurationCoeur configuration, const RegistreRoutes &registre,
                                           QWidget *conteneur, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_registre(registre)
    , m_conteneur(conteneur)
{
    // demarrer() and arreter() use the container's layout without testing it, so one must exist
    // from here on.
    if (!conteneur->layout()) {
        auto *disposition = new QVBoxLayout(conteneur);
        disposition->setContentsMargins(0, 0, 0, 0);
    }
}

// m_racine is a QPointer and owns nothing, so arreter() has to delete the screens before the
// members go.
InterfaceApplication::~InterfaceApplication() { arreter(); }

QCoro::Task<void> InterfaceApplication::demarrer()
{
    if (m_enDemarrage || m_coeur)
        co_return;
    m_enDemarrage = true;
    // The object can be destroyed while the core is being created; after the wait, members are
    // touched only if this pointer still holds.
    QPointer<InterfaceApplication> vivant(this);
    ++m_demarrages;
    // 1. Le contrôle des mises à jour part ; personne ne l'attend.
    if (controleMiseAJourSilencieux)
        controleMiseAJourSilencieux();

    // 2. De l'extérieur vers l'intérieur : navigation, session et synchronisation (le
    // cœur, une fois les jetons chargés), puis l'aiguillage.
    m_routeur = std::make_unique<Routeur>(QStringLiteral("/"));
    std::unique_ptr<Coeur> coeur;
    try {
        coeur = co_await Coeur::creer(m_configuration);
    } catch (...) {
        // Clearing the flag lets a later call try again; m_demarrages still counts the failed
        // attempt.
        if (vivant)
            m_enDemarrage = false;
        throw;
    }
    if (!vivant)
        co_return;
    m_coeur = std::move(coeur);
    // Filled only once the core and the router exist: the lambdas below keep raw pointers to the
    // core's tokens and cache.
    m_services.emplace(ServicesPages{m_coeur->api(), m_coeur->session(), m_coeur->synchro(), m_coeur->outbox(),
                                     *m_routeur, m_coeur->parametres(), m_coeur->adresse(),
                                     m_coeur->transport().reseau(), servicesCarte,
                                     [garde = QPointer<InterfaceApplication>(this)] {
                                         if (garde)
                                             garde->redemarrer();
                                     },
                                     &m_brouillonConnexion,
                                     [jetons = &m_coeur->jetons()] { return jetons->access(); },
                                     &m_coeur->temps(),
                                     [cache = &m_coeur->cache()](const QString &chemin, const QString &id)
                                         -> std::optional<QJsonObject> {
                                         try {
                                             return cache->lireElement(chemin, QJsonValue(id));
                                         } catch (const std::exception &) {
                                             return std::nullopt; // sans cache lisible, les mots seuls
                                         }
                                     }});
    suivreCoffre();
    if (m_conteneur) {
        m_racine = new RacineInterface(*m_services, m_registre, m_conteneur);
        m_conteneur->layout()->addWidget(m_racine);
        m_racine->show(); // sans attendre l'affichage différé de la disposition
    }
    // Cleared before the signal, or a slot calling redemarrer() at once would be ignored.
    m_enDemarrage = false;
    Q_EMIT interfaceDemarree();
}

int InterfaceApplication::operationsBloqueesALaFermeture() const
{
    // With 3 operations pending, a signed-in session that is not remembered gives 3; a remembered
    // one gives 0.
    if (!m_coeur || !m_coeur->session().isAuthed() || m_coeur->jetons().sessionMemorisee())
        return 0;
    return m_coeur->synchro().pending();
}

void InterfaceApplication::suivreCoffre()
{
    Jetons &jetons = m_coeur->jetons();
    auto avertir = [this] {
        if (m_avisCoffreDonne)
            return;
        m_avisCoffreDonne = true;
        Q_EMIT sessionNonMemorisee();
    };
    // The state is read as well as the signal, which reports only what happens after the
    // connection.
    if (!jetons.sessionMemorisee())
        avertir();
    connect(&jetons, &Jetons::coffreIndisponible, this, avertir);
}

void InterfaceApplication::arreter()
{
    // Les écrans d'abord (ils écoutent la session et la synchronisation), avec les boîtes
    // que des pages ont posées sur la fenêtre ; puis le cœur, puis la navigation.
    if (m_racine) {
        if (m_conteneur)
            m_conteneur->layout()->removeWidget(m_racine);
        // Deleted at once, not with deleteLater(), because the services it refers to go just
        // below.
        delete m_racine;
    }
    if (m_conteneur) {
        for (Modale *boite : m_conteneur->window()->findChildren<Modale *>(Qt::FindDirectChildrenOnly)) {
            boite->hide();
            boite->deleteLater();
        }
    }
    m_services.reset();
    m_coeur.reset();
    m_routeur.reset();
}

QCoro::Task<void> InterfaceApplication::redemarrer()
{
    if (m_enDemarrage || !m_coeur)
        co_return;
    // Empties m_coeur, without which demarrer() would return at once.
    arreter();
    co_await demarrer();
}

} // namespace cerulia
