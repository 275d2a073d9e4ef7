// serveur-demo : la plateforme Orvalis en un processus, pour la démonstration et les tests.
#include "arret_propre.h"
#include "semence.h"
#include "serveur.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <sodium.h>

#include <cstdio>

#include <unistd.h>

using namespace cerulia::demo;

int main(int argc, char **argv)
{
    // QtGui sert à fabriquer l'ordonnance de démonstration (PDF) : aucun écran n'est nécessaire.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Dossier d'exécution privé, pour que QtGui ne s'en plaigne pas sur un serveur sans session.
        const QByteArray dossier = QDir::tempPath().toUtf8() + "/serveur-demo-" + QByteArray::number(getuid());
        if (QDir().mkpath(QString::fromUtf8(dossier))
            && QFile::setPermissions(QString::fromUtf8(dossier), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", dossier);
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("serveur-demo"));
    if (sodium_init() < 0) {
        std::fprintf(stderr, "serveur-demo : libsodium indisponible.\n");
        return 1;
    }
    Options options;
    bool aide = false;
    QString texteAide;
    if (const auto erreur = lireOptions(app.arguments(), options, aide, texteAide)) {
        std::fprintf(stderr, "serveur-demo : %s\n\n%s", erreur->toUtf8().constData(), texteAide.toUtf8().constData());
        return 2;
    }
    if (aide) {
        std::fputs(texteAide.toUtf8().constData(), stdout);
        return 0;
    }
    if (options.listerRoutes) {
        // Les tests d'étanchéité essaient chaque route : une route nouvelle l'est aussi.
        options.base = QStringLiteral(":memory:");
        ServeurDemo serveur(options);
        static const char *const acces[] = {"public", "connecte", "officine"};
        for (const Route &r : serveur.routeur().routes())
            std::printf("%s /api/%s %s\n", r.methode.constData(), r.segments.join(QLatin1Char('/')).toUtf8().constData(),
                        acces[int(r.acces)]);
        return 0;
    }
    try {
        ServeurDemo serveur(options);
        // Avant d'annoncer le port : un SIGTERM reçu juste après l'annonce (ou pendant la
        // semence) arrête proprement au lieu de tuer le processus.
        arreterProprementSurSignal(serveur);
        if (options.donneesDemo)
            semerDemo(serveur.base(), options);
        const quint16 port = serveur.ecouter();
        if (port == 0) {
            std::fprintf(stderr, "serveur-demo : impossible d'écouter sur 127.0.0.1:%u.\n", unsigned(options.port));
            return 1;
        }
        // Première ligne de la sortie : le port choisi (lu par les tests et par scripts/demarrer).
        std::printf("%u\n", unsigned(port));
        std::fflush(stdout);
        std::fprintf(stderr, "serveur-demo : API sur http://127.0.0.1:%u/api (base %s)\n", unsigned(port),
                     options.base.toUtf8().constData());
        if (options.donneesDemo)
            std::fprintf(stderr, "serveur-demo : compte de démonstration %s / %s (mot de passe : voir --help)\n",
                         options.telephoneDemo.toUtf8().constData(), options.emailDemo.toUtf8().constData());
        return app.exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "serveur-demo : %s\n", e.what());
        return 1;
    }
}
