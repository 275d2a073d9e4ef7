#pragma once

#include "core/outbox/operation.h"
#include "core/transport/connectivite.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace cerulia {

class Api;
class AuthProvider;
class BaseLocale;
class InfoReseau;
class Jetons;
class Minuteur;
class Outbox;
class Parametres;
class SourceTemps;

inline constexpr std::chrono::milliseconds periodeSondage{20000};
inline constexpr std::chrono::milliseconds periodePrechargement{300000};
inline constexpr int joursAvantRapport = 29; // aujourd'hui et les 29 jours d'avant
inline constexpr int nombrePagesPrechargees = 13;

// Ce dont le contrôleur a besoin ; tout doit lui survivre.
struct DependancesSynchro
{
    Api &api;
    Outbox &outbox;
    Connectivite &connectivite;
    Jetons &jetons;
    BaseLocale &base;
    Parametres &parametres; // ventes hors ligne d'une version antérieure
    AuthProvider &session;
    SourceTemps &temps;
    InfoReseau &infoReseau;
};

// Contrôleur de synchronisation (« useOffline ») : suit la connexion, sonde le serveur
// toutes les 20 s, envoie la file dès que la connexion revient et relit les pages
// principales dans le cache toutes les 5 min pendant la session. Construit une fois par
// cœur, après la session ; il démarre dans son constructeur et tourne aussi sur l'écran
// de connexion. Le détruire pendant qu'une de ses coroutines attend est sans danger.
class OfflineProvider : public QObject
{
    Q_OBJECT
public:
    explicit OfflineProvider(DependancesSynchro dependances, QObject *parent = nullptr);
    ~OfflineProvider() override;

    bool online() const { return m_etat.reseau; }
    bool forced() const { return m_etat.force; }
    bool offline() const { return m_etat.horsLigne(); }
    // Opérations en file du propriétaire courant.
    int pending() const { return m_pending; }
    // Refus du propriétaire courant, dans l'ordre de la file.
    const QList<Refus> &echecs() const { return m_echecs; }
    // Horodatage ISO UTC de la dernière synchronisation qui a envoyé quelque chose.
    const std::optional<QString> &lastSync() const { return m_lastSync; }
    // La lecture d'avance en cours : pages lues sur le total (la dernière lancée).
    struct Progression
    {
        int faites = 0;
        int total = 0;
    };
    const std::optional<Progression> &prechargement() const { return m_prechargement; }
    // Une synchronisation lancée par synchroniser() est en cours.
    bool syncing() const { return m_synchros > 0; }

    void forcerHorsLigne(bool force);
    // Envoie la file maintenant ; rend le nombre d'opérations envoyées (0 hors ligne ou
    // sans jeton). Un échec du rejeu remonte à l'appelant. explicite : demandé par
    // l'utilisateur, part sans attendre le délai demandé par le serveur (Retry-After).
    QCoro::Task<int> synchroniser(bool explicite = false);
    // Relit les treize pages principales dans le cache ; un échec est ignoré appel par appel.
    QCoro::Task<void> prechargerPages();
    // Sonde : ping du serveur, même quand la plateforme ne voit aucun réseau (son avis
    // n'est qu'un indice) ; règle le drapeau réseau et rend sa valeur. Ne lève jamais.
    QCoro::Task<bool> sonder();

Q_SIGNALS:
    // Un des champs lus ci-dessus a changé (hors l'avancement de la lecture d'avance).
    void etatChange();
    // L'avancement de la lecture d'avance a changé : un signal à part, pour que ceux qui
    // suivent l'état (liste des refus, des opérations en attente) ne se refassent pas à
    // chaque page lue.
    void prechargementChange();

private:
    void suivreConnexion(const EtatConnexion &etat);
    void suivreSession();
    void rafraichirCompteurs();
    void lireDerniereSynchro();
    void lancerSynchro();
    void lancerSondage();
    void tickPrechargement();
    QCoro::Task<void> prechargementMinute();

    DependancesSynchro m_dep;
    EtatConnexion m_etat;
    int m_pending = 0;
    QList<Refus> m_echecs;
    std::optional<QString> m_lastSync;
    int m_synchros = 0;
    bool m_prechargementMinuteEnCours = false;
    std::optional<Progression> m_prechargement;
    quint64 m_passesPrechargement = 0;
    quint64 m_generationSession = 0; // change à chaque connexion ou déconnexion
    quint64 m_pertesAnnoncees = 0; // avis « réseau perdu » de la plateforme
    std::unique_ptr<Minuteur> m_minuteurSondage;
    std::unique_ptr<Minuteur> m_minuteurPrechargement;
    std::function<void()> m_desabonnerConnexion;
    std::function<void()> m_desabonnerOutbox;
};

} // namespace cerulia
