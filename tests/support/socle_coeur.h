#pragma once

// Pièces communes aux mondes qui montent le vrai cœur devant le faux serveur : la
// configuration sur des objets prêtés, une session laissée au coffre, la réponse de
// connexion par compte et les pages servies vides.

#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/transport/transport.h"
#include "core/storage/base_locale.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "support/attente.h"
#include "support/faux_serveur.h"
#include "support/info_reseau_factice.h"
#include "support/temps_factice.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTest>

namespace cerulia::tests {

inline ConfigurationCoeur configurationCoeur(ParametresMemoire &parametres, BaseLocale &base, CoffreMemoire &coffre,
                                             TempsFactice &temps, InfoReseauFactice &info, const QString &adresse)
{
    ConfigurationCoeur c;
    c.parametres = &parametres;
    c.base = &base;
    c.coffre = &coffre;
    c.temps = &temps;
    c.infoReseau = &info;
    c.adresseDefaut = adresse;
    return c;
}

// Une session laissée par une exécution précédente : jetons au coffre, propriétaire.
inline void memoriserSession(CoffreMemoire &coffre, ParametresMemoire &parametres, const QString &compte)
{
    attendre(coffre.ecrire(QString::fromLatin1(cles::jetonAcces), QStringLiteral("a-") + compte));
    attendre(coffre.ecrire(QString::fromLatin1(cles::jetonRenouvellement), QStringLiteral("r-") + compte));
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), compte);
}

// Connexion réussie du compte (rôle PATIENT pour un identifiant commençant par « patient »).
inline ReponseScriptee reponseConnexion(const QString &compte)
{
    const QString role = compte.startsWith(QLatin1String("patient")) ? QStringLiteral("PATIENT")
                                                                      : QStringLiteral("ADMIN_PHARMACIE");
    const QJsonObject reponse{
        {QStringLiteral("accessToken"), QStringLiteral("a-") + compte},
        {QStringLiteral("refreshToken"), QStringLiteral("r-") + compte},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), compte},
                                             {QStringLiteral("role"), role},
                                             {QStringLiteral("telephone"), QStringLiteral("+224620000000")},
                                             {QStringLiteral("tenantId"), QStringLiteral("t-") + compte}}}};
    return ReponseScriptee::json(200, QJsonDocument(reponse).toJson(QJsonDocument::Compact));
}

// Pages par défaut en lecture : « [] » pour les listes, « {} » pour le reste.
inline ReponseScriptee pageVide(const QString &chemin)
{
    static const QSet<QString> listes{
        QStringLiteral("/api/pharmacies/me/catalogue"), QStringLiteral("/api/pharmacies/me/clients"),
        QStringLiteral("/api/officine/fournisseurs"), QStringLiteral("/api/officine/ventes"),
        QStringLiteral("/api/officine/credits"), QStringLiteral("/api/officine/stock/lots"),
        QStringLiteral("/api/officine/stock/mouvements"), QStringLiteral("/api/commandes")};
    return ReponseScriptee::json(200, listes.contains(chemin) ? "[]" : "{}");
}

// Laisse aller le cœur jusqu'au repos : plus aucun échange en route, plus de passe du
// rejeu ni de synchronisation. Deux constats séparés par un tour de boucle : une suite
// lancée au retour d'une réponse a eu le temps de partir. Sert à montrer qu'une requête
// n'est PAS partie (au lieu d'une attente fixe), ou qu'une réponse tardive est arrivée.
inline bool coeurAuRepos(Coeur &coeur, int delai = 5000)
{
    const auto auRepos = [&coeur] {
        return coeur.transport().echangesEnCours() == 0 && !coeur.outbox().rejeuEnCours() && !coeur.synchro().syncing();
    };
    for (int constats = 0; constats < 2;) {
        if (!QTest::qWaitFor(auRepos, delai))
            return false;
        QCoreApplication::processEvents();
        constats = auRepos() ? constats + 1 : 0;
    }
    return true;
}

// La lecture d'avance du cœur (treize pages au démarrage, crédits et ventes compris) est
// finie : sa dernière page, les rapports, est partie, et le cœur est au repos. À attendre
// avant de compter les lectures d'une page ou de scripter une réponse servie une fois :
// sinon la lecture d'avance la prend ou non selon la charge de la machine.
inline bool lectureDAvanceFinie(Coeur &coeur, const FauxServeur &serveur, int delai = 10000)
{
    const auto rapportsDemandes = [&serveur] {
        for (const RequeteRecue &r : serveur.requetes())
            if (r.chemin.startsWith(QLatin1String("/api/officine/rapports")))
                return true;
        return false;
    };
    return QTest::qWaitFor(rapportsDemandes, delai) && coeurAuRepos(coeur, delai);
}

// Requêtes reçues, « MÉTHODE chemin », sondages de santé exclus.
inline QStringList requetesHorsSante(const FauxServeur &serveur)
{
    QStringList liste;
    for (const auto &r : serveur.requetes())
        if (r.chemin != QLatin1String("/api/health"))
            liste << QString::fromLatin1(r.methode) + QLatin1Char(' ') + r.chemin;
    return liste;
}

} // namespace cerulia::tests
