#include "core/session/offline_provider.h"

#include "core/api/api.h"
#include "core/horodatage.h"
#include "core/info_reseau.h"
#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/storage/base_locale.h"
#include "core/temps.h"
#include "core/transport/jetons.h"
#include "core/travail.h"

#include <QJsonObject>

#include <exception>
#include <functional>
#include <iterator>

namespace cerulia {

namespace {

const QString cleDerniereSynchro = QStringLiteral("lastSync");

// Une page relue d'avance : son échec n'arrête pas les suivantes. Sa valeur, dont personne
// ne veut (seul compte le cache rempli), est libérée hors du fil : les 50 000 lots d'une
// grande officine y prendraient des dizaines de ms.
template <class F>
QCoro::Task<void> sansEchec(F appel)
{
    try {
        auto valeur = co_await appel();
        relacherAuTravail(std::move(valeur));
    } catch (...) {
    }
}

// Tâches lancées sans attendre leur issue : personne ne les attend, rien ne doit fuir.
QCoro::Task<void> synchroDetachee(QPointer<OfflineProvider> soi)
{
    if (!soi)
        co_return;
    try {
        (void)co_await soi->synchroniser();
    } catch (...) {
        // Le rejeu s'est arrêté : la file garde ses opérations, le prochain déclencheur réessaie.
    }
}

QCoro::Task<void> sondageDetache(QPointer<OfflineProvider> soi)
{
    if (soi)
        (void)co_await soi->sonder();
}

} // namespace

OfflineProvider::OfflineProvider(DependancesSynchro dependances, QObject *parent)
    : QObject(parent), m_dep(dependances)
{
    // 1. Suivre la paire (réseau, forcé).
    m_etat = m_dep.connectivite.etat();
    m_desabonnerConnexion = m_dep.connectivite.subscribe(
        [this](const EtatConnexion &etat) { suivreConnexion(etat); });

    // 2. Anciennes ventes hors ligne d'abord : les premiers compteurs les montrent déjà.
    try {
        m_dep.outbox.migrerVentesHorsLigne(m_dep.parametres);
    } catch (const std::exception &) {
        // Base locale en panne : la clé reste, la migration sera retentée au prochain démarrage.
    }
    lireDerniereSynchro();
    rafraichirCompteurs();
    m_desabonnerOutbox = m_dep.outbox.abonnerOutbox([this] { rafraichirCompteurs(); });

    // 3. Sonder tout de suite puis toutes les 20 s, et à chaque retour du réseau annoncé.
    m_minuteurSondage = m_dep.temps.creerMinuteur(true);
    connect(m_minuteurSondage.get(), &Minuteur::echeance, this, &OfflineProvider::lancerSondage);
    connect(&m_dep.infoReseau, &InfoReseau::disponibiliteChangee, this, [this](bool disponible) {
        if (disponible) {
            lancerSondage();
        } else {
            ++m_pertesAnnoncees;
            m_dep.connectivite.setReseau(false);
        }
    });
    m_minuteurSondage->demarrer(periodeSondage);
    lancerSondage();

    // 4. Une synchronisation au démarrage, puis à chaque changement de la paire.
    if (!m_dep.connectivite.horsLigne())
        lancerSynchro();

    // 5. Lecture d'avance pendant la session.
    m_minuteurPrechargement = m_dep.temps.creerMinuteur(true);
    connect(m_minuteurPrechargement.get(), &Minuteur::echeance, this,
            &OfflineProvider::tickPrechargement);
    connect(&m_dep.session, &AuthProvider::sessionChangee, this, &OfflineProvider::suivreSession);
    if (m_dep.session.isAuthed()) {
        m_minuteurPrechargement->demarrer(periodePrechargement);
        tickPrechargement();
    }
}

OfflineProvider::~OfflineProvider()
{
    if (m_desabonnerConnexion)
        m_desabonnerConnexion();
    if (m_desabonnerOutbox)
        m_desabonnerOutbox();
}

void OfflineProvider::suivreConnexion(const EtatConnexion &etat)
{
    m_etat = etat;
    Q_EMIT etatChange();
    if (!etat.horsLigne())
        lancerSynchro();
}

void OfflineProvider::suivreSession()
{
    ++m_generationSession;
    // Une relecture en cours s'arrête d'elle-même : elle ne retient pas celle du nouveau compte.
    m_prechargementMinuteEnCours = false;
    if (m_prechargement) {
        m_prechargement.reset();
        Q_EMIT prechargementChange();
    }
    // Le propriétaire a pu changer : les compteurs sont ceux du compte connecté.
    rafraichirCompteurs();
    if (m_dep.session.isAuthed()) {
        m_minuteurPrechargement->demarrer(periodePrechargement);
        tickPrechargement();
    } else {
        m_minuteurPrechargement->arreter();
    }
}

void OfflineProvider::rafraichirCompteurs()
{
    try {
        const int pending = m_dep.outbox.nombreEnAttente();
        QList<Refus> echecs = m_dep.outbox.operationsRefusees();
        m_pending = pending;
        m_echecs = std::move(echecs);
    } catch (const std::exception &) {
        // Base locale en panne : on garde les derniers compteurs connus.
        return;
    }
    Q_EMIT etatChange();
}

void OfflineProvider::lireDerniereSynchro()
{
    try {
        const auto enregistrement = m_dep.base.get(Magasin::Meta, cleDerniereSynchro);
        const QString at = enregistrement ? enregistrement->value(QStringLiteral("at")).toString() : QString();
        if (!at.isEmpty())
            m_lastSync = at;
    } catch (const std::exception &) {
    }
}

void OfflineProvider::forcerHorsLigne(bool force)
{
    m_dep.connectivite.setForce(force);
}

void OfflineProvider::lancerSynchro()
{
    synchroDetachee(QPointer<OfflineProvider>(this));
}

void OfflineProvider::lancerSondage()
{
    sondageDetache(QPointer<OfflineProvider>(this));
}

QCoro::Task<bool> OfflineProvider::sonder()
{
    // L'avis de la plateforme n'est qu'un indice, jamais un veto : sans réseau annoncé, le
    // ping part quand même (serveur sur la boucle locale, route revenue sans avis…).
    QPointer<OfflineProvider> soi(this);
    const quint64 pertes = m_pertesAnnoncees;
    bool joignable = false;
    try {
        joignable = co_await m_dep.api.ping();
    } catch (...) {
        joignable = false;
    }
    if (!soi)
        co_return joignable;
    // Perte annoncée pendant le ping : cet avis, plus récent que la requête, l'emporte ;
    // le sondage suivant tranchera.
    if (m_pertesAnnoncees != pertes)
        joignable = false;
    m_dep.connectivite.setReseau(joignable);
    co_return joignable;
}

QCoro::Task<int> OfflineProvider::synchroniser(bool explicite)
{
    // Sans jeton (session fermée), la file d'un ancien compte attend son retour.
    if (m_dep.connectivite.horsLigne() || !m_dep.jetons.access())
        co_return 0;

    QPointer<OfflineProvider> soi(this);
    ++m_synchros;
    Q_EMIT etatChange();
    int envoyees = 0;
    try {
        const BilanRejeu bilan = co_await m_dep.outbox.rejouerOutbox(explicite);
        if (!soi)
            co_return bilan.envoyees;
        envoyees = bilan.envoyees;
        if (envoyees > 0) {
            const QString at = horodatageIso(m_dep.temps.maintenant());
            m_dep.base.put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), cleDerniereSynchro},
                                                      {QStringLiteral("at"), at}});
            m_lastSync = at;
            Q_EMIT etatChange();
            co_await prechargerPages();
            if (!soi)
                co_return envoyees;
        }
        rafraichirCompteurs();
    } catch (...) {
        if (soi) {
            --m_synchros;
            Q_EMIT etatChange();
        }
        throw;
    }
    --m_synchros;
    Q_EMIT etatChange();
    co_return envoyees;
}

