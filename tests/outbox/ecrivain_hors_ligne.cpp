// Auxiliaire du test de coupure : des ventes hors ligne en boucle sur un fichier de base,
// l'id local de chacune écrit sur la sortie une fois l'appel revenu. Le test le tue à
// des moments quelconques (SIGKILL).
//   ecrivain_hors_ligne <fichier> --amorcer   met en cache les pages de départ
//   ecrivain_hors_ligne <fichier>             vend en boucle (20 s au plus)

#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/transport/connectivite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

using namespace cerulia;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2)
        return 2;

    ParametresMemoire parametres;
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    Proprietaire proprietaire(parametres);
    auto base = BaseLocale::ouvrirFichier(arguments.at(1));
    CacheLecture cache(*base, proprietaire);
    Connectivite connectivite(false);
    Outbox outbox(*base, proprietaire, connectivite);
    EcritureHorsLigne ecriture(*base, cache, outbox);

    if (arguments.contains(QStringLiteral("--amorcer"))) {
        cache.ecrire(QStringLiteral("/pharmacies/me/catalogue"),
                     QJsonArray{QJsonObject{{"id", "p1"}, {"libelle", "Paracétamol"}, {"prix", "500"},
                                            {"stock", 1000000}, {"statut", "ACTIF"}},
                                QJsonObject{{"id", "p2"}, {"libelle", "Sirop"}, {"prix", "900"}, {"stock", 7}}});
        cache.ecrire(QStringLiteral("/officine/ventes"), QJsonArray{});
        cache.ecrire(QStringLiteral("/officine/dashboard"),
                     QJsonObject{{"ventesDuJour", QJsonObject{{"total", 0}, {"nombre", 0}}}, {"creditsEnCours", 0}});
        return 0;
    }

    const QJsonObject corps{{"lignes", QJsonArray{QJsonObject{{"medicamentId", "p1"}, {"quantite", 1}}}},
                            {"modePaiement", "ESPECES"}};
    QElapsedTimer duree;
    duree.start();
    while (duree.elapsed() < 20000) {
        const auto resultat = ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                                       corps, nouvelUuid());
        if (!resultat || !resultat->localId)
            return 1;
        std::fputs(resultat->localId->toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
