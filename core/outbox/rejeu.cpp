#include "core/outbox/outbox.h"

#include "core/outbox/identifiants.h"
#include "core/storage/base_locale.h"
#include "core/texte_json.h"
#include "core/transport/connectivite.h"
#include "core/transport/erreurs.h"
#include "core/transport/transport.h"

#include <QJsonObject>

#include <stdexcept>

namespace cerulia {

namespace {

QCoro::Task<ReponseBrute> envoyerOperation(Transport &transport, Operation operation)
{
    OptionsRequete options;
    options.auth = true;
    options.delai = delaiStandard;
    // Chaque opération rejouée est marquée comme faite hors ligne.
    options.entetes = {{"Idempotency-Key", operation.cle.toUtf8()}, {"X-Hors-Ligne", "1"}};
    try {
        co_return co_await transport.requeteAuthentifiee(operation.methode, operation.chemin, operation.corps, options);
    } catch (const ErreurReseau &) {
        transport.connectivite().setReseau(false);
        throw;
    }
}

bool estPassagere(int status)
{
    return status >= 500 || status == 429 || status == 408;
}

} // namespace

Envoyeur envoyeurTransport(Transport &transport)
{
    // Fonction ordinaire qui lance la coroutine : la coroutine ne dépend pas de la durée
    // de vie de cette fermeture.
    return [&transport](Operation operation) { return envoyerOperation(transport, std::move(operation)); };
}

void Outbox::definirEnvoyeur(Envoyeur envoyeur)
{
    m_envoyeur = std::move(envoyeur);
}

QCoro::Task<BilanRejeu> Outbox::rejouerOutbox()
{
    co_return co_await m_passe.executer([this] { return passe(); });
}

bool Outbox::repriseDifferee() const
{
    if (!m_dernierePanne)
        return false;
    // Horloge remise en arrière : le délai ne doit pas bloquer le rejeu indéfiniment.
    const QDateTime maintenant = m_horloge();
    return maintenant >= *m_dernierePanne
        && maintenant < m_dernierePanne->addMSecs(delaiRepriseRejeu.count());
}

QCoro::Task<void> Outbox::rejouerSiEnLigne()
{
    if (m_connectivite.horsLigne() || repriseDifferee() || nombreEnAttente() == 0)
        co_return;
    co_await rejouerOutbox();
}

void Outbox::noterRaison(const Operation &operation, const QString &raison)
{
    // Montrés dans la liste des opérations en attente.
    Operation notee = operation;
    ++notee.essais;
    notee.derniereRaison = raison;
    try {
        m_base.put(Magasin::Outbox, notee.versJson());
    } catch (const std::exception &) {
        // Base en panne : la raison n'est qu'une indication, le rejeu n'en dépend pas.
        return;
    }
    prevenir();
}

QCoro::Task<BilanRejeu> Outbox::passe()
{
    if (!m_envoyeur)
        throw std::runtime_error("Outbox : aucun envoyeur configuré.");
    const Envoyeur envoyeur = m_envoyeur;
    const std::weak_ptr<bool> vivant = m_vivant;

    TableRemap table = lireRemap();
    BilanRejeu bilan;
    bool pannePassagere = false;
    // La file est lue une fois : ce qui arrive pendant la passe attend la suivante.
    const QList<Operation> file = operationsEnAttente();
    for (const Operation &stockee : file) {
        Operation copie = stockee;
        copie.chemin = substituerIds(stockee.chemin, table);
        if (stockee.corps)
            copie.corps = substituerIds(*stockee.corps, table);
        const QString corpsTexte = copie.corps ? QString::fromUtf8(texteJson(*copie.corps)) : QString();
        if (contientIdLocal(copie.chemin) || contientIdLocal(corpsTexte)) {
            refuserOperation(stockee, 0,
                             QStringLiteral("Dépend d'une opération précédente qui a été refusée par le serveur."));
            ++bilan.echecs;
            continue;
        }

        ReponseBrute reponse;
        bool envoyee = true;
        try {
            // Tâche nommée : pas de temporaire non trivial dans l'expression du co_await.
            QCoro::Task<ReponseBrute> envoi = envoyeur(copie);
            reponse = co_await envoi;
        } catch (...) {
            envoyee = false;
        }
        if (vivant.expired())
            co_return bilan;
        if (!envoyee) {
            noterRaison(stockee, QStringLiteral("Pas de réponse du serveur."));
            bilan.interrompue = true;
            break;
        }

        const int status = reponse.status;
        if (status >= 200 && status <= 299) {
            const QJsonValue id = reponse.data.toObject().value(QStringLiteral("id"));
            m_base.transaction([&] {
                if (stockee.localId && id.isString()) {
                    // Tout de suite : les opérations suivantes de la même passe s'en servent.
                    table.insert(*stockee.localId, id.toString());
                    ecrireRemap(table);
                }
                m_base.supprimer(Magasin::Outbox, stockee.id);
            });
            ++bilan.envoyees;
            prevenir();
            continue;
        }
        if (status == 401) {
            noterRaison(stockee, QStringLiteral("Session expirée : reconnectez-vous."));
            bilan.interrompue = true;
            break;
        }
        if (estPassagere(status)) {
            const int n = stockee.tentatives + 1;
            if (n >= limiteTentatives) {
                const QString message = messageRefus(reponse.data);
                refuserOperation(stockee, status,
                                 message.isEmpty() ? QStringLiteral("Erreur serveur %1.").arg(status) : message);
                ++bilan.echecs;
                continue;
            }
            Operation suivante = stockee;
            suivante.tentatives = n;
            ++suivante.essais;
            const QString message = messageRefus(reponse.data);
            suivante.derniereRaison = message.isEmpty() ? QStringLiteral("Erreur serveur %1.").arg(status) : message;
            m_base.put(Magasin::Outbox, suivante.versJson());
            prevenir();
            bilan.interrompue = true;
            pannePassagere = true;
            break;
        }
        const QString message = messageRefus(reponse.data);
        refuserOperation(stockee, status, message.isEmpty() ? QStringLiteral("Refusé (%1).").arg(status) : message);
        ++bilan.echecs;
    }

    // Le délai de reprise part de la fin de cette passe ; toute autre issue le lève.
    if (pannePassagere)
        m_dernierePanne = m_horloge();
    else
        m_dernierePanne.reset();
    prevenir();
    bilan.restantes = nombreEnAttente();
    co_return bilan;
}

} // namespace cerulia
