#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <functional>

class QTcpSocket;

namespace cerulia::tests {

// Une requête reçue, telle que le client l'a envoyée.
struct RequeteRecue
{
    QByteArray methode;
    QString chemin; // chemin avec sa chaîne de requête
    QHash<QByteArray, QByteArray> entetes; // noms en minuscules
    QByteArray corps;

    QByteArray entete(const QByteArray &nom) const { return entetes.value(nom.toLower()); }
    bool aEntete(const QByteArray &nom) const { return entetes.contains(nom.toLower()); }
};

// Une réponse scriptée.
struct ReponseScriptee
{
    int status = 200;
    QByteArray raison; // vide : la phrase usuelle du code
    QList<QPair<QByteArray, QByteArray>> entetes;
    QByteArray corps;
    int delaiMs = 0; // attente avant d'écrire quoi que ce soit
    bool fermerSansRepondre = false; // ferme la connexion sans un octet
    bool bloquer = false; // ne répond jamais (la connexion reste ouverte)
    int tronquerA = -1; // >= 0 : annonce tout le corps, n'en envoie que ce nombre d'octets puis ferme
    int delaiCorpsMs = 0; // attente entre les en-têtes et le corps

    static ReponseScriptee json(int status, const QByteArray &corps);
    static ReponseScriptee vide(int status = 204);
    static ReponseScriptee texte(int status, const QByteArray &corps, const QByteArray &raison = {});
    static ReponseScriptee fermeture();
    static ReponseScriptee blocage();
};

// Faux serveur HTTP/1.1 sur 127.0.0.1, port libre choisi par le système.
// Réponses : d'abord les files scriptées « MÉTHODE chemin » (chemin exact avec requête,
// puis sans la requête), puis le gestionnaire par défaut, sinon 404 JSON.
// Chaque requête reçue est enregistrée.
class FauxServeur : public QObject
{
    Q_OBJECT
public:
    using Gestionnaire = std::function<ReponseScriptee(const RequeteRecue &)>;

    explicit FauxServeur(QObject *parent = nullptr);
    ~FauxServeur() override;

    bool demarrer(quint16 port = 0);
    void arreter();
    quint16 port() const;
    // « http://127.0.0.1:<port> » suivi de prefixe (par exemple « /api »).
    QString adresse(const QString &prefixe = QString()) const;

    // Ajoute une réponse à la file de « methode chemin » ; servie une fois, dans l'ordre.
    void programmer(const QByteArray &methode, const QString &chemin, const ReponseScriptee &r);
    // Réponse servie à chaque fois pour « methode chemin » quand sa file est vide.
    void programmerToujours(const QByteArray &methode, const QString &chemin, const ReponseScriptee &r);
    void definirGestionnaire(Gestionnaire g) { m_gestionnaire = std::move(g); }
    void effacerScripts();

    const QList<RequeteRecue> &requetes() const { return m_requetes; }
    QList<RequeteRecue> requetes(const QByteArray &methode, const QString &chemin) const;
    int nombre(const QByteArray &methode, const QString &chemin) const;
    void effacerRequetes() { m_requetes.clear(); }
    // Réponses dont le tour est venu (délai écoulé) : écrites, ou abandonnées parce que le
    // client avait déjà fermé. Une réponse bloquée n'est jamais comptée.
    int reponsesTraitees() const { return m_reponsesTraitees; }

Q_SIGNALS:
    void requeteRecue(const cerulia::tests::RequeteRecue &requete);

private:
    struct Connexion
    {
        QByteArray tampon;
        bool occupee = false; // une réponse différée est en cours
    };

    void nouvelleConnexion();
    void lire(QTcpSocket *socket);
    ReponseScriptee choisir(const RequeteRecue &r);
    void repondre(QTcpSocket *socket, const ReponseScriptee &r);
    void ecrire(QPointer<QTcpSocket> socket, const ReponseScriptee &r);

    QTcpServer m_serveur;
    QHash<QTcpSocket *, Connexion> m_connexions;
    QHash<QString, std::deque<ReponseScriptee>> m_files;
    QHash<QString, ReponseScriptee> m_permanentes;
    Gestionnaire m_gestionnaire;
    QList<RequeteRecue> m_requetes;
    int m_reponsesTraitees = 0;
};

} // namespace cerulia::tests
