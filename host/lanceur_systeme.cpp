/*
 * Builds the installer command line and starts, restarts or quits programs through the operating
 * system. commandeInstallation() only prepares data; LanceurSysteme does the starting and
 * quitting, and creerLanceurSysteme() hands it out behind the Lanceur interface. A refused start
 * comes back as std::runtime_error, and quitting is queued on the event loop.
 */
#include "host/lanceur.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QProcess>

#include <stdexcept>

#ifdef Q_OS_WIN
#include "host/ligne_windows.h"
#endif

namespace cerulia {

CommandeInstallation commandeInstallation(TypePaquet type, const QString &cheminPaquet,
                                          const QStringList &argumentsProgramme)
{
    const QString natif = QDir::toNativeSeparators(cheminPaquet);
    if (type == TypePaquet::WindowsInstaller) {
        QStringList a{QStringLiteral("/i"), natif, QStringLiteral("/passive"), QStringLiteral("AUTOLAUNCHAPP=True")};
        // All the arguments go into one property: --profil and demo give LAUNCHAPPARGS=--profil
        // demo.
        if (!argumentsProgramme.isEmpty())
            a << QStringLiteral("LAUNCHAPPARGS=") + argumentsProgramme.join(QLatin1Char(' '));
        return {QStringLiteral("msiexec.exe"), a};
    }
    // /ARGS comes after the installer's own switches, since what follows it belongs to the
    // program; it is left out when there is nothing to pass.
    QStringList a{QStringLiteral("/P"), QStringLiteral("/R")};
    if (!argumentsProgramme.isEmpty())
        a << QStringLiteral("/ARGS") << argumentsProgramme;
    return {natif, a};
}

namespace {

class LanceurSysteme final : public Lanceur
{
public:
    void demarrer(const QString &programme, const QStringList &arguments) override
    {
#ifdef Q_OS_WIN
        std::vector<std::wstring> args;
        for (const QString &a : arguments)
            args.push_back(a.toStdWString());
        std::wstring erreur;
        if (!windows::ouvrirParShell(programme.toStdWString(), args, erreur))
            throw std::runtime_error("le shell refuse de démarrer l’installateur : "
                                     + QString::fromStdWString(erreur).toStdString());
#else
        (void)programme;
        (void)arguments;
        throw std::runtime_error("installateur Windows : impossible de le démarrer sur ce système");
#endif
    }

    void quitter() override
    {
        // Mise en file : le gestionnaire en cours (et toute écriture qu'il fait) finit d'abord.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                  Qt::QueuedConnection);
    }

    void redemarrer() override
    {
        // The first entry is the program name, which startDetached() receives separately.
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        // The throw comes before quitter(), so a failed relaunch leaves this instance running.
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
            throw std::runtime_error("relance du programme impossible");
        quitter();
    }
};

} // namespace

std::unique_ptr<Lanceur> creerLanceurSysteme() { return std::make_unique<LanceurSysteme>(); }

} // namespace cerulia
