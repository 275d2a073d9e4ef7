#pragma once

#include "core/horodatage.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/operation.h"
#include "core/transport/transport.h"
#include "core/vol_unique.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace cerulia {

class BaseLocale;
class Connectivite;
class Jetons;
class Parametres;
class Proprietaire;
class Transport;

// Après une passe arrêtée par une panne passagère (408, 429, ≥ 500), le rejeu qui
// précède une lecture attend ce court délai : une page qui en lit plusieurs ne consume
// pas les cinq essais d'une même brève indisponibilité. Une écriture, « Réessayer » et
// le retour du réseau rejouent toujours : une écriture ne passe jamais devant la file
// à cause de ce délai.
inline constexpr std::chrono::milliseconds delaiRepriseRejeu{10000};

// Message d'une écriture refusée parce que la file est bloquée par une session refusée.
inline constexpr const char *messageSessionExpiree =
    "Votre session a expiré : reconnectez-vous pour continuer. Les opérations en attente partiront après la connexion.";
// Message d'un enregistrement de la file que la base locale ne sait plus lire.
inline constexpr const char *messageOperationIllisible =
    "Opération illisible dans la base locale : elle ne peut pas être envoyée et a été mise de côté.";

// Envoie une opération et rend la réponse ; lève ErreurReseau sans réponse.
using Envoyeur = std::function<QCoro::Task<ReponseBrute>(Operation operation)>;

// L'envoyeur standard : échange authentifié, délai standard, en-têtes
// « Idempotency-Key » (clé de l'opération) et « X-Hors-Ligne: 1 » ; sans réponse, le
// réseau passe à « coupé » et l'échec remonte au rejeu.
Envoyeur envoyeurTransport(Transport &transport);

// File durable des écritures faites hors ligne, refus, table des ids, rejeu.
class Outbox
{
public:
    Outbox(BaseLocale &base, const Proprietaire &proprietaire, Connectivite &connectivite,
           Horloge horloge = {});
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    QString nouvelIdOperation();

    // Complète (id, propriétaire, creeLe si vide, tentatives 0), stocke et rend
    // l'opération. Dans une transaction englobante de la base, les abonnés ne sont
    // prévenus qu'après sa validation.
    Operation mettreEnFile(Operation operation);
    QList<Operation> operationsEnAttente();
    int nombreEnAttente();
    QList<Refus> operationsRefusees();
    void reessayerRefus(const QString &idRefus);
    void abandonnerRefus(const QString &idRefus);
    void refuserOperation(const Operation &operation, int status, const QString &message);

    TableRemap lireRemap();
    // Les mêmes lectures sur une base donnée, pour un propriétaire donné : le fil de
    // travail les fait sur sa propre connexion. Les enregistrements illisibles sont
    // sautés (la file de l'interface les met de côté).
    static QList<Operation> operationsEnAttenteDans(BaseLocale &base, const QString &proprietaire);
    static TableRemap remapDans(BaseLocale &base);
    // La table entière remplace celle qui est stockée.
    void ecrireRemap(const TableRemap &table);
    // Une entrée de plus, écrite seule : son coût ne croît pas avec la table.
    void ajouterRemap(const QString &idLocal, const QString &idServeur);

    void definirEnvoyeur(Envoyeur envoyeur);
    // Chaque passe appartient à la session qui l'a lancée : elle s'arrête à la prochaine
    // opération quand l'époque des jetons a changé (déconnexion, autre compte).
    void suivreSession(const Jetons &jetons) { m_jetons = &jetons; }
    // Vrai quand la dernière passe s'est arrêtée sur un 401 (renouvellement refusé) et que
    // la paire de jetons n'a pas changé depuis : la session est morte.
    bool sessionRefusee() const;
    // Une passe à la fois : un appel pendant une passe en partage le bilan.
    // explicite : demandé par l'utilisateur (« Synchroniser maintenant », « Réessayer ») ;
    // part tout de suite, sans l'attente demandée par le serveur (Retry-After).
    QCoro::Task<BilanRejeu> rejouerOutbox(bool explicite = false);
    // Rejoue quand le client est en ligne et que des opérations attendent. Avant une
    // lecture (avantEcriture faux), attend en plus la fin du court délai de reprise d'une
    // panne passagère ; avant une écriture, rejoue toujours.
    QCoro::Task<void> rejouerSiEnLigne(bool avantEcriture = false);
    // Vrai pendant le délai qui suit une passe arrêtée par une panne passagère.
    bool repriseDifferee() const;
    bool rejeuEnCours() const { return m_passe.enCours(); }

    std::function<void()> abonnerOutbox(std::function<void()> rappel);
    void notifierOutbox();

    // Ventes hors ligne laissées par une version antérieure dans les réglages
    // (« orvx.offline.ventes ») : mises en file, puis la clé est retirée.
    int migrerVentesHorsLigne(Parametres &parametres);

private:
    // Le nombre d'opérations du propriétaire, juste tant que la version de la file est celle-ci.
    struct CompteFile
    {
        QString proprietaire;
        quint64 version = 0;
        int nombre = 0;
    };
    // Après une écriture de la file qui change son nombre de delta (lue avant : versionAvant).
    void suivreCompte(quint64 versionAvant, int delta);
    std::optional<CompteFile> m_compte;

    QCoro::Task<BilanRejeu> passe();
    void prevenir();
    quint64 epoque() const;
    // Un enregistrement illisible de la file va aux refus, avec un message clair.
    void mettreDeCote(const QString &id);
    void noterRaison(const Operation &operation, const QString &raison);

    BaseLocale &m_base;
    const Proprietaire &m_proprietaire;
    Connectivite &m_connectivite;
    Horloge m_horloge;
    GenerateurIdsOperation m_ids;
    bool m_idsAmorces = false;
    // Fin de la dernière passe arrêtée par une panne passagère ; vide sinon.
    std::optional<QDateTime> m_dernierePanne;
    Envoyeur m_envoyeur;
    const Jetons *m_jetons = nullptr;
    // Version des jetons au 401 qui a arrêté la dernière passe ; vide sinon.
    std::optional<quint64> m_refus401;
    quint64 m_epoquePasse = 0; // session de la dernière passe lancée
    // Opérations que le serveur a demandé de ne pas renvoyer avant ce moment (Retry-After).
    std::map<QString, QDateTime> m_pasAvant;
    VolUnique<BilanRejeu> m_passe;
    std::map<int, std::function<void()>> m_abonnes;
    int m_prochainAbonne = 0;
    std::shared_ptr<bool> m_vivant;
};

} // namespace cerulia
