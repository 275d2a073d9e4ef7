// La mémoire suit la page : après chaque page visitée à 10 000 produits puis le retour au
// tableau de bord, la PSS du programme face à celle d'une fenêtre Chromium --app qui
// montre une page locale, mesurées dans la même passe sur le même écran virtuel.
// Cible : au plus un dixième.

#include "ecran_virtuel.h"
#include "programme_banc.h"

#include "host/application_hote.h"
#include "serveur_demo_processus.h"
#include "core/session/coeur.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/routeur.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace cerulia;

namespace {

// The measured half of the bench, run in its own process so that the PSS covers neither the parent
// nor its virtual screen handling. Progress goes to stderr; stdout carries the pss= line that
// main() looks up.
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
    std::fprintf(stderr, "après la lecture d'avance : %lld Kio\n", static_cast<long long>(banc::pssKo()));
    for (const QString &route : banc::routesPages()) {
        hote.interface().routeur()->naviguer(route);
        banc::attendreRepos(coeur, 500, 120000);
        std::fprintf(stderr, "après %s : %lld Kio\n", qPrintable(route), static_cast<long long>(banc::pssKo()));
    }
    // The condition is never true, so this simply waits out the 2 s and lets memory settle before
    // the final reading.
    banc::attendre([] { return false; }, 2000);
    // Mise au point : BANC_SMAPS=<fichier> y copie la carte de la mémoire à la mesure.
    if (qEnvironmentVariableIsSet("BANC_SMAPS")) {
        QFile carte(QStringLiteral("/proc/self/smaps"));
        QFile copie(qEnvironmentVariable("BANC_SMAPS"));
        // The copy is opened only once the source is open, so a failed read of /proc does not
        // truncate an existing file.
        if (carte.open(QIODevice::ReadOnly) && copie.open(QIODevice::WriteOnly))
            copie.write(carte.readAll());
    }
    std::printf("pss=%lld\n", static_cast<long long>(banc::pssKo()));
    return 0;
}

// Chromium --app sur une page locale, profil neuf ; sa PSS (tous ses processus) une fois
// la fenêtre montrée et posée.
qint64 chromium(const banc::EcranVirtuel &ecran)
{
    const QString executable = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (executable.isEmpty())
        return -1;
    QTemporaryDir dossier;
    QFile page(dossier.filePath(QStringLiteral("page.html")));
    if (page.open(QIODevice::WriteOnly))
        page.write("<!doctype html><html><head><meta charset=\"utf-8\"><title>Page locale</title></head>"
                   "<body><h1>Page locale</h1></body></html>");
    page.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), ecran.affichage());
    p.setProcessEnvironment(env);
    // Chromium's error output goes straight to the bench's own stderr, which helps when its window
    // never shows.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(executable, {QStringLiteral("--app=file://") + page.fileName(),
                         QStringLiteral("--user-data-dir=") + dossier.filePath(QStringLiteral("profil")),
                         QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                         QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu")});
    if (!p.waitForStarted(10000))
        return -1;
    const bool vue = banc::attendre([&] { return ecran.fenetreVisible(QStringLiteral("Page locale")); }, 30000);
    // A fixed 3 s pause after the window appears, since a visible window may still be loading and
    // its memory still growing.
    banc::attendre([] { return false; }, 3000);
    // Measured while the browser is still running and over the whole process tree, because
    // Chromium spreads its memory over several processes. Without a visible window the result is
    // -1, which main() rejects.
    const qint64 pss = vue ? banc::pssArbreKo(p.processId()) : -1;
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished(5000);
    return pss;
}

} // namespace

int main(int argc, char **argv)
{
    // The same executable plays both roles. The argument is tested before any application object
    // exists, because Qt allows only one per process and programme() creates its own QApplication.
    if (argc > 1 && QByteArray(argv[1]) == "--programme")
        return programme(argc, argv);
    QCoreApplication app(argc, argv);
    banc::EcranVirtuel ecran;
    if (!ecran.pret()) {
        std::fprintf(stderr, "banc_memoire_pages_10k : Xvfb manque\n");
        return 1;
    }
    // The reference comes first: Chromium has been stopped by the time the demo server and the
    // program start, so they don't compete for memory.
    const qint64 reference = chromium(ecran);
    if (reference <= 0) {
        std::fprintf(stderr, "banc_memoire_pages_10k : Chromium manque ou ne montre pas sa fenêtre\n");
        return 1;
    }
    // Declared before serveur, so it is destroyed after it: the server's folder outlives the
    // server on every return path.
    QTemporaryDir dossier;
    const auto serveur = banc::lancerServeur(10000, dossier.path());
    if (!serveur)
        return 1;
    // Set in this process for the relaunched program to inherit, so that it draws on the same
    // virtual screen as Chromium rather than on the caller's display.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", ecran.affichage().toUtf8());
    const double pss = banc::valeur(banc::relancer(QStringLiteral("--programme"), serveur->adresseApi()), "pss");
    if (pss <= 0) {
        std::fprintf(stderr, "banc_memoire_pages_10k : mesure manquée\n");
        return 1;
    }
    std::printf("PSS : programme %.0f Kio, Chromium --app %lld Kio\n", pss, static_cast<long long>(reference));
    // Both values are in KiB, so the units cancel: 60000 against 800000 gives 0.075, under the
    // target. The earlier check on reference rules out a division by zero.
    std::printf("memoire_pages_10k: ratio=%.3f cible<=0.1\n", pss / double(reference));
    return 0;
}
