/*
 * Runs the demo server as a child process and looks at its database file from outside, through
 * separate read-only SQLite connections. demarrer launches the process and takes the port from the
 * first line it prints, which api() then depends on. arreter ends the process and returns its exit
 * code, and the destructor does this when a test has not. empreinteBase and lignesTable need only
 * the file path, so tests can call them while the server is running or after it has stopped.
 */
#include "serveur_disque.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>

#include <sqlite3.h>

#include <csignal>

namespace cerulia::tests {

ServeurDisque::ServeurDisque(QString base, QStringList options) : m_base(std::move(base)), m_options(std::move(options))
{
}

ServeurDisque::~ServeurDisque()
{
    if (actif())
        arreter();
}

bool ServeurDisque::demarrer(quint16 port)
{
    m_processus.setProgram(QStringLiteral(SERVEUR_DEMO));
    m_processus.setArguments(QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--base"), m_base,
                                         QStringLiteral("--hachage-leger")}
                             + m_options);
    m_processus.start();
    if (!m_processus.waitForStarted(10000))
        return false;
    QDeadlineTimer limite(30000);
    // Waiting for a whole line keeps a half-received port number from being parsed. The 200 ms
    // slices let the loop notice a dead process or the 30 s limit.
    while (!m_processus.canReadLine() && !limite.hasExpired() && m_processus.state() == QProcess::Running)
        m_processus.waitForReadyRead(200);
    bool ok = false;
    const int lu = m_processus.readLine().trimmed().toInt(&ok);
    if (!ok || lu <= 0)
        return false;
    m_port = quint16(lu);
    return true;
}

int ServeurDisque::arreter()
{
    if (!actif())
        return m_processus.exitCode();
    ::kill(pid_t(m_processus.processId()), SIGTERM);
    if (!m_processus.waitForFinished(10000)) {
        m_processus.kill();
        m_processus.waitForFinished(3000);
        return -1;
    }
    // Moves the remaining stderr into m_erreurs, which is not cleared by a later demarrer.
    erreurs();
    return m_processus.exitStatus() == QProcess::NormalExit ? m_processus.exitCode() : -1;
}

qint64 ServeurDisque::memoireKio() const
{
    QFile statut(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!statut.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &ligne : statut.readAll().split('\n'))
        if (ligne.startsWith("VmRSS:"))
            return ligne.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray ServeurDisque::erreurs()
{
    m_erreurs += m_processus.readAllStandardError();
    return m_erreurs;
}

namespace {

struct Lecture
{
    sqlite3 *db = nullptr;
    explicit Lecture(const QString &fichier)
    {
        if (sqlite3_open_v2(QFile::encodeName(fichier).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, so it is closed here; the
            // null then tells callers to give up and makes the destructor's close a no-op.
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~Lecture() { sqlite3_close(db); }
};

} // namespace

QByteArray empreinteBase(const QString &fichier)
{
    Lecture l(fichier);
    if (!l.db)
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    QStringList tables;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(l.db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const QString &t : tables) {
        h.addData(t.toUtf8());
        const QByteArray texte = "SELECT * FROM \"" + t.toUtf8() + "\" ORDER BY 1";
        if (sqlite3_prepare_v2(l.db, texte.constData(), -1, &s, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Reading as a blob works for every column type: numbers come out as their text
                // and NULL as zero bytes. The pointer must be fetched before the byte count, since
                // this call may convert the value.
                const auto *octets = static_cast<const char *>(sqlite3_column_blob(s, c));
                h.addData(QByteArrayView(octets, sqlite3_column_bytes(s, c)));
                // The separator keeps neighbouring columns apart: without it "ab","c" and "a","bc"
                // would hash alike.
                h.addData("\x1f");
            }
        sqlite3_finalize(s);
    }
    return h.result().toHex();
}

qint64 lignesTable(const QString &fichier, const QString &table, const QString &condition)
{
    Lecture l(fichier);
    if (!l.db)
        return -1;
    const QByteArray texte = "SELECT count(*) FROM \"" + table.toUtf8() + "\""
                             + (condition.isEmpty() ? QByteArray() : " WHERE " + condition.toUtf8());
    sqlite3_stmt *s = nullptr;
    qint64 n = -1;
    // n stays -1 when the query cannot be prepared or run, so callers can tell a failure from an
    // empty table, which gives 0.
    if (sqlite3_prepare_v2(l.db, texte.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

} // namespace cerulia::tests
