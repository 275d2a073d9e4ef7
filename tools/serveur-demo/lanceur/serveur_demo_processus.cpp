/*
 * Runs the server as a child process and learns its port from its standard output. lancer passes
 * m_port, then stores the number announced, so a later lancer asks for the same one. arreter and
 * journal both append to m_journal, which is kept across restarts.
 */
#include "serveur_demo_processus.h"

#include <QDeadlineTimer>

namespace cerulia::outils {

ServeurDemo::ServeurDemo(QString programme, QString fichierBase, QStringList options)
    : m_programme(std::move(programme)), m_base(std::move(fichierBase)), m_options(std::move(options))
{
}

ServeurDemo::~ServeurDemo()
{
    arreter();
}

bool ServeurDemo::lancer()
{
    m_processus.setProgram(m_programme);
    m_processus.setArguments(QStringList{QStringLiteral("--port"), QString::number(m_port),
                                         QStringLiteral("--base"), m_base}
                             + m_options);
    m_processus.start();
    if (!m_processus.waitForStarted(10000))
        return false;
    // Première ligne de la sortie : le port d'écoute. Les données de démonstration sont
    // semées avant : on leur laisse le temps.
    QDeadlineTimer limite(60000);
    // Waiting in 100 ms slices lets the loop notice a full line, the deadline or an early exit. If
    // the child died without writing, readLine is empty, toUInt fails and lancer returns false.
    while (!m_processus.canReadLine() && !limite.hasExpired() && m_processus.state() == QProcess::Running)
        m_processus.waitForReadyRead(100);
    bool ok = false;
    const uint port = m_processus.readLine().trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return false;
    m_port = quint16(port);
    return true;
}

void ServeurDemo::arreter()
{
    if (m_processus.state() == QProcess::NotRunning)
        return;
    m_processus.terminate();
    // The child gets 5 s to end by itself before it is killed.
    if (!m_processus.waitForFinished(5000)) {
        m_processus.kill();
        m_processus.waitForFinished(2000);
    }
    m_journal += m_processus.readAllStandardError();
}

QString ServeurDemo::adresseApi() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port);
}

QByteArray ServeurDemo::journal()
{
    // Reading empties the QProcess buffer, so the text is appended, not assigned.
    m_journal += m_processus.readAllStandardError();
    return m_journal;
}

} // namespace cerulia::outils
