#pragma once

#include "core/transport/transport.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace cerulia {

class CacheLecture;
struct EntreeLue;
class Connectivite;
class EcritureHorsLigne;
class Outbox;

// Textes des échecs de la politique, montrés tels quels par les pages.
namespace messages {
inline constexpr const char *jamaisOuverte =
    "Cette page n'a pas encore été ouverte avec une connexion : ses données ne sont pas disponibles hors ligne.";
inline constexpr const char *injoignableSansCache =
    "Serveur injoignable et aucune donnée en mémoire pour cette page.";
inline constexpr const char *erreurServeur = "Erreur serveur.";
inline constexpr const char *connexionNecessaire =
    "Cette action nécessite une connexion à Internet : elle n'est pas possible hors ligne.";
inline constexpr const char *connexionImpossible = "Connexion impossible : le serveur est injoignable.";
inline constexpr const char *sessionTerminee =
    "La session a pris fin pendant l’opération : reconnectez-vous puis recommencez.";
inline constexpr const char *reponseIllisible =
    "Réponse illisible du serveur, et aucune donnée en mémoire pour cette page.";
} // namespace messages

struct OptionsApi
{
    QString method = QStringLiteral("GET");
    std::optional<QJsonValue> body; // absent pour une lecture
    bool auth = true;
};

// Délais des échanges, en millisecondes ; les tests les raccourcissent.
struct DelaisPolitique
{
    int lectureAvecCache = delaiCourt; // une copie peut répondre à la place du serveur
    int lectureSansCache = delaiStandard;
    int ecriture = delaiStandard;
};

// L'unique entrée des opérations du serveur (envois de fichiers exceptés) : elle choisit
// entre le serveur, le cache de lecture, l'écriture hors ligne mise en file, ou un échec
// expliqué. Sans état propre ; toute erreur qui en sort est une ErreurApi, sauf les pannes
// de la base locale qui passent telles quelles.
class PolitiqueRequetes
{
public:
    PolitiqueRequetes(Transport &transport, CacheLecture &cache, Outbox &outbox,
                      EcritureHorsLigne &horsLigne, DelaisPolitique delais = {});
    PolitiqueRequetes(const PolitiqueRequetes &) = delete;
    PolitiqueRequetes &operator=(const PolitiqueRequetes &) = delete;

    // « GET » suit la règle de lecture, toute autre méthode celle d'écriture. Rend la
    // réponse (ou la copie en cache, ou la réponse fabriquée hors ligne), null sans contenu.
    QCoro::Task<QJsonValue> requeteApi(QString chemin, OptionsApi options = {});
    QCoro::Task<QJsonValue> lireDonnees(QString chemin, bool auth = true);
    // La copie en cache seule, relue hors du fil de l'interface, sans rien demander au
    // serveur ni prévenir les abonnés : de quoi montrer une grande page pendant sa relecture.
    // Sans copie : ErreurApi « pas encore été ouverte ».
    QCoro::Task<QJsonValue> copieSeule(QString chemin);
    QCoro::Task<QJsonValue> ecrireDonnees(QString methode, QString chemin,
                                          std::optional<QJsonValue> corps, bool auth = true);

    Transport &transport() { return m_transport; }

    // Prévenu à chaque lecture servie par le cache à la place du serveur, avec le moment de
    // la dernière écriture complète de l'entrée (l'âge des données montrées). Rend la
    // fonction qui retire l'abonné.
    using AbonneCopie = std::function<void(const QString &chemin, const QString &at)>;
    std::function<void()> abonnerCopiesServies(AbonneCopie abonne);

private:
    QCoro::Task<QJsonValue> ecritureAuthentifiee(QString methode, QString chemin,
                                                 std::optional<QJsonValue> corps);
    QCoro::Task<QJsonValue> ecritureAnonyme(QString methode, QString chemin,
                                            std::optional<QJsonValue> corps);
    QCoro::Task<void> rejouerAvant(bool avantEcriture);
    // La copie en cache du chemin, relue sur le fil de travail ; sans elle, ErreurApi(sinon).
    QCoro::Task<QJsonValue> copieEnCache(QString chemin, bool enCache, const char *sinon);
    QJsonValue servirCopie(const QString &chemin, const EntreeLue &entree);
    QCoro::Task<void> mettreAJourCache(QString methode, QString chemin, std::optional<QJsonValue> corps,
                                       QJsonValue reponse, quint64 repere);

    Transport &m_transport;
    Connectivite &m_connectivite;
    CacheLecture &m_cache;
    Outbox &m_outbox;
    EcritureHorsLigne &m_horsLigne;
    DelaisPolitique m_delais;
    std::map<int, AbonneCopie> m_abonnesCopies;
    int m_prochainAbonne = 0;
};

} // namespace cerulia
