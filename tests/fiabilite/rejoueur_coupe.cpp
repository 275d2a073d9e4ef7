// Auxiliaire des coupures pendant le rejeu : le vrai cœur du client sur un dossier de poste
// (réglages et base sur disque), face au serveur de démonstration. Le test le tue (SIGKILL)
// à des moments quelconques puis le relance.
//   rejoueur_coupe <dossier> <api> <identifiant> <mot de passe> amorcer <n>
//       connexion, lecture d'avance, puis <n> ventes faites hors ligne ; leurs clés sur la sortie
//   rejoueur_coupe <dossier> <api> <identifiant> <mot de passe> rejouer
//       connexion puis rejeu jusqu'à une file vide ; « reste=<n> refus=<m> » sur la sortie
// Tout est borné : 90 s au plus, puis sortie en échec.

#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/temps.h"
#include "core/transport/connectivite.h"
#include "support/attente.h"
#include "support/info_reseau_factice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

using namespace cerulia;

namespace {

// Attend une condition en laissant tourner la boucle, au plus jusqu'à la limite.
template <class F>
bool attendreQue(F condition, const QDeadlineTimer &limite)
{
    while (!condition()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::optional<QString> produitVendable(CacheLecture &cache)
{
    const auto page = cache.lire(QStringLiteral("/pharmacies/me/catalogue"));
    if (!page)
        return std::nullopt;
    for (const QJsonValue &p : page->data.toArray()) {
        const QJsonObject o = p.toObject();
        if (o.value(QStringLiteral("statut")).toString() == QLatin1String("ACTIF")
            && !o.value(QStringLiteral("necessiteOrdonnance")).toBool() && o.value(QStringLiteral("stock")).toInteger() > 0)
            return o.value(QStringLiteral("id")).toString();
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList a = application.arguments();
    if (a.size() < 6)
        return 2;
    const QString dossier = a.at(1);
    const QDeadlineTimer limite(90000);
    QTimer::singleShot(90000, [] { std::_Exit(4); });

    ParametresIni parametres(QDir(dossier).filePath(QStringLiteral("reglages.ini")));
    auto base = BaseLocale::ouvrirFichier(QDir(dossier).filePath(QStringLiteral("cerulia-local.sqlite")));
    CoffreMemoire coffre;
    TempsSysteme temps;
    tests::InfoReseauFactice info(true);
    ConfigurationCoeur config;
    config.parametres = &parametres;
    config.base = base.get();
    config.coffre = &coffre;
    config.temps = &temps;
    config.infoReseau = &info;
    config.adresseDefaut = a.at(2);
    auto coeur = tests::attendre(Coeur::creer(config));
    try {
        tests::attendre(coeur->session().login(a.at(3), a.at(4)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rejoueur : connexion impossible : %s\n", e.what());
        return 5;
    }

    if (a.at(5) == QLatin1String("amorcer")) {
        const int n = a.value(6).toInt();
        std::optional<QString> produit;
        if (!attendreQue([&] { return (produit = produitVendable(coeur->cache())).has_value(); }, limite))
            return 6;
        // Le cœur (et son rejeu automatique) s'arrête : les ventes restent en file.
        coeur.reset();
        Proprietaire proprietaire(parametres);
        CacheLecture cache(*base, proprietaire);
        Connectivite connectivite(false);
        Outbox outbox(*base, proprietaire, connectivite);
        EcritureHorsLigne ecriture(*base, cache, outbox);
        const QJsonObject corps{{"lignes", QJsonArray{QJsonObject{{"medicamentId", *produit}, {"quantite", 1}}}},
                                {"modePaiement", "ESPECES"}};
        for (int i = 0; i < n; ++i) {
            const QString cle = nouvelUuid();
            if (!ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), corps, cle))
                return 7;
            std::printf("%s\n", cle.toUtf8().constData());
        }
        std::fflush(stdout);
        return 0;
    }

    // Rejeu : le contrôleur part seul à la connexion ; une demande explicite relance une
    // passe arrêtée, comme le bouton « Synchroniser ».
    Outbox &outbox = coeur->outbox();
    for (int passe = 0; passe < 20 && outbox.nombreEnAttente() > 0 && !limite.hasExpired(); ++passe)
        tests::attendre(outbox.rejouerOutbox());
    attendreQue([&] { return !coeur->synchro().syncing(); }, QDeadlineTimer(5000));
    const int reste = outbox.nombreEnAttente();
    const int refus = int(outbox.operationsRefusees().size());
    std::printf("reste=%d refus=%d\n", reste, refus);
    std::fflush(stdout);
    return reste == 0 && refus == 0 ? 0 : 3;
}
