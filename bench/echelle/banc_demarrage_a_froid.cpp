// Démarrage à froid : du lancement de l'exécutable livré à sa fenêtre titrée visible,
// face au même temps d'une fenêtre Chromium --app sur une page locale, vus de la même
// façon sur le même écran virtuel, profils neufs, médiane de cinq lancements chacun.
// Cible : au plus un cinquième.

#include "ecran_virtuel.h"
#include "programme_banc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An odd count gives the median a true middle: 5 / 2 = 2, the third of the five sorted times.
constexpr int lancements = 5;

// Un lancement : millisecondes jusqu'à la fenêtre visible de ce titre, -1 sinon.
double lancer(const banc::EcranVirtuel &ecran, const QString &programme, QStringList arguments, const QString &titre,
              const QString &profil)
{
    QProcess p;
    // The child gets a copy of this environment with its home and XDG folders moved under the
    // given profile, so settings and caches in the user's real home neither speed up the start nor
    // get changed by it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), ecran.affichage());
    // Qt must open its window on the X display set above; with a platform such as offscreen
    // inherited from the caller, no window would appear there and the wait would time out.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), profil);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profil + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profil + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profil + QStringLiteral("/cache"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // The clock starts before start(), so creating the process and loading the executable count in
    // the result.
    QElapsedTimer chrono;
    chrono.start();
    p.start(programme, arguments);
    const bool vue = banc::attendre([&] { return ecran.fenetreVisible(titre); }, 30000);
    // Read before terminate(), so the time taken to shut down stays out of the measure.
    const double ms = double(chrono.elapsed());
    p.terminate();
    // A polite stop first, then a forced one after 10 s. The last wait lets the process end before
    // p is destroyed and before the next launch begins.
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished(5000);
    return vue ? ms : -1;
}

// The vector is taken by value, so sorting leaves the caller's order alone. It must not be empty,
// since v[0] would then be read out of bounds.
double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    banc::EcranVirtuel ecran;
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (!ecran.pret() || chromium.isEmpty()) {
        std::fprintf(stderr, "banc_demarrage_a_froid : Xvfb ou Chromium manque\n");
        return 1;
    }
    QTemporaryDir dossier;
    QFile page(dossier.filePath(QStringLiteral("page.html")));
    if (page.open(QIODevice::WriteOnly))
        page.write("<!doctype html><html><head><meta charset=\"utf-8\"><title>Page locale</title></head>"
                   "<body><h1>Page locale</h1></body></html>");
    // Closing flushes the buffered text to disk, so Chromium finds the whole page when it opens
    // the file.
    page.close();
    std::vector<double> reference;
    std::vector<double> programme;
    // The two programs take turns within each round, so a slow drift in the machine's load weighs
    // on both medians rather than on one side.
    for (int i = 0; i < lancements; ++i) {
        const QString profil = dossier.filePath(QStringLiteral("profil-%1").arg(i));
        QDir().mkpath(profil);
        reference.push_back(lancer(ecran, chromium,
                                   {QStringLiteral("--app=file://") + page.fileName(),
                                    QStringLiteral("--user-data-dir=") + profil + QStringLiteral("/chromium"),
                                    QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                                    QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu")},
                                   QStringLiteral("Page locale"), profil));
        programme.push_back(lancer(ecran, QStringLiteral(CERULIA_EXECUTABLE), {},
                                   QStringLiteral("Cerulia — Gestion de pharmacie"), profil));
    }
    // Comparing doubles exactly works here because -1 is stored as is and an elapsed time is not
    // negative. One missed window cancels the whole bench, as a -1 would sort first and shift the
    // median.
    if (std::count(reference.begin(), reference.end(), -1.0) || std::count(programme.begin(), programme.end(), -1.0)) {
        std::fprintf(stderr, "banc_demarrage_a_froid : une fenêtre n'a pas paru\n");
        return 1;
    }
    const double r = mediane(reference);
    const double m = mediane(programme);
    std::printf("fenêtre visible : programme %.0f ms, Chromium --app %.0f ms (médianes de %d)\n", m, r, lancements);
    // For example, 300 ms against 1500 ms gives 0.200, just on the target.
    std::printf("demarrage_a_froid: ratio=%.3f cible<=0.2\n", m / r);
    return 0;
}
