// Cible : les applicateurs hors ligne sur des pages en cache quelconques. L'entrée est un
// objet JSON { "methode", "chemin", "corps", "cache": { chemin: donnée, … } } ; les pages sont
// mises en cache puis l'écriture est appliquée comme hors ligne.
#include "core/outbox/appliers.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

using namespace cerulia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    // Une base en mémoire pour tout le processus, vidée à chaque entrée.
    static ParametresMemoire parametres = [] {
        ParametresMemoire p;
        p.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        return p;
    }();
    static Proprietaire proprietaire(parametres);
    static std::unique_ptr<BaseLocale> base = BaseLocale::enMemoire();
    static CacheLecture cache(*base, proprietaire);

    const QJsonObject e =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(donnees), qsizetype(taille))).object();
    try {
        base->vider(Magasin::Cache);
        const QJsonObject pages = e.value(QStringLiteral("cache")).toObject();
        for (auto it = pages.begin(); it != pages.end(); ++it)
            cache.ecrire(it.key(), it.value());
        const QJsonValue corps = e.value(QStringLiteral("corps"));
        static_cast<void>(appliquerHorsLigne(cache, e.value(QStringLiteral("methode")).toString(),
                                             e.value(QStringLiteral("chemin")).toString(),
                                             corps.isUndefined() ? std::nullopt : std::optional<QJsonValue>(corps)));
    } catch (const std::exception &) {
        // Refus documenté (ErreurStockage, corps invalide) : acceptable.
    }
    return 0;
}
