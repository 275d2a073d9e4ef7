#pragma once

#include "core/horodatage.h"
#include "core/outbox/appliers.h"
#include "core/storage/cache_lecture.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace cerulia {

class BaseLocale;
class CacheLecture;
class Outbox;
class TravailleurLecture;

// L'écriture hors ligne d'une requête qui n'a pas pu partir : les correctifs du cache
// ET la mise en file forment une seule transaction de la base locale. Une panne (de
// courant, du disque) laisse donc ou bien la vente visible et en file, ou bien rien :
// jamais une vente affichée qui ne partira pas, ni une écriture en file sans son effet.
class EcritureHorsLigne
{
public:
    EcritureHorsLigne(BaseLocale &base, CacheLecture &cache, Outbox &outbox, Horloge horloge = {});
    ~EcritureHorsLigne();

    // Rend la réponse de l'applicateur, ou rien quand aucun ne sert cette écriture (rien
    // n'est alors écrit). L'opération part en file avec la clé d'idempotence donnée, le
    // corps de l'applicateur (sinon celui reçu) et l'id local d'une création ; les
    // abonnés de la file sont prévenus après la validation. Une panne de la base lève
    // ErreurStockage et n'a rien laissé.
    // envoiIncertain : la tentative directe n'a pas eu de réponse (voir Operation).
    std::optional<ResultatHorsLigne> ecrireHorsLigne(const QString &methode, const QString &chemin,
                                                     const std::optional<QJsonValue> &corps,
                                                     const QString &cle, bool envoiIncertain = false);

    // Une page fraîchement lue du serveur : la réponse est écrite en cache, puis l'effet
    // hors ligne des opérations encore en file est rejoué sur cette seule entrée, dans
    // l'ordre de la file, sauf pour celles dont un envoi est resté sans réponse (le
    // serveur les montre peut-être déjà : les rejouer les compterait deux fois). Rend
    // la donnée de l'entrée ainsi obtenue, en une seule transaction.
    // Sur une base sur disque, ce travail (mise en texte, écriture, rejeu de la file) se
    // fait sur un fil de travail qui a sa propre connexion : le fil de l'interface ne
    // l'attend qu'en tournant.
    QCoro::Task<QJsonValue> ecrireLecture(QString chemin, QJsonValue valeur);
    // L'entrée du cache du propriétaire courant pour ce chemin, lue et analysée sur le fil
    // de travail (après les écritures demandées avant elle).
    QCoro::Task<std::optional<EntreeLue>> lireCache(QString chemin);
    // Attend que les pages lues jusqu'ici soient écrites (rien sur une base en mémoire).
    QCoro::Task<void> attendreEcritures();

    // Une écriture que le serveur vient d'accepter (chemin et corps tels qu'envoyés,
    // ids du serveur) : en une transaction, son applicateur est rejoué sur le cache avec
    // les ids du serveur et sa réponse prend la place de l'enregistrement fabriqué ;
    // sans applicateur, les pages qu'elle rend fausses sont oubliées. Les pages écrites
    // depuis repere (lues pendant l'envoi) ne sont pas touchées. Rend les listes oubliées
    // qui étaient en cache, à relire. Une panne de la base lève ErreurStockage.
    QStringList ecrireEnLigne(const QString &methode, const QString &chemin,
                              const std::optional<QJsonValue> &corps, const QJsonValue &reponse,
                              quint64 repere);

private:
    BaseLocale &m_base;
    CacheLecture &m_cache;
    Outbox &m_outbox;
    Horloge m_horloge;
    std::unique_ptr<TravailleurLecture> m_travailleur;
};

// Écrit une page lue dans base sous le propriétaire donné (at = maintenant), puis y rejoue
// l'effet des opérations en file de ce propriétaire (sauf celles dont un envoi est resté
// sans réponse), en une seule transaction ; rend la donnée obtenue. Ne touche que base :
// sert sur la connexion du fil de travail comme sur celle de l'interface.
QJsonValue ecrireLectureDans(BaseLocale &base, const QString &proprietaire, const QString &chemin, QJsonValue valeur,
                             const QDateTime &maintenant);
// L'entrée de ce propriétaire pour ce chemin dans base.
std::optional<EntreeLue> lireEntreeDans(BaseLocale &base, const QString &proprietaire, const QString &chemin);

} // namespace cerulia
