#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace cerulia::tests {

// Le serveur de démonstration avec sa base sur disque, arrêté par SIGTERM comme le ferait un
// système : les tests de fiabilité relisent sa base et mesurent le processus.
class ServeurDisque
{
public:
    ServeurDisque(QString base, QStringList options = {});
    ~ServeurDisque();
    bool demarrer(quint16 port = 0);
    // SIGTERM puis attente bornée ; le code de sortie, -1 si le processus a dû être tué.
    int arreter();
    QString api() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port); }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_processus.processId(); }
    bool actif() const { return m_processus.state() == QProcess::Running; }
    // Mémoire résidente (VmRSS) du processus, en Kio.
    qint64 memoireKio() const;
    QByteArray erreurs();

private:
    QString m_base;
    QStringList m_options;
    QProcess m_processus;
    quint16 m_port = 0;
    QByteArray m_erreurs;
};

// Empreinte de tout le contenu de la base (chaque table, chaque ligne) : deux empreintes
// égales, aucune écriture entre les deux.
QByteArray empreinteBase(const QString &fichier);
// Nombre de lignes d'une table (base ouverte en lecture seule).
qint64 lignesTable(const QString &fichier, const QString &table, const QString &condition = {});

} // namespace cerulia::tests
