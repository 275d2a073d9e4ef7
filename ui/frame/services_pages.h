#pragma once

#include "ui/frame/description_operation.h"

#include "ui/map/services_carte.h"

#include <functional>
#include <optional>

#include <QString>

class QNetworkAccessManager;

namespace cerulia {

class AdresseServeur;
class Api;
class AuthProvider;
struct BrouillonConnexion;
class OfflineProvider;
class Outbox;
class Parametres;
class Routeur;
class SourceTemps;

// Ce que le cadre et les pages reçoivent : des références vers les objets construits une
// fois par la racine de composition (aucun accès global). Tout survit aux pages.
struct ServicesPages
{
    Api &api;
    AuthProvider &session; // useAuth
    OfflineProvider &synchro; // useOffline
    Outbox &outbox; // refus : réessayer, abandonner
    Routeur &routeur; // pour aller d'une page à l'autre sans se connaître
    Parametres &parametres; // réglages du poste (format de facture…)
    AdresseServeur &adresse;
    QNetworkAccessManager &reseau; // images (logo, photos) et services hors API, sans jeton
    // Tuiles et géocodeur du sélecteur d'emplacement (inscription, profil).
    ServicesCarte carte;
    // Recrée toute l'interface sur l'adresse courante (après un changement d'adresse).
    std::function<void()> redemarrerInterface;
    // Saisie de l'écran de connexion gardée à travers ce redémarrage ; nul : rien n'est gardé.
    BrouillonConnexion *brouillonConnexion = nullptr;
    // Jeton d'accès courant, pour les fichiers lus hors de l'API (ordonnances) ; rien sans
    // session.
    std::function<std::optional<QString>()> jetonAcces;
    // Horloge et minuteries des pages (comptes à rebours, relectures périodiques).
    SourceTemps *temps = nullptr;
    // Un élément d'une page-liste du cache (noms des objets de la liste d'attente) ; vide : aucun.
    LectureCache elementCache;
};

} // namespace cerulia
