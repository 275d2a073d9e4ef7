#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace cerulia::outils {
class ServeurDemo;
}

namespace cerulia::tests {

// Le vrai serveur de démonstration, lancé comme processus sur un port libre (« --port 0 »).
class ServeurLance
{
public:
    ServeurLance();
    ~ServeurLance();
    // Base en mémoire, hachage léger ; renvoie false si le port n'a pas été annoncé.
    bool demarrer(const QStringList &options);
    QString api() const;
    QByteArray erreurs(); // sortie d'erreur lue jusqu'ici

private:
    std::unique_ptr<outils::ServeurDemo> m_serveur;
};

struct Echange
{
    int status = 0;
    bool sansReponse = false; // aucune réponse utilisable (connexion coupée, corps tronqué)
    int erreur = 0; // QNetworkReply::NetworkError
    QByteArray corps;
    QHash<QByteArray, QByteArray> entetes; // noms en minuscules
    QJsonValue json() const;
    QString message() const; // champ « message » (liste jointe par des sauts de ligne)
};

// Un client de l'API : garde son jeton d'accès.
class ClientApi
{
public:
    explicit ClientApi(QString api) : m_api(std::move(api)) {}
    Echange envoyer(const QByteArray &methode, const QString &chemin, const QJsonValue &corps = {},
                    const QHash<QByteArray, QByteArray> &entetes = {});
    Echange envoyerBrut(const QByteArray &methode, const QString &chemin, const QByteArray &corps,
                        const QHash<QByteArray, QByteArray> &entetes);
    Echange lire(const QString &chemin) { return envoyer("GET", chemin); }
    // Connexion ; vrai quand un jeton a été reçu.
    bool connecter(const QString &identifiant, const QString &motDePasse);
    void definirJeton(const QString &jeton) { m_jeton = jeton; }
    QString jeton() const { return m_jeton; }
    QString api() const { return m_api; }

private:
    QNetworkAccessManager m_nam;
    QString m_api;
    QString m_jeton;
};

} // namespace cerulia::tests
