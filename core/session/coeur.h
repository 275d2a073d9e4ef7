#pragma once

#include "core/api/politique_requetes.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace cerulia {

class Api;
class AdresseServeur;
class AuthProvider;
class BaseLocale;
class CacheLecture;
class CoffreSecrets;
class Connectivite;
class EcritureHorsLigne;
class InfoReseau;
class Jetons;
class OfflineProvider;
class Outbox;
class Parametres;
class Proprietaire;
class SourceTemps;
class Transport;

// Ce que le poste fournit au cœur. Un pointeur nul : le cœur crée et garde l'objet du
// système ; sinon l'objet prêté doit survivre au cœur (tests, reconstruction).
struct ConfigurationCoeur
{
    Parametres *parametres = nullptr; // nul : réglages INI de l'utilisateur
    BaseLocale *base = nullptr; // nul : « cerulia-local.sqlite » du dossier de données
    CoffreSecrets *coffre = nullptr; // nul : trousseau du système
    SourceTemps *temps = nullptr; // nul : horloge et minuteries du poste
    InfoReseau *infoReseau = nullptr; // nul : QNetworkInformation quand il existe
    QString adresseDefaut; // vide : l'adresse intégrée à la construction
    DelaisPolitique delais;
};

// Racine de composition du cœur : construit une fois chaque objet, dans l'ordre des
// dépendances, et les rend par référence à l'interface. Quand l'adresse du serveur
// change, l'interface détruit ce cœur et en crée un neuf : rien de lu à l'ancienne
// adresse ne reste en mémoire.
class Coeur
{
public:
    // Charge d'abord les jetons du coffre : la session démarre connectée quand un jeton
    // d'accès y est, sans requête. Le contrôleur de synchronisation démarre ensuite.
    static QCoro::Task<std::unique_ptr<Coeur>> creer(ConfigurationCoeur configuration = {});
    ~Coeur();
    Coeur(const Coeur &) = delete;
    Coeur &operator=(const Coeur &) = delete;

    Parametres &parametres() { return *m_parametres; }
    BaseLocale &base() { return *m_base; }
    SourceTemps &temps() { return *m_temps; }
    InfoReseau &infoReseau() { return *m_info; }
    Proprietaire &proprietaire() { return *m_proprietaire; }
    Jetons &jetons() { return *m_jetons; }
    AdresseServeur &adresse() { return *m_adresse; }
    Connectivite &connectivite() { return *m_connectivite; }
    Transport &transport() { return *m_transport; }
    CacheLecture &cache() { return *m_cache; }
    Outbox &outbox() { return *m_outbox; }
    PolitiqueRequetes &politique() { return *m_politique; }
    Api &api() { return *m_api; }
    AuthProvider &session() { return *m_session; }
    OfflineProvider &synchro() { return *m_synchro; }

private:
    Coeur() = default;

    // Possédés quand la configuration n'en prête pas.
    std::unique_ptr<Parametres> m_parametresPropres;
    std::unique_ptr<BaseLocale> m_basePropre;
    std::unique_ptr<CoffreSecrets> m_coffrePropre;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    std::unique_ptr<InfoReseau> m_infoPropre;

    Parametres *m_parametres = nullptr;
    BaseLocale *m_base = nullptr;
    CoffreSecrets *m_coffre = nullptr;
    SourceTemps *m_temps = nullptr;
    InfoReseau *m_info = nullptr;

    // Dans l'ordre de construction ; détruits dans l'ordre inverse.
    std::unique_ptr<Proprietaire> m_proprietaire;
    std::unique_ptr<Jetons> m_jetons;
    std::unique_ptr<AdresseServeur> m_adresse;
    std::unique_ptr<Connectivite> m_connectivite;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<CacheLecture> m_cache;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<EcritureHorsLigne> m_ecriture;
    std::unique_ptr<PolitiqueRequetes> m_politique;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<AuthProvider> m_session;
    std::unique_ptr<OfflineProvider> m_synchro;
};

} // namespace cerulia
