#pragma once
// Un poste sur une base dans un fichier, face au faux serveur : cache, file et écriture hors
// ligne montés comme au comptoir, une vente déjà en file (« cle-en-file ») pour le rejeu.
// Partagé par les pannes de disque des tests et leur campagne longue (bench/fiabilite).

#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/proprietaire.h"
#include "support/monde_transport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

namespace cerulia::tests {

struct MondeDisque : MondeTransport
{
    explicit MondeDisque(const QString &fichier) : base(BaseLocale::ouvrirFichier(fichier))
    {
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
    }
    std::unique_ptr<BaseLocale> base;
    Proprietaire proprietaire{parametres};
    CacheLecture cache{*base, proprietaire};
    Outbox outbox{*base, proprietaire, connectivite};
    EcritureHorsLigne ecriture{*base, cache, outbox};

    static QJsonObject venteEspeces(int quantite = 1)
    {
        return {{"lignes", QJsonArray{QJsonObject{{"medicamentId", "p1"}, {"quantite", quantite}}}},
                {"modePaiement", "ESPECES"}};
    }

    bool preparer()
    {
        if (!demarrer())
            return false;
        outbox.definirEnvoyeur(envoyeurTransport(*transport));
        serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{\"id\":\"v-9\"}"));
        cache.ecrire(QStringLiteral("/pharmacies/me/catalogue"),
                     QJsonArray{QJsonObject{{"id", "p1"}, {"libelle", "A"}, {"prix", "1000"}, {"stock", 50}, {"statut", "ACTIF"}}});
        cache.ecrire(QStringLiteral("/officine/ventes"), QJsonArray{});
        cache.ecrire(QStringLiteral("/officine/dashboard"), QJsonObject{{"ventesDuJour", QJsonObject{{"total", 0}, {"nombre", 0}}}});
        return ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), venteEspeces(),
                                        QStringLiteral("cle-en-file"))
            .has_value();
    }

    // Clés d'idempotence reçues par le serveur pour les ventes.
    QStringList clesRecues() const
    {
        QStringList cles;
        for (const RequeteRecue &r : serveur.requetes("POST", QStringLiteral("/api/officine/ventes")))
            cles << QString::fromUtf8(r.entete("idempotency-key"));
        return cles;
    }
};

} // namespace cerulia::tests
