// La page Stock à 50 000 produits : temps de l'ouverture à la table remplie (cache déjà
// rempli par la lecture d'avance, comme après la connexion), puis la mémoire du programme
// pendant qu'elle est montrée, une fois la relecture du serveur finie. Cibles : table en 1 s au plus (ratio = temps / 1 s ≤ 1) ;
// PSS au plus 100 Mo (ratio = PSS / 100 Mo ≤ 1), soit moins de 2 Ko par produit.

#include "programme_banc.h"

#include "host/application_hote.h"
#include "host/fenetre_principale.h"
#include "serveur_demo_processus.h"
#include "core/api/api.h"
#include "core/session/coeur.h"
#include "core/storage/cache_lecture.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/routeur.h"
#include "ui/stock/page_stock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace cerulia;

namespace {

constexpr int produits = 50000;

int programme(int argc, char **argv)
{
    QApplication app(argc, argv);
    configurerApplication(app);
    ApplicationHote hote;
    if (!banc::demarrerEtConnecter(hote))
        return 1;
    Coeur &coeur = *hote.interface().coeur();
    if (!banc::attendreLectureAvance(coeur, 300000))
        return 1;
    // Le cache rempli : les écritures de la lecture d'avance se font sur un fil de travail,
    // après les réponses ; la page se mesure une fois ses quatre copies posées.
    const bool ecrites = banc::attendre([&] {
        for (const char *chemin : {"/pharmacies/me/catalogue", "/officine/stock/lots", "/officine/stock/alertes",
                                   "/officine/fournisseurs"})
            if (!coeur.cache().existe(QString::fromLatin1(chemin)))
                return false;
        return true;
    }, 120000);
    if (!ecrites)
        return 1;
    banc::attendreRepos(coeur, 1000, 60000);
    QWidget *racine = &hote.fenetre();
    // Ce que pèse le programme avant la page (lecture d'avance faite), pour la lecture du chiffre.
    const qint64 pssAvant = banc::pssKo();
    QElapsedTimer chrono;
    chrono.start();
    hote.interface().routeur()->naviguer(QStringLiteral("/stock"));
    // Remplie : la table montrée avec ses lignes (la copie en cache pendant la relecture compte).
    PageStock *page = nullptr;
    const bool remplie = banc::attendre([&] {
        page = racine->findChild<PageStock *>();
        auto *table = page ? page->findChild<QTableView *>(QStringLiteral("tableStock")) : nullptr;
        return table && table->isVisible() && table->model()->rowCount() > 0;
    }, 120000);
    const qint64 ms = chrono.elapsed();
    if (!remplie)
        return 1;
    // La mémoire se mesure sur la page chargée, réponse du serveur comprise, une fois ses
    // pages écrites au cache (sur un fil de travail, quelques secondes après les réponses).
    if (!banc::attendre([&] { return !page->chargementEnCours(); }, 120000))
        return 1;
    // Les pages relues s'écrivent au cache sur le fil de travail des lectures, dans l'ordre :
    // la relecture d'une petite page, servie par ce même fil, ne revient qu'après elles.
    // (Le seul repos des échanges ne les voit pas : sous charge, on mesurait en pleine écriture.)
    Api copies(coeur.politique(), Api::Lectures::CopieSeule);
    bool pagesEcrites = false;
    auto attendreEcritures = [&]() -> QCoro::Task<void> {
        try {
            (void)co_await copies.fournisseurs();
        } catch (const std::exception &) {
        }
        pagesEcrites = true;
    };
    attendreEcritures();
    if (!banc::attendre([&] { return pagesEcrites; }, 120000))
        return 1;
    banc::attendreRepos(coeur, 4000, 60000);
    std::printf("temps=%lld\n", static_cast<long long>(ms));
    std::printf("pss=%lld\n", static_cast<long long>(banc::pssKo()));
    std::printf("pss_avant=%lld\n", static_cast<long long>(pssAvant));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--programme")
        return programme(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    const auto serveur = banc::lancerServeur(produits, dossier.path());
    if (!serveur)
        return 1;
    const QList<QByteArray> lignes = banc::relancer(QStringLiteral("--programme"), serveur->adresseApi());
    const double ms = banc::valeur(lignes, "temps");
    const double pss = banc::valeur(lignes, "pss");
    const double pssAvant = banc::valeur(lignes, "pss_avant");
    if (ms < 0 || pss <= 0) {
        std::fprintf(stderr, "banc_page_stock_50k : mesure manquée\n");
        return 1;
    }
    std::printf("table remplie en %.0f ms ; PSS %.0f Kio, %.2f Kio par produit (avant la page : %.0f Kio)\n", ms, pss,
                pss / produits, pssAvant);
    std::printf("page_stock_50k: ratio=%.2f cible<=1\n", ms / 1000.0);
    std::printf("page_stock_50k_memoire: ratio=%.2f cible<=1\n", pss / (100.0 * 1024));
    return 0;
}
