#pragma once

#include "core/api/enregistrements_session.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace cerulia {

class Api;
class Jetons;
class Proprietaire;

inline constexpr const char *roleAdminPharmacie = "ADMIN_PHARMACIE";
inline constexpr const char *messageRoleRefuse = "Ce compte n’est pas un administrateur de pharmacie.";
inline constexpr const char *messageProprietaireImpossible =
    "Connexion impossible : les réglages de ce poste ne peuvent pas être enregistrés (dossier de configuration "
    "protégé ou disque plein).";

// Session de connexion (« useAuth ») : le seul détenteur de « qui est connecté ».
// Construite une fois par cœur et passée par référence à l'interface (le cadre, l'écran
// de connexion, le contrôleur de synchronisation) : pas d'accès global.
//
// Au démarrage : connecté avec un utilisateur provisoire (id vide, rôle
// « ADMIN_PHARMACIE ») quand un jeton d'accès est déjà chargé, sans aucune requête.
// Les jetons doivent donc être chargés du coffre (Jetons::chargerJetons) avant la
// construction ; un chargement plus tardif est suivi aussi.
class AuthProvider : public QObject
{
    Q_OBJECT
public:
    AuthProvider(Api &api, Jetons &jetons, Proprietaire &proprietaire, QObject *parent = nullptr);
    ~AuthProvider() override;

    const std::optional<Utilisateur> &user() const { return m_user; }
    bool isAuthed() const { return m_user.has_value(); }

    // Connexion par identifiant (téléphone ou e-mail) et mot de passe. Lève ErreurApi
    // (serveur injoignable, refus) ou ErreurMessage (« Ce compte n’est pas un
    // administrateur de pharmacie. », réglages impossibles à écrire) ; dans ces cas rien
    // ne change ni n'est stocké.
    QCoro::Task<void> login(QString identifiant, QString password);
    // Demande l'envoi d'un code par SMS ; ne change rien localement.
    QCoro::Task<void> requestOtp(QString telephone);
    // Connexion par code à usage unique ; mêmes règles que login.
    QCoro::Task<void> verifyOtp(QString telephone, QString code);
    // Retire les jetons et oublie l'utilisateur, sans requête. Le cache, la file, les
    // refus et le propriétaire restent sur le poste.
    void logout();

Q_SIGNALS:
    // user ou isAuthed a changé.
    void sessionChangee();

private:
    void ouvrirSession(const ReponseConnexion &reponse);
    void suivreJetons();

    Api &m_api;
    Jetons &m_jetons;
    Proprietaire &m_proprietaire;
    std::optional<Utilisateur> m_user;
    bool m_ouvertureEnCours = false;
};

} // namespace cerulia
