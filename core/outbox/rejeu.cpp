#include "core/outbox/outbox.h"

#include "core/journal.h"
#include "core/outbox/identifiants.h"
#include "core/storage/base_locale.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "core/transport/connectivite.h"
#include "core/transport/erreurs.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"

#include <QJsonObject>

#include <algorithm>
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

QCoro::Task<BilanRejeu> Outbox::rejouerOutbox(bool explicite)
{
    if (!explicite)
        co_return co_await m_passe.executer([this] { return passe(); });
    // Demandé par l'utilisateur : l'attente demandée par le serveur (Retry-After) ne retient
    // pas cet envoi ; les passes automatiques, elles, l'honorent encore à la réponse suivante.
    const bool partagee = m_passe.enCours();
    m_pasAvant.clear();
    BilanRejeu bilan = co_await m_passe.executer([this] { return passe(); });
    // La passe partagée s'est peut-être arrêtée sur l'attente avant que la demande n'arrive.
    if (partagee && bilan.interrompue && !m_connectivite.horsLigne() && bilan.restantes > 0) {
        m_pasAvant.clear();
        const BilanRejeu suite = co_await m_passe.executer([this] { return passe(); });
        bilan.envoyees += suite.envoyees;
        bilan.echecs += suite.echecs;
        bilan.restantes = suite.restantes;
        bilan.interrompue = suite.interrompue;
    }
    co_return bilan;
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

QCoro::Task<void> Outbox::rejouerSiEnLigne(bool avantEcriture)
{
    if (m_connectivite.horsLigne() || (!avantEcriture && repriseDifferee()) || nombreEnAttente() == 0)
        co_return;
    const quint64 session = epoque();
    co_await rejouerOutbox();
    // La passe partagée était celle d'une session finie (elle s'est arrêtée sans envoyer
    // la file de ce compte) : une passe de plus, pour que rien ne passe devant cette file.
    if (m_epoquePasse != session && epoque() == session && !m_connectivite.horsLigne() && nombreEnAttente() > 0)
        co_await rejouerOutbox();
}

quint64 Outbox::epoque() const
{
    return m_jetons ? m_jetons->epoque() : 0;
}

bool Outbox::sessionRefusee() const
{
    return m_refus401 && m_jetons && *m_refus401 == m_jetons->version();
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
    // La passe appartient à cette session et à ce propriétaire.
    const quint64 epoqueDepart = epoque();
    m_epoquePasse = epoqueDepart;
    const QString proprietaire = m_proprietaire.proprietaireCourant();

    TableRemap table = lireRemap();
    // La table grandit d'une entrée par création hors ligne (des milliers après une longue
    // coupure) : la parcourir pour chaque texte de chaque opération coûterait sa longueur à
    // chaque envoi. Quand toutes ses clés contiennent « off- », un texte qui n'en contient
    // pas n'a rien à remplacer.
    const QString prefixe = QString::fromLatin1(prefixeIdLocal);
    bool clesLocales = std::all_of(table.keyBegin(), table.keyEnd(),
                                   [&prefixe](const QString &cle) { return cle.contains(prefixe); });
    BilanRejeu bilan;
    bool pannePassagere = false;
    bool sessionFinie = false;
    // La file est lue une fois : ce qui arrive pendant la passe attend la suivante.
    const QList<Operation> file = operationsEnAttente();
    for (const Operation &stockee : file) {
        // Retry-After : le serveur a demandé d'attendre ; la file attend derrière.
        if (const auto pasAvant = m_pasAvant.find(stockee.id);
            pasAvant != m_pasAvant.end() && m_horloge() < pasAvant->second) {
            bilan.interrompue = true;
            break;
        }
        Operation copie = stockee;
        const QString corpsBrut = stockee.corps ? QString::fromUtf8(texteJson(*stockee.corps)) : QString();
        // Sans « off- » ni dans le chemin ni dans le corps, rien à remplacer ni à refuser.
        if (!clesLocales || stockee.chemin.contains(prefixe) || corpsBrut.contains(prefixe)) {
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
        // Déconnexion ou autre compte pendant l'envoi : la réponse n'est plus la nôtre.
        // L'opération reste telle quelle, pour son propriétaire.
        if (epoque() != epoqueDepart || m_proprietaire.proprietaireCourant() != proprietaire) {
            qCInfo(journalFile) << "passe arrêtée : la session a changé pendant l'envoi de" << stockee.id;
            bilan.interrompue = true;
            sessionFinie = true;
            break;
        }
        if (!envoyee) {
            // Sans réponse, le serveur l'a peut-être enregistrée : ses pages relues la
            // montrent peut-être déjà, l'effet hors ligne ne doit plus s'y ajouter.
            Operation incertaine = stockee;
            incertaine.envoiIncertain = true;
            noterRaison(incertaine, QStringLiteral("Pas de réponse du serveur."));
            qCInfo(journalFile) << "passe interrompue : pas de réponse pour" << stockee.methode << journal::cheminJournal(stockee.chemin);
            bilan.interrompue = true;
            break;
        }

        const int status = reponse.status;
        m_pasAvant.erase(stockee.id);
        if (status >= 200 && status <= 299) {
            const QJsonValue id = reponse.data.toObject().value(QStringLiteral("id"));
            const quint64 avant = m_base.versionMagasin(Magasin::Outbox);
            if (stockee.localId && id.isString()) {
                // Tout de suite, et durable avec le retrait : les opérations suivantes
                // partent avec l'id du serveur, jamais après une création qui reparaîtrait.
                clesLocales = clesLocales && stockee.localId->contains(prefixe);
                m_base.transaction([&] {
                    table.insert(*stockee.localId, id.toString());
                    ajouterRemap(*stockee.localId, id.toString());
                    m_base.supprimer(Magasin::Outbox, stockee.id);
                });
            } else {
                // Le retrait n'attend pas le disque : perdu par une coupure, l'opération
                // repart avec sa clé et le serveur y répond sans la refaire.
                m_base.supprimerSansSynchro(Magasin::Outbox, stockee.id);
            }
            suivreCompte(avant, -1);
            ++bilan.envoyees;
            m_refus401.reset();
            prevenir();
            continue;
        }
        if (status == 401) {
            // Renouvellement refusé : la session est morte ; rien n'est refusé pour autant.
            qCWarning(journalFile) << "passe arrêtée : session refusée (401)";
            m_refus401 = m_jetons ? std::optional<quint64>(m_jetons->version()) : std::nullopt;
            noterRaison(stockee, QStringLiteral("Session expirée : reconnectez-vous."));
            bilan.interrompue = true;
            break;
        }
        if (estPassagere(status)) {
            const int n = stockee.tentatives + 1;
            qCWarning(journalFile) << "panne passagère" << status << "pour" << stockee.methode << journal::cheminJournal(stockee.chemin)
                                   << "essai" << n;
            if (n >= limiteTentatives) {
                const QString message = messageRefus(reponse.data);
                refuserOperation(stockee, status,
                                 message.isEmpty() ? QStringLiteral("Erreur serveur %1.").arg(status) : message);
                ++bilan.echecs;
                continue;
            }
            if (reponse.reessayerApresMs)
                m_pasAvant[stockee.id] = m_horloge().addMSecs(*reponse.reessayerApresMs);
            Operation suivante = stockee;
            suivante.tentatives = n;
            // 502 et 504 : une passerelle a pu transmettre l'écriture au serveur.
            if (status == 502 || status == 504)
                suivante.envoiIncertain = true;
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
        qCWarning(journalFile) << "opération refusée" << status << stockee.methode << journal::cheminJournal(stockee.chemin);
        refuserOperation(stockee, status, message.isEmpty() ? QStringLiteral("Refusé (%1).").arg(status) : message);
        ++bilan.echecs;
    }

    // Le délai de reprise part de la fin de cette passe ; toute autre issue le lève.
    if (pannePassagere)
        m_dernierePanne = m_horloge();
    else if (!sessionFinie)
        m_dernierePanne.reset();
    prevenir();
    bilan.restantes = nombreEnAttente();
    co_return bilan;
}

} // namespace cerulia
