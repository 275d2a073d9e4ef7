#include "host/application_hote.h"

#include "host/fenetre_principale.h"
#include "identite.h"
#include "ui/frame/theme.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <exception>

namespace cerulia {

void configurerApplication(QApplication &app)
{
    QApplication::setApplicationName(QString::fromUtf8(identite::nomProduit));
    QApplication::setApplicationVersion(QString::fromUtf8(identite::version));
    QApplication::setOrganizationName(QString::fromUtf8(identite::organisation));
    QApplication::setDesktopFileName(QString::fromUtf8(identite::identifiant));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/cerulia.svg")));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    // Textes standard de Qt en français (« Annuler », « Oui »…), compilés dans l'exécutable.
    auto *traducteur = new QTranslator(&app);
    if (traducteur->load(QStringLiteral(":/i18n/qtbase_fr.qm")))
        QApplication::installTranslator(traducteur);
    appliquerTheme(app);
}

int executerHote(int argc, char **argv)
{
    try {
        QApplication app(argc, argv);
        configurerApplication(app);
        FenetrePrincipale fenetre;
        fenetre.show();
        const int statut = QApplication::exec();
        if (statut != 0) {
            std::fprintf(stderr, "Cerulia : la boucle d'événements a échoué (%d).\n", statut);
            return 101;
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Cerulia : échec du démarrage : %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Cerulia : échec du démarrage.\n");
    }
    return 101;
}

} // namespace cerulia
