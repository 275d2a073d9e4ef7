#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements_officine.h"
#include "core/transport/transport.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cerulia {

// Un logo à envoyer est une image lisible d'au plus ce poids.
inline constexpr qint64 poidsMaxLogo = 5LL * 1024 * 1024;

// La logique du profil, sans widget : le formulaire et la position en cours d'édition, ce qui
// part au serveur, l'état occupé / enregistré, les messages et la version du logo. La page
// appelle le serveur et rapporte l'issue.
class LogiqueProfil
{
public:
    static constexpr int longueurMinNom = 2;

    // Ouverture.
    void recevoir(const Pharmacie &p);
    void lectureEchouee(const QString &message) { m_messageLecture = message; }
    const std::optional<Pharmacie> &pharmacie() const { return m_pharmacie; }
    // La seule ligne de la page tant qu'aucune pharmacie n'est lue.
    QString ligneAttente() const;

    // Le formulaire tel que tapé (position comprise) : la page le tient à jour à chaque saisie.
    DonneesProfil &formulaire() { return m_formulaire; }
    const DonneesProfil &formulaire() const { return m_formulaire; }
    void placer(double latitude, double longitude);

    bool occupe() const { return m_occupe; }
    bool enregistre() const { return m_enregistre; }
    const QString &message() const { return m_message; }
    const QString &messageLogo() const { return m_messageLogo; }
    bool peutEnregistrer() const;
    bool peutChangerLogo() const { return !m_occupe; }

    // Enregistrement : le corps à envoyer (rien quand l'enregistrement n'est pas permis),
    // puis l'issue. Le formulaire reste tel que tapé quoi que réponde le serveur.
    std::optional<QJsonObject> commencerEnregistrement();
    void enregistrementReussi(const Pharmacie &reponse);
    void enregistrementEchoue(const QString &message);

    // Logo : le fichier choisi est contrôlé avant tout envoi (poids, image lisible) ; rien
    // quand il est refusé, avec messageLogo().
    std::optional<FichierEnvoye> controlerLogo(const QString &chemin);
    void commencerEnvoiLogo();
    void logoEnvoye();
    void envoiLogoEchoue(const QString &message);
    int versionLogo() const { return m_versionLogo; }
    // L'adresse du logo à la version courante : une nouvelle version n'est jamais une copie d'avant.
    QString adresseLogo(const QString &logoUrl) const;

private:
    std::optional<Pharmacie> m_pharmacie;
    DonneesProfil m_formulaire;
    QString m_messageLecture;
    QString m_message;
    QString m_messageLogo;
    bool m_occupe = false;
    bool m_enregistre = false;
    int m_versionLogo = 0;
};

} // namespace cerulia
