// La mémoire du vrai programme face à une grande officine (serveur de démonstration,
// 10 000 produits avec lots et photos) : connexion, comptoir, stock, puis le catalogue
// parcouru jusqu'à la dernière carte. Sa mémoire proportionnelle (PSS) est comparée à celle
// d'une fenêtre Qt Widgets nue, mesurée dans la même passe ; cible : au plus 4 fois.
//
// Sans argument : lance le serveur, puis ce même banc deux fois (« --nu », « --programme »),
// chacun dans un profil neuf, et lit la mesure que chacun écrit sur sa dernière ligne.

#include "programme_banc.h"

#include "host/application_hote.h"
#include "host/fenetre_principale.h"
#include "serveur_demo_processus.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/routeur.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/widgets/chargeur_images.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/page_catalogue.h"
#include "ui/stock/page_stock.h"
#include "ui/stock/vue_cartes.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

using namespace cerulia;
using banc::attendre;
using banc::pssKo;

namespace {

constexpr double cible = 4.0;

int fenetreNue(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget fenetre;
    fenetre.resize(1280, 900);
    auto *l = new QLabel(QStringLiteral("Fenêtre nue"), &fenetre);
    l->move(20, 20);
    fenetre.show();
    attendre([] { return false; }, 500);
    std::printf("pss=%lld\n", static_cast<long long>(pssKo()));
    return 0;
}

int programme(int argc, char **argv)
{
    QApplication app(argc, argv);
    configurerApplication(app);
    ApplicationHote hote;
    if (!banc::demarrerEtConnecter(hote))
        return 1;
    InterfaceApplication &interface = hote.interface();
    QWidget *racine = &hote.fenetre();
    std::fprintf(stderr, "étape connexion : %lld Kio\n", static_cast<long long>(pssKo()));
    interface.routeur()->naviguer(QStringLiteral("/vente"));
    attendre([&] {
        auto *p = racine->findChild<PagePointDeVente *>();
        return p && !p->chargementEnCours() && !p->logique().produits().isEmpty();
    }, 120000);
    std::fprintf(stderr, "étape comptoir : %lld Kio\n", static_cast<long long>(pssKo()));
    interface.routeur()->naviguer(QStringLiteral("/stock"));
    attendre([&] {
        auto *p = racine->findChild<PageStock *>();
        return p && !p->chargementEnCours() && !p->produits().isEmpty();
    }, 120000);
    std::fprintf(stderr, "étape stock : %lld Kio\n", static_cast<long long>(pssKo()));
    interface.routeur()->naviguer(QStringLiteral("/catalogue"));
    PageCatalogue *catalogue = nullptr;
    attendre([&] {
        catalogue = racine->findChild<PageCatalogue *>();
        return catalogue && !catalogue->chargementEnCours() && catalogue->modele().rowCount() > 0;
    }, 120000);
    if (!catalogue) {
        std::fprintf(stderr, "banc_memoire_programme : catalogue absent\n");
        return 1;
    }
    std::fprintf(stderr, "étape catalogue : %lld Kio\n", static_cast<long long>(pssKo()));
    // Jusqu'à la dernière carte, par pages d'écran : les vignettes visibles se chargent.
    QScrollBar *barre = catalogue->grille()->verticalScrollBar();
    while (barre->value() < barre->maximum()) {
        barre->setValue(barre->value() + barre->pageStep());
        attendre([] { return false; }, 5);
    }
    attendre([] { return false; }, 2000);
    std::printf("cartes=%d requetes=%d\n", catalogue->modele().rowCount(), catalogue->chargeur().requetesEnvoyees());
    std::printf("pss=%lld\n", static_cast<long long>(pssKo()));
    return 0;
}

// Ce banc relancé dans un mode, profil neuf : la PSS qu'il écrit (Kio), -1 sinon ; ses
// autres lignes sont reprises.
qint64 mesurer(const QString &mode, const QString &adresseApi)
{
    const QList<QByteArray> lignes = banc::relancer(mode, adresseApi, 600000);
    for (const QByteArray &ligne : lignes)
        if (!ligne.isEmpty() && !ligne.startsWith("pss="))
            std::printf("%s : %s\n", qPrintable(mode), ligne.constData());
    return lignes.isEmpty() ? -1 : qint64(banc::valeur(lignes, "pss"));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--nu")
        return fenetreNue(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--programme")
        return programme(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    const auto serveur = banc::lancerServeur(10000, dossier.path());
    if (!serveur)
        return 1;
    const qint64 nu = mesurer(QStringLiteral("--nu"), serveur->adresseApi());
    const qint64 reel = mesurer(QStringLiteral("--programme"), serveur->adresseApi());
    if (nu <= 0 || reel <= 0) {
        std::fprintf(stderr, "banc_memoire_programme : mesure manquée (nu %lld, programme %lld)\n",
                     static_cast<long long>(nu), static_cast<long long>(reel));
        return 1;
    }
    std::printf("PSS : programme %lld Kio, fenêtre nue %lld Kio\n", static_cast<long long>(reel),
                static_cast<long long>(nu));
    std::printf("memoire_programme: ratio=%.2f cible<=%.0f\n", double(reel) / double(nu), cible);
    return 0;
}
