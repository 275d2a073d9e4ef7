#pragma once

#include <QString>

#include <memory>

class QApplication;
class QIcon;

namespace cerulia {

class BaseLocale;
class CoffreSecrets;
class FenetrePrincipale;
class FluxMiseAJour;
class InfoReseau;
class InterfaceApplication;
class Lanceur;
class Parametres;
class RegistreRoutes;
class ServiceMiseAJour;
class SourceTemps;

// L'icône de la fenêtre, faite des images PNG embarquées (16 à 256 px).
QIcon iconeApplication();

// Identité de l'application (nom, version, organisation, identifiant) et traductions de Qt.
void configurerApplication(QApplication &app);

// Racine de composition : les objets du poste (réglages, base locale, coffre, temps, avis
// réseau) construits une fois, la fenêtre, le registre des pages et l'interface, qui
// reçoit tout par référence. Aucun accès global.
// La fenêtre vient d'abord, seule : le reste n'est construit qu'après sa première image
// (ou plus tôt, dès qu'on demande l'interface).
class ApplicationHote
{
public:
    ApplicationHote();
    ~ApplicationHote();
    ApplicationHote(const ApplicationHote &) = delete;
    ApplicationHote &operator=(const ApplicationHote &) = delete;

    FenetrePrincipale &fenetre() { return *m_fenetre; }
    InterfaceApplication &interface()
    {
        mettreEnPlace();
        return *m_interface;
    }
    FluxMiseAJour &fluxMiseAJour()
    {
        mettreEnPlace();
        return *m_fluxMiseAJour;
    }

    // Montre la fenêtre ; après sa première image, met le reste en place et lance
    // l'interface (sans attendre le chargement des jetons).
    void demarrer();

private:
    // Objets du poste, base locale, pages et interface : une seule fois.
    void mettreEnPlace();
    // Après la première image : mise en place, avis de reprise de la base, interface.
    void poursuivre();

    bool m_poursuivi = false;
    std::unique_ptr<Parametres> m_parametres;
    std::unique_ptr<BaseLocale> m_base;
    std::unique_ptr<CoffreSecrets> m_coffre;
    std::unique_ptr<SourceTemps> m_temps;
    std::unique_ptr<InfoReseau> m_infoReseau;
    std::unique_ptr<RegistreRoutes> m_registre;
    std::unique_ptr<FenetrePrincipale> m_fenetre;
    std::unique_ptr<Lanceur> m_lanceur;
    std::unique_ptr<ServiceMiseAJour> m_serviceMiseAJour;
    std::unique_ptr<FluxMiseAJour> m_fluxMiseAJour;
    std::unique_ptr<InterfaceApplication> m_interface;
    QString m_avisReprise; // base locale endommagée et remplacée : dit au démarrage
};

// Point d'entrée : construit tout, ouvre la fenêtre et tourne jusqu'à sa fermeture.
// 0 à la fermeture ; 101 quand la mise en place ou la boucle d'événements échoue.
int executerHote(int argc, char **argv);

} // namespace cerulia
