#pragma once

#include "core/session/coeur.h"
#include "ui/frame/racine_interface.h"
#include "ui/frame/services_pages.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace cerulia {

class RacineInterface;
class RegistreRoutes;
class Routeur;

// L'interface entière sur un cœur neuf : navigation, cœur (jetons chargés, session,
// contrôleur de synchronisation), puis aiguillage des écrans, dans cet ordre.
// redemarrer() détruit tout et reconstruit sur l'adresse courante, comme à l'ouverture
// du programme ; la fenêtre et les objets prêtés par la configuration restent.
class InterfaceApplication : public QObject
{
    Q_OBJECT
public:
    // Les objets prêtés par configuration (réglages, base, coffre, temps, avis réseau)
    // doivent survivre à l'interface.
    InterfaceApplication(ConfigurationCoeur configuration, const RegistreRoutes &registre,
                         QWidget *conteneur, QObject *parent = nullptr);
    ~InterfaceApplication() override;

    // Appelé au début de chaque démarrage, sans être attendu : le contrôle silencieux des
    // mises à jour s'y branche.
    std::function<void()> controleMiseAJourSilencieux;
    // Services de cartes passés aux pages (les tests les mettent sur la boucle locale).
    ServicesCarte servicesCarte;

    QCoro::Task<void> demarrer();
    // Sans effet pendant un démarrage ; un seul redémarrage à la fois.
    QCoro::Task<void> redemarrer();

    bool demarree() const { return m_racine != nullptr; }
    Coeur *coeur() const { return m_coeur.get(); }
    Routeur *routeur() const { return m_routeur.get(); }
    RacineInterface *racine() const { return m_racine; }
    ServicesPages *services() { return m_services ? &*m_services : nullptr; }
    int demarrages() const { return m_demarrages; }
    // Opérations du compte connecté encore en file quand sa connexion n'est pas mémorisée
    // (sans trousseau) : après la fermeture, elles ne partiront qu'après une reconnexion.
    // 0 dans tout autre cas.
    int operationsBloqueesALaFermeture() const;

Q_SIGNALS:
    void interfaceDemarree();
    // Le coffre de secrets ne répond pas : la connexion ne survivra pas à la fermeture.
    // Émis une seule fois pour toute la vie de l'objet.
    void sessionNonMemorisee();

private:
    void arreter();
    void suivreCoffre();

    ConfigurationCoeur m_configuration;
    const RegistreRoutes &m_registre;
    QPointer<QWidget> m_conteneur;
    std::unique_ptr<Routeur> m_routeur;
    std::unique_ptr<Coeur> m_coeur;
    std::optional<ServicesPages> m_services;
    QPointer<RacineInterface> m_racine;
    BrouillonConnexion m_brouillonConnexion; // survit aux redémarrages
    bool m_enDemarrage = false;
    bool m_avisCoffreDonne = false;
    int m_demarrages = 0;
};

} // namespace cerulia
