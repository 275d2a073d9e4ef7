#include "core/storage/droits_fichiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cerulia {

bool creerDossierPrive(const QString &dossier)
{
    if (!QDir().mkpath(dossier))
        return false;
#ifdef Q_OS_WIN
    return true;
#else
    return ::chmod(QFile::encodeName(dossier).constData(), S_IRWXU) == 0;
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
