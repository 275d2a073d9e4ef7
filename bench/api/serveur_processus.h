#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace cerulia::bancs {

// Le serveur de démonstration lancé comme processus sur 127.0.0.1, avec sa propre base
// sur disque : il fait le même travail durable qu'un vrai serveur.
class ServeurProcessus
{
public:
    ServeurProcessus(QString programme, QString fichierBase, QStringList options = {});
    ~ServeurProcessus();
    ServeurProcessus(const ServeurProcessus &) = delete;
    ServeurProcessus &operator=(const ServeurProcessus &) = delete;

    // Démarre sur un port libre ; faux si aucun port n'est annoncé à temps.
    bool lancer();
    void arreter();
    bool actif() const { return m_processus.state() == QProcess::Running; }
    QString adresseApi() const;
    // Sortie d'erreur du serveur lue jusqu'ici (affichée quand le banc échoue).
    QByteArray journal();

private:
    QString m_programme;
    QString m_base;
    QStringList m_options;
    QProcess m_processus;
    quint16 m_port = 0;
    QByteArray m_journal;
};

} // namespace cerulia::bancs
