/*
 * Wires the real storage and offline-write classes together for a test. Cache, queue and writer
 * share one database, one owner and one clock, so what a test puts in the cache is what a later
 * write works on. Tests fill pages with mettre, act through appliquer or ecriture, then read back
 * with page.
 */
#pragma once

// Un monde hors ligne complet pour les tests : réglages en mémoire, base SQLite en
// mémoire, cache, file, écriture hors ligne, et une horloge que le test règle.

#include "core/outbox/appliers.h"
#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "core/transport/connectivite.h"
#include "support/json_lisible.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace cerulia::tests {

inline QJsonValue j(const char *texte)
{
    return jsonLisible(texte);
}

// Members are built in declaration order: base, proprietaire and horloge must stay above those
// that receive them.
struct MondeHorsLigne
{
    // Passing a database replaces the in-memory one; ownership moves here.
    explicit MondeHorsLigne(std::unique_ptr<BaseLocale> b = BaseLocale::enMemoire())
        : base(std::move(b))
    {
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    }

    ParametresMemoire parametres;
    Proprietaire proprietaire{parametres};
    std::unique_ptr<BaseLocale> base;
    QDateTime moment{QDate(2024, 3, 9), QTime(15, 30, 12, 345), Qt::UTC};
    // Reads moment at each call, so assigning moment shifts time for all users of the clock.
    Horloge horloge = [this] { return moment; };
    CacheLecture cache{*base, proprietaire, horloge};
    Connectivite connectivite{false};
    Outbox outbox{*base, proprietaire, connectivite, horloge};
    EcritureHorsLigne ecriture{*base, cache, outbox, horloge};

    void mettre(const QString &chemin, const QJsonValue &data) { cache.ecrire(chemin, data); }
    void mettre(const QString &chemin, const char *json) { cache.ecrire(chemin, j(json)); }

    // La donnée en cache, ou Undefined quand le chemin n'a pas d'entrée.
    QJsonValue page(const QString &chemin)
    {
        const auto entree = cache.lire(chemin);
        return entree ? entree->data : QJsonValue(QJsonValue::Undefined);
    }

    // Applies the change to the cache directly, without going through outbox or ecriture.
    std::optional<ResultatHorsLigne> appliquer(const QString &methode, const QString &chemin,
                                               const QJsonValue &corps)
    {
        return appliquerHorsLigne(cache, methode, chemin, corps, horloge);
    }
    std::optional<ResultatHorsLigne> appliquer(const QString &methode, const QString &chemin, const char *corps)
    {
        return appliquer(methode, chemin, j(corps));
    }
};

} // namespace cerulia::tests
