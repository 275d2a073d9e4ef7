// patcherPrefixe qui touche 10 entrées, dans un cache de 10 000 entrées face au même
// dans un cache de 100 : le coût suit ce qui est touché, pas la taille du cache.

#include "mesure.h"

#include "core/outbox/appliers_outils.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace cerulia;
using namespace cerulia::bancs;

namespace {

constexpr int tours = 200;

// taille entrées, dont 10 sous « /officine/credits » (la liste et 9 clients), réparties
// parmi des pages de toutes sortes, chez deux comptes.
void amorcer(BaseLocale &base, ParametresMemoire &parametres, CacheLecture &cache, int taille)
{
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    base.transaction([&] {
        const QJsonArray credits{QJsonObject{{"id", "v1"}, {"restant", 1500}, {"clientNom", "Mariama"}}};
        for (int i = 0; i < 10; ++i)
            cache.ecrire(i == 0 ? QStringLiteral("/officine/credits") : QStringLiteral("/officine/credits?clientId=c%1").arg(i),
                         credits);
        for (int i = 10; i < taille; ++i) {
            // Une moitié chez un autre compte, l'autre chez le compte courant.
            parametres.ecrire(QString::fromLatin1(cles::proprietaire), i % 2 ? QStringLiteral("u2") : QStringLiteral("u1"));
            const QString chemin = i % 3 == 0   ? QStringLiteral("/officine/credits?clientId=c%1").arg(i)
                                   : i % 3 == 1 ? QStringLiteral("/officine/ventes/v%1").arg(i)
                                                : QStringLiteral("/pharmacies/me/clients/c%1").arg(i);
            // Les crédits du compte courant sont tous à lui : hors des 10, on les place ailleurs.
            cache.ecrire(i % 3 == 0 && i % 2 == 0 ? QStringLiteral("/officine/creances/c%1").arg(i) : chemin,
                         QJsonObject{{"id", QString::number(i)}, {"montantTotal", "4500"}, {"lignes", QJsonArray{}}});
        }
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    });
}

struct Cache
{
    explicit Cache(std::unique_ptr<BaseLocale> b, int taille) : base(std::move(b))
    {
        amorcer(*base, parametres, cache, taille);
    }
    ParametresMemoire parametres;
    Proprietaire proprietaire{parametres};
    std::unique_ptr<BaseLocale> base;
    CacheLecture cache{*base, proprietaire};

    double patcher()
    {
        int touchees = 0;
        const double duree = microsecondes([&] {
            touchees = cache.patcherPrefixe("/officine/credits", [](const QJsonValue &data, const QString &) {
                QJsonArray liste = data.toArray();
                QJsonObject premier = liste.first().toObject();
                premier.insert("restant", premier.value("restant").toDouble() + 1);
                liste.replace(0, premier);
                return QJsonValue(liste);
            });
        });
        if (touchees != 10) {
            std::fprintf(stderr, "attendu 10 entrées touchées, %d\n", touchees);
            std::exit(1);
        }
        return duree;
    }
};

// Rapport des médianes, en tours alternés.
double rapport(Cache &grand, Cache &petit, double *g, double *p)
{
    for (int i = 0; i < 10; ++i) {
        grand.patcher();
        petit.patcher();
    }
    std::vector<double> grands, petits;
    for (int i = 0; i < tours; ++i) {
        grands.push_back(grand.patcher());
        petits.push_back(petit.patcher());
    }
    *g = mediane(grands);
    *p = mediane(petits);
    return *g / *p;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dossier(QDir::currentPath() + QStringLiteral("/banc-prefixe-XXXXXX"));
    if (!dossier.isValid())
        return 1;

    double g = 0, p = 0;
    // Sur disque, durable : la synchronisation domine ; indication seulement.
    Cache grandDisque(BaseLocale::ouvrirFichier(dossier.filePath("grand.sqlite")), 10000);
    Cache petitDisque(BaseLocale::ouvrirFichier(dossier.filePath("petit.sqlite")), 100);
    const double disque = rapport(grandDisque, petitDisque, &g, &p);
    std::printf("sur disque : 10 000 entrées %.0f µs, 100 entrées %.0f µs, rapport %.2f\n", g, p, disque);

    // En mémoire, sans synchronisation qui masquerait un parcours du cache : c'est la mesure retenue.
    Cache grand(BaseLocale::enMemoire(), 10000);
    Cache petit(BaseLocale::enMemoire(), 100);
    const double memoire = rapport(grand, petit, &g, &p);
    std::printf("en mémoire : 10 000 entrées %.1f µs, 100 entrées %.1f µs (médianes de %d)\n", g, p, tours);
    std::printf("patcher_prefixe: ratio=%.2f cible<=1.5\n", memoire);
    return 0;
}
