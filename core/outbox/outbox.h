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
class Parametres;
class Proprietaire;
class Transport;

// Après une passe arrêtée par une panne passagère (408, 429, ≥ 500), les rejeux
// automatiques attendent ce délai : les cinq pannes tolérées sont alors cinq essais
// espacés, pas cinq requêtes d'une même courte indisponibilité.
inline constexpr std::chrono::milliseconds delaiRepriseRejeu{30000};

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
    void ecrireRemap(const TableRemap &table);

    void definirEnvoyeur(Envoyeur envoyeur);
    // Une passe à la fois : un appel pendant une passe en partage le bilan.
    QCoro::Task<BilanRejeu> rejouerOutbox();
    // Rejoue quand le client est en ligne, que des opérations attendent et que le délai
    // de reprise d'une panne passagère est écoulé. Sert aux déclencheurs automatiques ;
    // les demandes explicites appellent rejouerOutbox, qui part tout de suite.
    QCoro::Task<void> rejouerSiEnLigne();
    // Vrai pendant le délai qui suit une passe arrêtée par une panne passagère.
    bool repriseDifferee() const;
    bool rejeuEnCours() const { return m_passe.enCours(); }

    std::function<void()> abonnerOutbox(std::function<void()> rappel);
    void notifierOutbox();

    // Ventes hors ligne laissées par une version antérieure dans les réglages
    // (« orvx.offline.ventes ») : mises en file, puis la clé est retirée.
    int migrerVentesHorsLigne(Parametres &parametres);

private:
    QCoro::Task<BilanRejeu> passe();
    void prevenir();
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
    VolUnique<BilanRejeu> m_passe;
    std::map<int, std::function<void()>> m_abonnes;
    int m_prochainAbonne = 0;
    std::shared_ptr<bool> m_vivant;
};

} // namespace cerulia
