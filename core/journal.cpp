/*
 * Sends Qt messages to a size-limited rotating file, and warnings or worse also to the handler
 * that was in place before. installer opens the file, then hooks ecrireMessage, which builds one
 * line per message, rotates when that line would not fit, writes and flushes. They share a single
 * Etat, whose file is used under its mutex. cheminJournal stands apart and only masks query values
 * in a path.
 */
#include "core/journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

Q_LOGGING_CATEGORY(journalTransport, "cerulia.transport")
Q_LOGGING_CATEGORY(journalFile, "cerulia.outbox")
Q_LOGGING_CATEGORY(journalCache, "cerulia.cache")
Q_LOGGING_CATEGORY(journalSession, "cerulia.session")
Q_LOGGING_CATEGORY(journalUi, "cerulia.ui")

namespace cerulia::journal {

namespace {

struct Etat
{
    QMutex verrou;
    QString chemin;
    qint64 taille = tailleMaximale;
    int fichiers = nombreFichiers;
    QFile fichier;
    QtMessageHandler precedent = nullptr;
    bool installe = false;
};

Etat &etat()
{
    static Etat e;
    return e;
}

// The rank goes before the last extension: cerulia.log with rank 1 gives cerulia.1.log in the same
// folder.
QString ancien(const QString &chemin, int rang)
{
    const QFileInfo info(chemin);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + QString::number(rang)
           + QLatin1Char('.') + info.suffix();
}

// Le plus ancien disparaît, chacun recule d'un rang, le courant repart vide.
void tourner(Etat &e)
{
    // Runs with the mutex already held by ecrireMessage, so it must not lock again.
    e.fichier.close();
    QFile::remove(ancien(e.chemin, e.fichiers - 1));
    // QFile::rename refuses an existing target, hence the removal first and the walk from the
    // highest rank down. With 3 files: .2 is removed, .1 becomes .2, then the current file becomes
    // .1.
    for (int rang = e.fichiers - 2; rang >= 1; --rang)
        QFile::rename(ancien(e.chemin, rang), ancien(e.chemin, rang + 1));
    if (e.fichiers > 1)
        QFile::rename(e.chemin, ancien(e.chemin, 1));
    else
        QFile::remove(e.chemin);
    e.fichier.setFileName(e.chemin);
    (void)e.fichier.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

char lettre(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtInfoMsg:
        return 'I';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    }
    return '?';
}

void ecrireMessage(QtMsgType type, const QMessageLogContext &contexte, const QString &message)
{
    Etat &e = etat();
    QtMessageHandler precedent = nullptr;
    {
        // The lock ends before the previous handler is called: this mutex is not recursive, and a
        // message logged from that handler would block on it.
        QMutexLocker garde(&e.verrou);
        precedent = e.precedent;
        if (e.fichier.isOpen()) {
            QByteArray ligne = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
            ligne += " [";
            ligne += lettre(type);
            ligne += "] ";
            ligne += contexte.category ? contexte.category : "default";
            ligne += ": ";
            ligne += message.toUtf8().replace('\n', ' ');
            ligne += '\n';
            // Checked before writing, so a file exceeds the limit only when a single line is
            // longer than the limit itself.
            if (e.fichier.size() + ligne.size() > e.taille)
                tourner(e);
            e.fichier.write(ligne);
            e.fichier.flush();
        }
    }
    // Avertissements et pannes restent visibles dans la console, comme sans journal.
    if (type != QtDebugMsg && type != QtInfoMsg && precedent)
        precedent(type, contexte, message);
}

} // namespace

QString cheminParDefaut()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journaux/cerulia.log");
}

bool installer(const QString &chemin, qint64 taille, int fichiers)
{
    Etat &e = etat();
    {
        QMutexLocker garde(&e.verrou);
        if (!QDir().mkpath(QFileInfo(chemin).absolutePath()))
            return false;
        e.fichier.close();
        e.chemin = chemin;
        e.taille = taille > 0 ? taille : tailleMaximale;
        e.fichiers = fichiers > 0 ? fichiers : 1;
        e.fichier.setFileName(chemin);
        // Un nouveau fichier naît 0600 : chemins et identifiants restent à l'utilisateur.
        if (!e.fichier.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
    }
    // Hooked once only: a second installation would record ecrireMessage as its own predecessor,
    // and a warning would then recurse without end.
    if (!e.installe) {
        e.precedent = qInstallMessageHandler(&ecrireMessage);
        e.installe = true;
    }
    // Les informations des sous-systèmes vont au fichier ; le débogage reste coupé.
    QLoggingCategory::setFilterRules(QStringLiteral("cerulia.*.info=true\ncerulia.*.debug=false"));
    return true;
}

// For example, /x?q=abc&page=2 becomes /x?q=…&page=…, and a piece such as 12=3 becomes a bare …
// because its name starts with a digit. Without a question mark the path is returned unchanged.
QString cheminJournal(const QString &chemin)
{
    const qsizetype debut = chemin.indexOf(QLatin1Char('?'));
    if (debut < 0)
        return chemin;
    QStringList parametres;
    for (const QString &p : QStringView(chemin).mid(debut + 1).toString().split(QLatin1Char('&'), Qt::SkipEmptyParts))
    {
        // Seul un nom de paramètre ordinaire reste : tout autre texte peut être une donnée.
        static const QRegularExpression nom(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,31}$"));
        const QString n = p.section(QLatin1Char('='), 0, 0);
        parametres << (nom.match(n).hasMatch() ? n + QStringLiteral("=…") : QStringLiteral("…"));
    }
    return chemin.left(debut) + QLatin1Char('?') + parametres.join(QLatin1Char('&'));
}

void desinstaller()
{
    Etat &e = etat();
    if (e.installe) {
        qInstallMessageHandler(e.precedent);
        e.installe = false;
    }
    // Waits for a line being written; a message that comes later finds the file closed and skips
    // it.
    QMutexLocker garde(&e.verrou);
    e.fichier.close();
}

} // namespace cerulia::journal
