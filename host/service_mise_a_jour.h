#pragma once

#include "host/manifeste_mise_a_jour.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace cerulia {

class Lanceur;

#ifdef Q_OS_WIN
inline constexpr bool installationPossibleIci = true;
#else
inline constexpr bool installationPossibleIci = false;
#endif

// Réglages fixés dans l'exécutable (voir configurationProgramme) ; les tests donnent les leurs.
struct ConfigurationMiseAJour
{
    QUrl adresse;                       // https obligatoire
    QByteArray clePublique;             // Base64 (152 caractères) d'un fichier de clé minisign
    QString versionCourante;
    QList<QSslCertificate> autorites;   // autorités ajoutées à celles du système (serveur d'essai)
    qint64 tailleMaximale = 256LL * 1024 * 1024;
    qint64 tailleMaximaleManifeste = 64 * 1024; // un manifeste tient en quelques lignes
    std::chrono::milliseconds delaiVerification{30000};
    std::chrono::milliseconds delaiTelechargement{600000};
    QString dossierTemporaire;          // vide : celui du système
    QStringList argumentsRelance;       // arguments du programme, rendus à la relance
    // Seul Windows sait démarrer l'installateur ; ailleurs la mise à jour n'est qu'annoncée
    // (le paquet du système la fournit) et rien n'est téléchargé.
    bool installationPossible = installationPossibleIci;
};

// Adresse, clé et version de l'identité générée ; autorité d'essai quand la construction en donne une.
ConfigurationMiseAJour configurationProgramme();

// Mise à jour proposée à l'interface ; l'hôte garde l'adresse et la signature du paquet.
struct MiseAJourDisponible
{
    int poignee = 0;
    QString version;
    QString currentVersion;
    std::optional<QString> date;
    std::optional<QString> body;
    QByteArray rawJson;
    bool installable = true; // faux : à annoncer seulement (hors Windows)
};

// L'utilisateur a annulé le téléchargement : rien n'est écrit ni démarré, rien n'est dit.
class MiseAJourAnnulee : public std::runtime_error
{
public:
    MiseAJourAnnulee() : std::runtime_error("mise à jour annulée") {}
};

// Les opérations de mise à jour de l'hôte : vérifier le manifeste, télécharger, vérifier la
// signature hors du fil principal, écrire, démarrer l'installateur, redémarrer.
class ServiceMiseAJour : public QObject
{
    Q_OBJECT
public:
    ServiceMiseAJour(ConfigurationMiseAJour configuration, Lanceur &lanceur, QObject *parent = nullptr);
    ~ServiceMiseAJour() override;

    // Rien quand il n'y a pas plus récent (204, version égale ou inférieure) ; lève sinon
    // en cas d'échec (réseau, statut, manifeste, signature du commentaire).
    QCoro::Task<std::optional<MiseAJourDisponible>> verifierMiseAJour();

    // Télécharge, vérifie, écrit et démarre l'installateur, puis demande la fin du programme.
    // progression(reçus, total ou -1) à chaque morceau. Lève en cas d'échec ou d'annulation.
    QCoro::Task<void> installerMiseAJour(int poignee, std::function<void(qint64, qint64)> progression = {});

    // Interrompt le téléchargement en cours (installerMiseAJour lève MiseAJourAnnulee).
    void annulerTelechargement();
    // Vrai quand l'installateur a démarré et que la fin du programme est demandée.
    bool finDemandee() const { return m_finDemandee; }
    void redemarrer();
    void libererRessource(int poignee);

private:
    struct Entree
    {
        MiseAJourDisponible description;
        PaquetMiseAJour paquet;
    };

    ConfigurationMiseAJour m_configuration;
    Lanceur &m_lanceur;
    QNetworkAccessManager *m_reseau;
    QHash<int, Entree> m_entrees;
    int m_prochainePoignee = 1;
    QPointer<QNetworkReply> m_telechargement;
    bool m_installationEnCours = false;
    bool m_annule = false;
    bool m_finDemandee = false;
};

} // namespace cerulia
