#include "core/storage/droits_fichiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cerulia {

bool creerDossierPrive(const QString &dossier)
{
#ifdef Q_OS_WIN
    return QDir().mkpath(dossier);
#else
    // Chaque dossier manquant naît 0700, comme le veut la norme XDG pour ceux qu'elle
    // laisse créer (~/.local/share…) : jamais un instant ouvert aux autres. Les dossiers
    // qui existent déjà au-dessus ne sont pas touchés ; le dossier demandé est restreint.
    const QString absolu = QDir::cleanPath(QDir(dossier).absolutePath());
    QStringList manquants;
    for (QString d = absolu; !QFileInfo::exists(d);) {
        manquants.prepend(d);
        const QString parent = QFileInfo(d).path();
        if (parent == d)
            break;
        d = parent;
    }
    for (const QString &d : manquants) {
        if (::mkdir(QFile::encodeName(d).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return ::chmod(QFile::encodeName(absolu).constData(), S_IRWXU) == 0;
#endif
}

bool restreindreFichier(const QString &fichier)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fichier);
    return true;
#else
    const QByteArray nom = QFile::encodeName(fichier);
    struct stat etat {};
    if (::stat(nom.constData(), &etat) != 0)
        return errno == ENOENT;
    if ((etat.st_mode & 0777) == (S_IRUSR | S_IWUSR))
        return true;
    return ::chmod(nom.constData(), S_IRUSR | S_IWUSR) == 0;
#endif
}

bool creerFichierPrive(const QString &fichier)
{
#ifdef Q_OS_WIN
    QFile f(fichier);
    return f.open(QIODevice::ReadWrite);
#else
    const int fd = ::open(QFile::encodeName(fichier).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return restreindreFichier(fichier);
#endif
}

} // namespace cerulia