void OfflineProvider::tickPrechargement()
{
    if (m_dep.connectivite.horsLigne() || m_prechargementMinuteEnCours)
        return;
    try {
        // Des opérations en file : la relecture attendra qu'elles soient parties.
        if (m_dep.outbox.nombreEnAttente() > 0)
            return;
    } catch (const std::exception &) {
        return;
    }
    prechargementMinute();
}

QCoro::Task<void> OfflineProvider::prechargementMinute()
{
    QPointer<OfflineProvider> soi(this);
    const quint64 generation = m_generationSession;
    m_prechargementMinuteEnCours = true;
    co_await prechargerPages();
    if (soi && m_generationSession == generation)
        m_prechargementMinuteEnCours = false;
}

QCoro::Task<void> OfflineProvider::prechargerPages()
{
    // Même période que la page des rapports par défaut : aujourd'hui et les 29 jours
    // d'avant, en dates UTC, pour que son premier appel trouve le rapport en cache.
    const QDateTime maintenant = m_dep.temps.maintenant().toUTC();
    const QDate au = maintenant.date();
    const QDate du = maintenant.addMSecs(-qint64(joursAvantRapport) * 86400000).date();

    // Une connexion ou une déconnexion arrête la relecture : les pages suivantes
    // seraient écrites sous le compte d'un autre, ou refusées sans jeton.
    QPointer<OfflineProvider> soi(this);
    const quint64 generation = m_generationSession;
    const auto interrompue = [&] { return !soi || m_generationSession != generation; };
    // La progression se voit dans la barre de connectivité : une étape par page lue.
    const quint64 passe = ++m_passesPrechargement;
    const auto avancer = [&](int faites) {
        if (!interrompue() && passe == m_passesPrechargement) {
            m_prechargement = Progression{faites, nombrePagesPrechargees};
            Q_EMIT prechargementChange();
        }
    };
    avancer(0);
    Api &api = m_dep.api;
    const std::function<QCoro::Task<void>()> etapes[] = {
        [&api] { return sansEchec([&api] { return api.maPharmacie(); }); },
        [&api] { return sansEchec([&api] { return api.catalogue(); }); },
        [&api] { return sansEchec([&api] { return api.clients(); }); },
        [&api] { return sansEchec([&api] { return api.fournisseurs(); }); },
        [&api] { return sansEchec([&api] { return api.dashboard(); }); },
        [&api] { return sansEchec([&api] { return api.caisseCourante(); }); },
        [&api] { return sansEchec([&api] { return api.ventes(); }); },
        [&api] { return sansEchec([&api] { return api.credits(); }); },
        [&api] { return sansEchec([&api] { return api.lots(); }); },
        [&api] { return sansEchec([&api] { return api.alertes(); }); },
        [&api] { return sansEchec([&api] { return api.mouvements(); }); },
        [&api] { return sansEchec([&api] { return api.commandes(); }); },
        [&api, du, au] { return sansEchec([&api, du, au] { return api.rapports(du, au); }); },
    };
    static_assert(std::size(etapes) == nombrePagesPrechargees);
    int faites = 0;
    for (const auto &etape : etapes) {
        co_await etape();
        if (interrompue())
            co_return;
        avancer(++faites);
    }
    if (passe == m_passesPrechargement) {
        m_prechargement.reset();
        Q_EMIT prechargementChange();
    }
}

} // namespace cerulia
