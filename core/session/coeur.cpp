/*
 * Builds the application core in one coroutine and takes it down again. Platform services come
 * first, lent by the configuration or created here; storage, transport, queue and API are then
 * wired on top of them by reference. The coroutine waits for the tokens before it creates the
 * session, then the sync controller, which uses nearly all the rest. Teardown runs the other way.
 */
#include "core/session/coeur.h"

#include "core/api/api.h"
#include "core/info_reseau.h"
#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/session/offline_provider.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/temps.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"

#include "identite.h"

namespace cerulia {

// Returns the lent object and leaves propre empty, or else stores a new one in propre and returns
// a plain pointer to it. The factory runs only in the second case, so a lent database means the
// default file is not opened.
template <class T, class Defaut>
static T *pretOuPropre(T *prete, std::unique_ptr<T> &propre, Defaut fabriquer)
{
    if (prete)
        return prete;
    propre = fabriquer();
    return propre.get();
}

QCoro::Task<std::unique_ptr<Coeur>> Coeur::creer(ConfigurationCoeur config)
{
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<Coeur> c(new Coeur);
    c->m_parametres = pretOuPropre(config.parametres, c->m_parametresPropres,
                                   [] { return std::make_unique<ParametresIni>(); });
    c->m_base = pretOuPropre(config.base, c->m_basePropre,
                             [] { return BaseLocale::ouvrirFichier(BaseLocale::cheminParDefaut()); });
    c->m_coffre = pretOuPropre(config.coffre, c->m_coffrePropre,
                               [] { return std::make_unique<CoffreTrousseau>(); });
    c->m_temps = pretOuPropre(config.temps, c->m_tempsPropre, [] { return std::make_unique<TempsSysteme>(); });
    c->m_info = pretOuPropre(config.infoReseau, c->m_infoPropre,
                             [] { return std::make_unique<InfoReseauPlateforme>(); });

    // The cache, the queue and the offline writes get the same clock, so a lent time source
    // governs all three.
    const Horloge horloge = c->m_temps->horloge();
    const QString adresseDefaut = config.adresseDefaut.isEmpty()
        ? QString::fromUtf8(identite::adresseDefaut)
        : config.adresseDefaut;

    c->m_proprietaire = std::make_unique<Proprietaire>(*c->m_parametres);
    c->m_jetons = std::make_unique<Jetons>(*c->m_coffre, *c->m_parametres);
    c->m_adresse = std::make_unique<AdresseServeur>(*c->m_parametres, adresseDefaut);
    // Sans avis de la plateforme, on se croit en ligne et le sondage tranche.
    c->m_connectivite = std::make_unique<Connectivite>(c->m_info->reseauDisponible().value_or(true));
    c->m_transport = std::make_unique<Transport>(*c->m_adresse, *c->m_jetons, *c->m_connectivite);
    c->m_cache = std::make_unique<CacheLecture>(*c->m_base, *c->m_proprietaire, horloge);
    c->m_outbox = std::make_unique<Outbox>(*c->m_base, *c->m_proprietaire, *c->m_connectivite, horloge);
    // Must be done before the controller exists, as its constructor may start replaying the queue
    // straight away.
    c->m_outbox->definirEnvoyeur(envoyeurTransport(*c->m_transport));
    c->m_outbox->suivreSession(*c->m_jetons);
    c->m_ecriture = std::make_unique<EcritureHorsLigne>(*c->m_base, *c->m_cache, *c->m_outbox, horloge);
    c->m_politique = std::make_unique<PolitiqueRequetes>(*c->m_transport, *c->m_cache, *c->m_outbox,
                                                         *c->m_ecriture, config.delais);
    c->m_api = std::make_unique<Api>(*c->m_politique);

    // La session lit les jetons à sa construction : ils doivent être chargés avant.
    co_await c->m_jetons->chargerJetons();

    c->m_session = std::make_unique<AuthProvider>(*c->m_api, *c->m_jetons, *c->m_proprietaire);
    // Comes last because its constructor acts at once: it migrates old sales, pings the server and
    // may start a sync or a preload through these references.
    c->m_synchro = std::make_unique<OfflineProvider>(DependancesSynchro{
        *c->m_api, *c->m_outbox, *c->m_connectivite, *c->m_jetons, *c->m_base, *c->m_parametres,
        *c->m_session, *c->m_temps, *c->m_info});
    co_return c;
}

Coeur::~Coeur()
{
    // Le contrôleur et la session d'abord : ils se désabonnent de ce qui reste.
    m_synchro.reset();
    // Goes after the controller, which holds a reference to it. The other members follow in
    // reverse order of declaration, so the owned platform services, declared first, outlive their
    // users.
    m_session.reset();
}

} // namespace cerulia
