// Le plus long blocage de la boucle de l'interface (retard d'un minuteur de 1 ms) pendant
// la connexion, la lecture d'avance et l'ouverture de chaque page, face au serveur de
// démonstration de 50 000 produits. Cible : au plus 50 ms, soit ratio = pire / 50 ms ≤ 1.

#include "programme_banc.h"

#include "host/application_hote.h"
#include "serveur_demo_processus.h"
#include "core/session/coeur.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/routeur.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace cerulia;

namespace {

constexpr double budgetMs = 50.0;

int programme(int argc, char **argv)
{
    QApplication app(argc, argv);
    configurerApplication(app);
    banc::Sonde sonde;
    ApplicationHote hote;
    if (!banc::demarrerEtConnecter(hote))
        return 1;
    Coeur &coeur = *hote.interface().coeur();
    if (!banc::attendreLectureAvance(coeur, 300000)) {
        std::fprintf(stderr, "banc_blocage_ui_50k : la lecture d'avance ne finit pas\n");
        return 1;
    }
    double pire = sonde.pireMs();
    std::printf("etape connexion+lecture d'avance: %.1f ms\n", pire);
    for (const QString &route : banc::routesPages()) {
        sonde.remettreAZero();
        hote.interface().routeur()->naviguer(route);
        banc::attendreRepos(coeur, 500, 120000);
        std::printf("etape %s: %.1f ms\n", qPrintable(route), sonde.pireMs());
        pire = std::max(pire, sonde.pireMs());
    }
    std::printf("pire=%.1f\n", pire);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--programme")
        return programme(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    const auto serveur = banc::lancerServeur(50000, dossier.path());
    if (!serveur)
        return 1;
    const QList<QByteArray> lignes = banc::relancer(QStringLiteral("--programme"), serveur->adresseApi());
    const double pire = banc::valeur(lignes, "pire");
    for (const QByteArray &l : lignes)
        if (l.startsWith("etape"))
            std::printf("%s\n", l.constData());
    if (pire < 0) {
        std::fprintf(stderr, "banc_blocage_ui_50k : mesure manquée\n");
        return 1;
    }
    std::printf("plus long blocage : %.1f ms (budget %.0f ms)\n", pire, budgetMs);
    std::printf("blocage_ui_50k: ratio=%.2f cible<=1\n", pire / budgetMs);
    return 0;
}
