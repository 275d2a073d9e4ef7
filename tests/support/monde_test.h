#pragma once

// Un monde complet pour les tests d'écrans : le vrai cœur (politique, file, transport HTTP)
// devant un faux serveur sur 127.0.0.1, avec réglages, base en mémoire, coffre en mémoire,
// temps piloté et avis réseau tenus par le test. Ces objets prêtés survivent aux cœurs
// créés dessus : recréer un cœur joue une réouverture du logiciel.
//
// Le faux serveur répond par défaut : « /health » 200, connexion d'un compte quelconque
// (rôle PATIENT pour un identifiant commençant par « patient »), « /pharmacies/me » avec
// l'officine du monde, son logo (404 tant qu'il est vide), listes vides, écritures 201.
// avant() peut prendre la main sur n'importe quelle requête.

#include "core/session/coeur.h"
#include "core/storage/base_locale.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "support/attente.h"
#include "support/faux_serveur.h"
#include "support/info_reseau_factice.h"
#include "support/socle_coeur.h"
#include "support/temps_factice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace cerulia::tests {

struct MondeTest
{
    FauxServeur serveur;
    ParametresMemoire parametres;
    std::unique_ptr<BaseLocale> base = BaseLocale::enMemoire();
    CoffreMemoire coffre;
    TempsFactice temps;
    InfoReseauFactice info;

    QJsonObject pharmacie{{QStringLiteral("id"), QStringLiteral("ph-1")},
                          {QStringLiteral("nom"), QStringLiteral("Pharmacie du Port")},
                          {QStringLiteral("adresse"), QStringLiteral("Boulbinet, Kaloum, Conakry")}};
    QByteArray logo; // image servie sous « /pharmacies/<id>/logo » ; vide : 404
    // Réponse prioritaire : rien laisse la réponse par défaut.
    std::function<std::optional<ReponseScriptee>(const RequeteRecue &)> avant;

    MondeTest()
    {
        if (!serveur.demarrer())
            qFatal("faux serveur : aucun port libre sur 127.0.0.1");
        serveur.definirGestionnaire([this](const RequeteRecue &r) { return repondre(r); });
    }

    QString adresse() const { return serveur.adresse(QStringLiteral("/api")); }

    ConfigurationCoeur configuration()
    {
        return configurationCoeur(parametres, *base, coffre, temps, info, adresse());
    }

    std::unique_ptr<Coeur> creerCoeur() { return attendre(Coeur::creer(configuration())); }

    // Une session laissée par une exécution précédente : jetons au coffre, propriétaire.
    void sessionMemorisee(const QString &compte) { memoriserSession(coffre, parametres, compte); }

    // Requêtes reçues, « MÉTHODE chemin », sondages de santé exclus.
    QStringList requetesHorsSante() const { return tests::requetesHorsSante(serveur); }

    static ReponseScriptee connexion(const QString &compte) { return reponseConnexion(compte); }

    ReponseScriptee repondre(const RequeteRecue &r)
    {
        if (avant) {
            if (auto reponse = avant(r))
                return *reponse;
        }
        const QString chemin = r.chemin.section(QLatin1Char('?'), 0, 0);
        if (chemin == QLatin1String("/api/health"))
            return ReponseScriptee::json(200, R"({"status":"ok"})");
        if (chemin == QLatin1String("/api/auth/login"))
            return connexion(QJsonDocument::fromJson(r.corps).object().value(QStringLiteral("identifiant")).toString());
        if (chemin == QLatin1String("/api/auth/register"))
            return ReponseScriptee::json(201, R"({"id":"nouvelle"})");
        if (chemin == QLatin1String("/api/pharmacies/me") && r.methode == "GET")
            return ReponseScriptee::json(200, QJsonDocument(pharmacie).toJson(QJsonDocument::Compact));
        if (chemin.startsWith(QLatin1String("/api/pharmacies/")) && chemin.endsWith(QLatin1String("/logo"))) {
            if (logo.isEmpty())
                return ReponseScriptee::json(404, R"({"message":"Aucun logo."})");
            ReponseScriptee image;
            image.status = 200;
            image.entetes = {{"Content-Type", "image/png"}};
            image.corps = logo;
            return image;
        }
        if (r.methode == "POST" || r.methode == "PATCH")
            return ReponseScriptee::json(201, R"({"id":"srv-1"})");
        if (chemin == QLatin1String("/api/officine/caisse/courante"))
            return ReponseScriptee::vide(204);
        return pageVide(chemin);
    }
};

} // namespace cerulia::tests
