#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

class QSslServer;
class QSslSocket;

namespace cerulia::outils {

// Réponse servie pour un chemin ; morceau > 0 l'envoie par morceaux espacés (téléchargement lent).
struct ReponseMaj
{
    int statut = 200;
    QByteArray type = "application/octet-stream";
    QByteArray corps;
    int morceau = 0;
    int intervalleMs = 20;
    qsizetype couperApres = -1; // >= 0 : la connexion tombe après ces octets du corps (serveur qui meurt)
};

struct RequeteMaj
{
    QByteArray methode;
    QByteArray chemin;
    QHash<QByteArray, QByteArray> entetes; // noms en minuscules
};

// Petit serveur HTTPS de mises à jour, sur la boucle locale, pour les tests et les démos :
// le manifeste et les paquets, avec un certificat que seuls ses clients configurés croient.
class ServeurMiseAJour : public QObject
{
    Q_OBJECT
public:
    ServeurMiseAJour(const QSslCertificate &certificat, const QSslKey &cle, QObject *parent = nullptr);
    ~ServeurMiseAJour() override;

    // Port d'écoute (0 : au choix du système) ; 0 en cas d'échec.
    quint16 ecouter(quint16 port = 0);
    QString adresse(const QString &chemin) const;

    void definir(const QString &chemin, const ReponseMaj &reponse);
    // Sert aussi les fichiers de ce dossier (chemin relatif à la racine).
    void servirDossier(const QString &dossier) { m_dossier = dossier; }

    const QList<RequeteMaj> &requetes() const { return m_requetes; }

private:
    void lire(QSslSocket *socket);
    void repondre(QSslSocket *socket, const RequeteMaj &requete);

    QSslServer *m_serveur;
    QHash<QString, ReponseMaj> m_reponses;
    QString m_dossier;
    QList<RequeteMaj> m_requetes;
};

} // namespace cerulia::outils
