#pragma once

// Le cœur complet branché sur le faux serveur : réglages et coffre en mémoire, base
// SQLite en mémoire, transport réel, file avec son envoyeur, écriture hors ligne,
// politique de requêtes et objet API.

#include "core/api/api.h"
#include "core/api/politique_requetes.h"
#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "support/faux_serveur.h"
#include "support/json_lisible.h"

#include <QJsonDocument>

#include <memory>

namespace cerulia::tests {

inline QJsonValue jj(const char *texte)
{
    return jsonLisible(texte);
}

inline QByteArray compact(const QJsonValue &v)
{
    return texteJson(v);
}

struct MondeApi
{
    // fichierBase : une base dans ce fichier (les pages lues s'écrivent alors sur le fil de
    // travail), sinon en mémoire.
    explicit MondeApi(DelaisPolitique delais = {}, const QString &fichierBase = {})
        : base(fichierBase.isEmpty() ? BaseLocale::enMemoire() : BaseLocale::ouvrirFichier(fichierBase))
    {
        if (!serveur.demarrer())
            qFatal("faux serveur : démarrage impossible");
        parametres.ecrire(QString::fromLatin1(cles::adresseServeur), serveur.adresse(QStringLiteral("/api")));
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        jetons.set(QStringLiteral("jeton-acces"), QStringLiteral("jeton-renouvellement"));
        outbox.definirEnvoyeur(envoyeurTransport(transport));
        politique = std::make_unique<PolitiqueRequetes>(transport, cache, outbox, ecriture, delais);
        api = std::make_unique<Api>(*politique);
    }

    std::unique_ptr<BaseLocale> base;
    FauxServeur serveur;
    ParametresMemoire parametres;
    Proprietaire proprietaire{parametres};
    CoffreMemoire coffre;
    Jetons jetons{coffre, parametres};
    Connectivite connectivite;
    AdresseServeur adresse{parametres};
    Transport transport{adresse, jetons, connectivite};
    CacheLecture cache{*base, proprietaire};
    Outbox outbox{*base, proprietaire, connectivite};
    EcritureHorsLigne ecriture{*base, cache, outbox};
    std::unique_ptr<PolitiqueRequetes> politique;
    std::unique_ptr<Api> api;

    // La donnée en cache, ou Undefined sans entrée.
    QJsonValue page(const QString &chemin)
    {
        const auto entree = cache.lire(chemin);
        return entree ? entree->data : QJsonValue(QJsonValue::Undefined);
    }
};

} // namespace cerulia::tests
