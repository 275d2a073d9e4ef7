#pragma once

#include "core/horodatage.h"
#include "core/outbox/appliers.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace cerulia {

class BaseLocale;
class CacheLecture;
class Outbox;

// L'écriture hors ligne d'une requête qui n'a pas pu partir : les correctifs du cache
// ET la mise en file forment une seule transaction de la base locale. Une panne (de
// courant, du disque) laisse donc ou bien la vente visible et en file, ou bien rien :
// jamais une vente affichée qui ne partira pas, ni une écriture en file sans son effet.
class EcritureHorsLigne
{
public:
    EcritureHorsLigne(BaseLocale &base, CacheLecture &cache, Outbox &outbox, Horloge horloge = {});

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
    QJsonValue ecrireLecture(const QString &chemin, const QJsonValue &valeur);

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
};

} // namespace cerulia
