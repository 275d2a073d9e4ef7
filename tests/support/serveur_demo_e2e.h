#pragma once
// Le montage des tests de bout en bout : le serveur de démonstration (un processus, sa base
// dans un dossier temporaire à lui) et des postes devant lui, chacun avec ses réglages, sa
// base, son coffre, son temps, son avis réseau et le vrai cœur monté dessus. Arrêté puis
// relancé, le serveur garde son port et sa base : une coupure du réseau.

#include "serveur_demo_processus.h"

#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/base_locale.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "support/attente.h"
#include "support/info_reseau_factice.h"
#include "support/socle_coeur.h"
#include "support/temps_factice.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <exception>
#include <memory>

namespace cerulia::tests {

// Données de démonstration, hachage léger (connexions rapides) et le compte pharmacien du test.
inline QStringList optionsServeurDemo(const QString &telephone, const QString &motDePasse)
{
    return {QStringLiteral("--donnees-demo"), QStringLiteral("--hachage-leger"),
            QStringLiteral("--telephone-demo"), telephone,
            QStringLiteral("--mot-de-passe-demo"), motDePasse};
}

// Un poste de l'officine : ses objets prêtés, puis le cœur monté dessus. Créé une fois le
// serveur lancé : son horloge part après les données du serveur (échéances de routage…),
// comme au comptoir ; déclaré après le serveur, il s'éteint avant lui.
struct PosteDemo
{
    ParametresMemoire parametres;
    std::unique_ptr<BaseLocale> base;
    CoffreMemoire coffre;
    TempsFactice temps;
    InfoReseauFactice info;
    std::unique_ptr<Coeur> coeur;

    // Sans fichier, la base est en mémoire ; un fichier survit à la recréation du cœur.
    explicit PosteDemo(const QString &fichierBase = {}, const QDateTime &maintenant = QDateTime::currentDateTimeUtc())
        : base(fichierBase.isEmpty() ? BaseLocale::enMemoire() : BaseLocale::ouvrirFichier(fichierBase))
        , temps(maintenant)
    {
    }
    ~PosteDemo() { coeur.reset(); }
    PosteDemo(const PosteDemo &) = delete;
    PosteDemo &operator=(const PosteDemo &) = delete;

    ConfigurationCoeur configuration(const QString &adresseApi)
    {
        return configurationCoeur(parametres, *base, coffre, temps, info, adresseApi);
    }
    Api &api() { return coeur->api(); }
    OfflineProvider &synchro() { return coeur->synchro(); }
};

// Le serveur de démonstration d'un test, avec le compte pharmacien que le test utilise.
struct MondeDemo
{
    QTemporaryDir dossier;
    const QString telephone;
    const QString motDePasse;
    outils::ServeurDemo serveur;

    // Données de démonstration et le compte du test ; enPlus s'ajoute aux options.
    MondeDemo(const QString &telephone, const QString &motDePasse, const QStringList &enPlus = {})
        : telephone(telephone)
        , motDePasse(motDePasse)
        , serveur(QStringLiteral(CERULIA_SERVEUR_DEMO), dossier.filePath(QStringLiteral("serveur.sqlite")),
                  optionsServeurDemo(telephone, motDePasse) + enPlus)
    {
    }
    // Un serveur sans compte de démonstration : ces options seules.
    explicit MondeDemo(const QStringList &options)
        : serveur(QStringLiteral(CERULIA_SERVEUR_DEMO), dossier.filePath(QStringLiteral("serveur.sqlite")), options)
    {
    }

    QString fichier(const QString &nom) const { return dossier.filePath(nom); }
    QString adresseApi() const { return serveur.adresseApi(); }

    // Lance le serveur, ou le relance sur le même port et la même base ; faux avec la raison.
    bool lancer()
    {
        if (!dossier.isValid())
            return echec("dossier temporaire indisponible");
        return serveur.lancer() || echec(serveur.journal());
    }

    // Monte le cœur du poste (s'il ne l'est pas) et connecte le compte du test ; faux avec la raison.
    bool connecter(PosteDemo &poste)
    {
        if (!poste.coeur)
            poste.coeur = attendre(Coeur::creer(poste.configuration(adresseApi())));
        try {
            attendre(poste.coeur->session().login(telephone, motDePasse));
        } catch (const std::exception &e) {
            return echec(QByteArray("connexion refusée : ") + e.what());
        }
        return poste.coeur->session().isAuthed() || echec("connexion sans session");
    }

    const char *raison() const { return m_raison.constData(); }

private:
    bool echec(const QByteArray &raison)
    {
        m_raison = raison;
        return false;
    }

    QByteArray m_raison;
};

} // namespace cerulia::tests
