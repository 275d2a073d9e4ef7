#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace cerulia::outils {

// Le serveur de démonstration comme processus, sur 127.0.0.1, avec sa base sur disque
// (le même travail durable qu'un vrai serveur). Arrêté puis relancé sur le même port et le
// même fichier de base, il joue une coupure du serveur. Partagé par les tests de bout en
// bout et les bancs ; il ne dépend d'aucun code du client.
class ServeurDemo
{
public:
    ServeurDemo(QString programme, QString fichierBase, QStringList options = {});
    ~ServeurDemo();
    ServeurDemo(const ServeurDemo &) = delete;
    ServeurDemo &operator=(const ServeurDemo &) = delete;

    // Port 0 au premier lancement, puis le même port ; faux si aucun port n'est annoncé.
    bool lancer();
    void arreter();
    bool actif() const { return m_processus.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString adresseApi() const;
    QByteArray journal(); // sortie d'erreur lue jusqu'ici

private:
    QString m_programme;
    QString m_base;
    QStringList m_options;
    QProcess m_processus;
    quint16 m_port = 0;
    QByteArray m_journal;
};

} // namespace cerulia::outils
