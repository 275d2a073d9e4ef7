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

// Une ligne par étape : son pire blocage, le temps passé dans l'appel même (construction
// de la page) et l'intervalle du pire en horloge monotone, pour « perf script --time ».
void dire(const char *etape, const banc::Sonde &sonde, double appelMs = -1)
{
    std::printf("etape %s: %.1f ms", etape, sonde.pireMs());
    if (appelMs >= 0)
        std::printf(" (construction %.1f ms)", appelMs);
    std::printf(" [pire de %.3f à %.3f s]\n", sonde.debutPireS(), sonde.finPireS());
}

int programme(int argc, char **argv)
{
    QApplication app(argc, argv);
    configurerApplication(app);
    banc::Sonde sonde;
    ApplicationHote hote;
    if (!banc::demarrerEtConnecter(hote))
        return 1;
    dire("connexion", sonde);
    double pire = sonde.pireMs();
    QByteArray etapePire = "connexion";
    const auto retenir = [&](const QByteArray &etape) {
        if (sonde.pireMs() > pire) {
            pire = sonde.pireMs();
            etapePire = etape;
        }
    };
    sonde.remettreAZero();
    Coeur &coeur = *hote.interface().coeur();
    if (!banc::attendreLectureAvance(coeur, 300000)) {
        std::fprintf(stderr, "banc_blocage_ui_50k : la lecture d'avance ne finit pas\n");
        return 1;
    }
    dire("lecture d'avance", sonde);
    retenir("lecture d'avance");
    // Mise au point : BANC_ROUTES="/stock /vente" n'ouvre que ces pages.
    QStringList routes = banc::routesPages();
    if (qEnvironmentVariableIsSet("BANC_ROUTES"))
        routes = qEnvironmentVariable("BANC_ROUTES").split(u' ', Qt::SkipEmptyParts);
    for (const QString &route : routes) {
        sonde.remettreAZero();
        const qint64 avant = banc::Sonde::maintenantNs();
        hote.interface().routeur()->naviguer(route);
        const double appelMs = double(banc::Sonde::maintenantNs() - avant) / 1e6;
        banc::attendreRepos(coeur, 500, 120000);
        dire(qPrintable(route), sonde, appelMs);
        retenir(route.toUtf8());
    }
    std::printf("pire=%.1f\n", pire);
    std::printf("ou=%s\n", etapePire.constData());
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
    QByteArray etape;
    for (const QByteArray &l : lignes)
        if (l.startsWith("ou="))
            etape = l.mid(3);
    std::printf("plus long blocage : %.1f ms, étape %s (budget %.0f ms)\n", pire, etape.constData(), budgetMs);
    std::printf("blocage_ui_50k: ratio=%.2f cible<=1\n", pire / budgetMs);
    return 0;
}
