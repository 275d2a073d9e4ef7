#pragma once

// Un cœur complet pour les tests de session : le vrai cœur (politique, file, transport
// HTTP) devant un faux serveur sur 127.0.0.1, avec des réglages, une base, un coffre,
// un temps et un avis réseau que le test tient. Réglages, base et coffre survivent au
// cœur : redemarrer() joue une fermeture puis une réouverture du logiciel.

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/horodatage.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "support/attente.h"
#include "support/faux_serveur.h"
#include "support/info_reseau_factice.h"
#include "support/socle_coeur.h"
#include "support/temps_factice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <memory>

namespace cerulia::tests {

// Les treize pages relues d'avance, dans l'ordre ; le rapport couvre le 1er mars 2024
// (UTC) et les 29 jours d'avant, année bissextile comprise.
inline QStringList pagesPrechargees()
{
    return {QStringLiteral("/api/pharmacies/me"),
            QStringLiteral("/api/pharmacies/me/catalogue"),
            QStringLiteral("/api/pharmacies/me/clients"),
            QStringLiteral("/api/officine/fournisseurs"),
            QStringLiteral("/api/officine/dashboard"),
            QStringLiteral("/api/officine/caisse/courante"),
            QStringLiteral("/api/officine/ventes"),
            QStringLiteral("/api/officine/credits"),
            QStringLiteral("/api/officine/stock/lots"),
            QStringLiteral("/api/officine/stock/alertes"),
            QStringLiteral("/api/officine/stock/mouvements"),
            QStringLiteral("/api/commandes"),
            QStringLiteral("/api/officine/rapports?du=2024-02-01&au=2024-03-01")};
}

struct MondeSession
{
    MondeSession()
    {
        if (!serveur.demarrer())
            qFatal("faux serveur : aucun port libre sur 127.0.0.1");
        serveur.definirGestionnaire([this](const RequeteRecue &r) { return repondre(r); });
    }
    ~MondeSession() { coeur.reset(); }

    FauxServeur serveur;
    ParametresMemoire parametres;
    std::unique_ptr<BaseLocale> base = BaseLocale::enMemoire();
    CoffreMemoire coffre;
    // 23 h 30 UTC : déjà le lendemain à Kiritimati (UTC+14), le fuseau des tests.
    TempsFactice temps{QDateTime(QDate(2024, 3, 1), QTime(23, 30), Qt::UTC)};
    InfoReseauFactice info;
    std::unique_ptr<Coeur> coeur;
    int prochainId = 0;
    // Vrai : « /health » ferme sans répondre (réseau réellement coupé).
    bool santeMuette = false;

    void demarrer()
    {
        coeur = attendre(
            Coeur::creer(configurationCoeur(parametres, *base, coffre, temps, info, serveur.adresse(QStringLiteral("/api")))));
    }
    void redemarrer()
    {
        coeur.reset();
        demarrer();
    }

    Api &api() { return coeur->api(); }
    AuthProvider &session() { return coeur->session(); }
    OfflineProvider &synchro() { return coeur->synchro(); }
    Outbox &outbox() { return coeur->outbox(); }
    Connectivite &connectivite() { return coeur->connectivite(); }

    // Une session laissée par une exécution précédente : jetons au coffre, propriétaire.
    void sessionMemorisee(const QString &compte) { memoriserSession(coffre, parametres, compte); }

    void connecter(const QString &compte)
    {
        attendre(session().login(compte, QStringLiteral("secret")));
    }

    // Une écriture faite hors ligne, en file pour le propriétaire courant.
    Operation enFile(const QString &nom)
    {
        Operation op;
        op.cle = QStringLiteral("cle-") + nom;
        op.methode = QStringLiteral("POST");
        op.chemin = QStringLiteral("/pharmacies/me/clients");
        op.corps = QJsonObject{{QStringLiteral("nom"), nom}};
        return outbox().mettreEnFile(op);
    }

    QStringList chemins(const QByteArray &methode = {}) const
    {
        QStringList liste;
        for (const auto &r : serveur.requetes())
            if (methode.isEmpty() || r.methode == methode)
                liste << r.chemin;
        return liste;
    }
    // Requêtes reçues hors sondages.
    QStringList cheminsHorsSondage() const { return requetesHorsSante(serveur); }
    // Attend la fin de la n-ième lecture d'avance : son rapport, dernière page, a été
    // demandé puis écrit en cache maintenant (la relecture est alors terminée).
    void attendrePrechargement(int n)
    {
        QTRY_VERIFY(serveur.nombre("GET", pagesPrechargees().constLast()) >= n);
        const QString rapport = pagesPrechargees().constLast().mid(4); // sans « /api »
        QTRY_VERIFY(coeur->cache().lire(rapport).value_or(EntreeLue{}).at == horodatageIso(temps.maintenant()));
    }
    int sondages() const { return serveur.nombre("GET", QStringLiteral("/api/health")); }

    // Laisse aller le cœur jusqu'au repos : plus aucun échange en route, plus de passe du
    // rejeu (borne de 5 s). Les minuteries sont factices : au repos, plus rien ne part.
    // Sert à montrer qu'une requête n'a PAS été envoyée.
    void laisserTourner() { QVERIFY(coeurAuRepos(*coeur)); }

    // Serveur par défaut : santé, connexion par compte, créations avec un id, pages vides.
    ReponseScriptee repondre(const RequeteRecue &r)
    {
        const QString chemin = r.chemin.section(QLatin1Char('?'), 0, 0);
        if (chemin == QLatin1String("/api/health"))
            return santeMuette ? ReponseScriptee::fermeture() : ReponseScriptee::json(200, R"({"status":"ok"})");
        if (chemin == QLatin1String("/api/auth/login") || chemin == QLatin1String("/api/auth/otp/verify")) {
            const QJsonObject corps = QJsonDocument::fromJson(r.corps).object();
            const QString compte = corps.value(QStringLiteral("identifiant"))
                                       .toString(corps.value(QStringLiteral("telephone")).toString());
            return reponseConnexion(compte);
        }
        if (r.methode == "POST" || r.methode == "PATCH")
            return ReponseScriptee::json(201, QByteArray(R"({"id":"srv-)")
                                                  + QByteArray::number(++prochainId) + "\"}");
        if (chemin == QLatin1String("/api/officine/caisse/courante"))
            return ReponseScriptee::vide(204);
        return pageVide(chemin);
    }
};

} // namespace cerulia::tests
