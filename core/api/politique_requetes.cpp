#include "core/api/politique_requetes.h"

#include "core/journal.h"
#include "core/outbox/appliers.h"
#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/cache_lecture.h"
#include "core/transport/connectivite.h"
#include "core/transport/erreurs.h"
#include "core/texte_json.h"
#include "core/transport/jetons.h"

namespace cerulia {

using namespace Qt::StringLiterals;

namespace {

bool estSucces(int status)
{
    return status >= 200 && status <= 299;
}

ErreurApi erreurMessage(const char *message)
{
    return ErreurApi(QString::fromUtf8(message), 0);
}

// Refus du serveur : son message, ou « Erreur serveur. », avec le statut HTTP.
ErreurApi refus(const ReponseBrute &reponse)
{
    return ErreurApi(messageErreur(reponse.data, QString::fromUtf8(messages::erreurServeur)),
                     reponse.status);
}

// Ce que rend un succès : rien pour 204, sinon la réponse (null quand elle était vide).
QJsonValue valeurSucces(const ReponseBrute &reponse)
{
    return reponse.status == 204 ? QJsonValue(QJsonValue::Null) : reponse.data;
}

} // namespace

PolitiqueRequetes::PolitiqueRequetes(Transport &transport, CacheLecture &cache, Outbox &outbox,
                                     EcritureHorsLigne &horsLigne, DelaisPolitique delais)
    : m_transport(transport)
    , m_connectivite(transport.connectivite())
    , m_cache(cache)
    , m_outbox(outbox)
    , m_horsLigne(horsLigne)
    , m_delais(delais)
{
}

QCoro::Task<QJsonValue> PolitiqueRequetes::requeteApi(QString chemin, OptionsApi options)
{
    if (options.method.isEmpty() || options.method == u"GET"_s)
        co_return co_await lireDonnees(std::move(chemin), options.auth);
    co_return co_await ecrireDonnees(std::move(options.method), std::move(chemin),
                                     std::move(options.body), options.auth);
}

std::function<void()> PolitiqueRequetes::abonnerCopiesServies(AbonneCopie abonne)
{
    const int numero = m_prochainAbonne++;
    m_abonnesCopies.emplace(numero, std::move(abonne));
    return [this, numero] { m_abonnesCopies.erase(numero); };
}

QJsonValue PolitiqueRequetes::servirCopie(const QString &chemin, const EntreeLue &entree)
{
    // Copie : un abonné peut se retirer pendant l'appel.
    const auto abonnes = m_abonnesCopies;
    for (const auto &[numero, abonne] : abonnes)
        abonne(chemin, entree.at);
    return entree.data;
}

QCoro::Task<void> PolitiqueRequetes::rejouerAvant(bool avantEcriture)
{
    try {
        co_await m_outbox.rejouerSiEnLigne(avantEcriture);
    } catch (const ErreurReseau &) {
        // Le rejeu a perdu le réseau : l'état de connexion le dit déjà.
    }
}

QCoro::Task<QJsonValue> PolitiqueRequetes::lireDonnees(QString chemin, bool auth)
{
    // La lecture appartient à la session qui l'a lancée : finie entre-temps, sa réponse
    // n'est écrite nulle part (elle irait sous le compte suivant).
    const Jetons &jetons = m_transport.jetons();
    const quint64 epoque = jetons.epoque();
    const auto sessionFinie = [&] { return auth && jetons.epoque() != epoque; };

    // Seule l'existence de la copie en cache est lue d'abord : sa donnée (50 000 produits)
    // n'est relue, sur le fil de travail, que si elle sert.
    bool enCache = false;
    if (auth) {
        enCache = m_cache.existe(chemin);
        if (m_connectivite.horsLigne()) {
            QJsonValue copie = co_await copieEnCache(chemin, enCache, messages::jamaisOuverte);
            co_return copie;
        }
        // La file part d'abord : la réponse du serveur en tiendra compte.
        co_await rejouerAvant(false);
        if (sessionFinie())
            throw erreurMessage(messages::sessionTerminee);
        if (m_connectivite.horsLigne()) {
            QJsonValue copie = co_await copieEnCache(chemin, enCache, messages::injoignableSansCache);
            co_return copie;
        }
    }

    OptionsRequete options;
    options.auth = auth;
    options.delai = enCache ? m_delais.lectureAvecCache : m_delais.lectureSansCache;

    std::optional<ReponseBrute> reponse;
    try {
        reponse = co_await m_transport.requeteAuthentifiee(u"GET"_s, chemin, std::nullopt, options);
    } catch (const ErreurReseau &) {
        qCInfo(journalTransport) << "GET" << journal::cheminJournal(chemin) << ": pas de réponse";
    }
    if (sessionFinie())
        throw erreurMessage(messages::sessionTerminee);

    // Un succès dont le corps n'est pas du JSON (portail captif, réponse coupée) n'est
    // jamais gardé : il vaut une absence de réponse.
    const bool illisible = reponse && estSucces(reponse->status) && reponse->illisible;
    if (reponse && !estPasserelleIndisponible(reponse->status) && !illisible) {
        if (!estSucces(reponse->status)) {
            qCInfo(journalTransport) << "GET" << journal::cheminJournal(chemin) << ": refus" << reponse->status;
            throw refus(*reponse); // un refus n'est jamais masqué par le cache
        }
        QJsonValue valeur = valeurSucces(*reponse);
        reponse.reset(); // pas deux copies de la page en mémoire
        if (auth) {
            m_connectivite.setReseau(true);
            // Les opérations encore en file restent visibles sur la page relue.
            valeur = co_await m_horsLigne.ecrireLecture(chemin, std::move(valeur));
            if (sessionFinie())
                throw erreurMessage(messages::sessionTerminee);
        }
        co_return valeur;
    }

    // Pas de réponse, une passerelle indisponible ou une réponse illisible. Une réponse
    // illisible vient d'un serveur (ou d'un portail) qui a répondu : l'état du réseau reste
    // celui que la sonde décide, et les écritures continuent de partir.
    if (illisible)
        qCWarning(journalTransport) << "GET" << journal::cheminJournal(chemin) << ": réponse illisible" << reponse->status
                                    << (enCache ? "(copie en cache servie)" : "(aucune copie)");
    else
        m_connectivite.setReseau(false);
    const char *sinon = illisible ? messages::reponseIllisible : messages::injoignableSansCache;
    QJsonValue copie = co_await copieEnCache(chemin, enCache, sinon);
    co_return copie;
}

QCoro::Task<QJsonValue> PolitiqueRequetes::copieSeule(QString chemin)
{
    std::optional<EntreeLue> lue;
    if (m_cache.existe(chemin))
        lue = co_await m_horsLigne.lireCache(chemin);
    if (!lue)
        throw erreurMessage(messages::jamaisOuverte);
    co_return std::move(lue->data);
}

QCoro::Task<QJsonValue> PolitiqueRequetes::copieEnCache(QString chemin, bool enCache, const char *sinon)
{
    std::optional<EntreeLue> lue;
    if (enCache)
        lue = co_await m_horsLigne.lireCache(chemin);
    if (!lue)
        throw erreurMessage(sinon);
    co_return servirCopie(chemin, *lue);
}

QCoro::Task<QJsonValue> PolitiqueRequetes::ecrireDonnees(QString methode, QString chemin,
                                                         std::optional<QJsonValue> corps, bool auth)
{
    if (auth)
        co_return co_await ecritureAuthentifiee(std::move(methode), std::move(chemin), std::move(corps));
    co_return co_await ecritureAnonyme(std::move(methode), std::move(chemin), std::move(corps));
}

QCoro::Task<QJsonValue> PolitiqueRequetes::ecritureAuthentifiee(QString methode, QString chemin,
                                                                std::optional<QJsonValue> corps)
{
    // Une seule clé pour la tentative et l'opération en file : si la réponse s'est perdue
    // après traitement, le serveur reconnaît le rejeu.
    const QString cle = nouvelUuid();
    const Jetons &jetons = m_transport.jetons();
    const quint64 epoque = jetons.epoque();

    // Les opérations en attente passent avant la nouvelle écriture.
    co_await rejouerAvant(true);
    if (jetons.epoque() != epoque)
        throw erreurMessage(messages::sessionTerminee);
    // La file s'est arrêtée sur un 401 que le renouvellement n'a pas levé : la session est
    // morte. Rien de neuf ne part en file ; celles qui attendent ne sont pas refusées.
    if (m_outbox.sessionRefusee())
        throw ErreurApi(QString::fromUtf8(messageSessionExpiree), 401);

    // Une écriture qui nomme un id local encore sans id du serveur (la vente d'un client
    // créé hors ligne) attend derrière la file ; toute autre part directement, même si
    // la file est arrêtée sur une panne passagère. Un id local déjà connu est remplacé.
    const TableRemap table = m_outbox.lireRemap();
    const QString cheminEnvoye = substituerIds(chemin, table);
    const std::optional<QJsonValue> corpsEnvoye
        = corps ? std::optional<QJsonValue>(substituerIds(*corps, table)) : std::nullopt;
    const bool derriereLaFile = contientIdLocal(cheminEnvoye)
        || (corpsEnvoye && contientIdLocal(QString::fromUtf8(texteJson(*corpsEnvoye))));

    bool envoiIncertain = false;
    if (!m_connectivite.horsLigne() && !derriereLaFile) {
        OptionsRequete options;
        options.auth = true;
        options.entetes.append({QByteArrayLiteral("Idempotency-Key"), cle.toUtf8()});
        options.delai = m_delais.ecriture;

        std::optional<ReponseBrute> reponse;
        const quint64 repere = m_cache.repere();
        try {
            reponse = co_await m_transport.requeteAuthentifiee(methode, cheminEnvoye, corpsEnvoye, options);
        } catch (const ErreurReseau &) {
        }
        if (reponse && !estPasserelleIndisponible(reponse->status)) {
            if (!estSucces(reponse->status)) {
                qCInfo(journalTransport) << methode << journal::cheminJournal(chemin) << ": refus" << reponse->status;
                throw refus(*reponse); // refusée : rien en file, la page dit pourquoi
            }
            QJsonValue valeur = valeurSucces(*reponse);
            if (jetons.epoque() == epoque) {
                m_connectivite.setReseau(true);
                co_await mettreAJourCache(methode, cheminEnvoye, corpsEnvoye, valeur, repere);
            }
            co_return valeur;
        }
        // Sans réponse, ou par une passerelle (502, 504), le serveur l'a peut-être reçue.
        envoiIncertain = !reponse || reponse->status != 503;
        qCInfo(journalTransport) << methode << journal::cheminJournal(chemin) << ": pas de réponse, écriture hors ligne";
        if (jetons.epoque() != epoque)
            throw erreurMessage(messages::sessionTerminee); // jamais en file sous un autre compte
        m_connectivite.setReseau(false);
    }

    // Hors ligne, derrière la file, ou la tentative n'a pas eu de réponse : correctifs du
    // cache et mise en file, avec la clé de la tentative, en une seule transaction.
    const auto resultat = m_horsLigne.ecrireHorsLigne(methode, chemin, corps, cle, envoiIncertain);
    if (!resultat)
        throw erreurMessage(messages::connexionNecessaire);
    co_return resultat->reponse;
}

QCoro::Task<void> PolitiqueRequetes::mettreAJourCache(QString methode, QString chemin,
                                                      std::optional<QJsonValue> corps, QJsonValue reponse,
                                                      quint64 repere)
{
    // Ce que l'utilisateur vient de faire en ligne se voit aussi hors ligne : les pages en
    // cache qu'elle change sont corrigées avant que la page ne se relise. L'écriture est
    // faite sur le serveur : une panne de la base locale ne doit pas la faire croire ratée.
    // Les pages lues avant, encore en route vers le cache (fil de travail), y sont d'abord :
    // la correction ne passe jamais sous une page plus ancienne.
    co_await m_horsLigne.attendreEcritures();
    QStringList aRelire;
    try {
        aRelire = m_horsLigne.ecrireEnLigne(methode, chemin, corps, reponse, repere);
    } catch (const std::exception &e) {
        qCWarning(journalTransport) << methode << chemin << ": cache non corrigé après l'écriture :" << e.what();
    }
    // Pages oubliées (commandes) : relues tout de suite ; sans réseau, elles restent
    // absentes et se disent « pas encore ouvertes » plutôt que fausses.
    for (const QString &page : aRelire) {
        try {
            co_await lireDonnees(page);
        } catch (const std::exception &) {
        }
    }
}

QCoro::Task<QJsonValue> PolitiqueRequetes::ecritureAnonyme(QString methode, QString chemin,
                                                           std::optional<QJsonValue> corps)
{
    // Connexion, inscription, code à usage unique : tentées même hors ligne forcé, sans
    // toucher à l'état de connexion.
    std::optional<ReponseBrute> reponse;
    try {
        OptionsRequete options;
        options.delai = m_delais.ecriture;
        reponse = co_await m_transport.requeteBrute(methode, chemin, corps, options);
    } catch (const ErreurReseau &) {
    }
    if (!reponse)
        throw erreurMessage(messages::connexionImpossible);
    if (!estSucces(reponse->status))
        throw refus(*reponse);
    co_return reponse->data;
}

} // namespace cerulia
