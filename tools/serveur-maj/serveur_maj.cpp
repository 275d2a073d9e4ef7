/*
 * Answers HTTPS requests on the loopback interface, one per connection, from replies registered in
 * memory or, failing that, from files in a folder. Each accepted socket feeds lire(), which
 * gathers bytes until the headers are complete, records the request and hands it to repondre().
 * The reply goes out whole, cut short or in timed pieces, and the connection is then closed.
 * Per-connection state lives on the socket itself, while the registered replies and the request
 * log are shared by all connections.
 */
#include "serveur_maj.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace cerulia::outils {

ServeurMiseAJour::ServeurMiseAJour(const QSslCertificate &certificat, const QSslKey &cle, QObject *parent)
    : QObject(parent)
    , m_serveur(new QSslServer(this))
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificat);
    ssl.setPrivateKey(cle);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // le client n'a pas de certificat
    m_serveur->setSslConfiguration(ssl);
    connect(m_serveur, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (m_serveur->hasPendingConnections()) {
            auto *socket = qobject_cast<QSslSocket *>(m_serveur->nextPendingConnection());
            if (!socket)
                continue;
            // The socket frees itself once disconnected, and its properties, its connections and
            // any slow-send timer go with it.
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QIODevice::readyRead, this, [this, socket] { lire(socket); });
        }
    });
}

ServeurMiseAJour::~ServeurMiseAJour() = default;

quint16 ServeurMiseAJour::ecouter(quint16 port)
{
    if (!m_serveur->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_serveur->serverPort();
}

QString ServeurMiseAJour::adresse(const QString &chemin) const
{
    // Call after ecouter(): the port is read from the listening server and is 0 until then.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_serveur->serverPort()).arg(chemin);
}

void ServeurMiseAJour::definir(const QString &chemin, const ReponseMaj &reponse) { m_reponses.insert(chemin, reponse); }

void ServeurMiseAJour::lire(QSslSocket *socket)
{
    // Une requête GET par connexion : la fin des en-têtes suffit.
    QByteArray tampon = socket->property("tampon").toByteArray() + socket->readAll();
    // TLS data arrives in arbitrary pieces, so the bytes so far are kept on the socket and
    // searched again as a whole at each readyRead.
    socket->setProperty("tampon", tampon);
    const qsizetype fin = tampon.indexOf("\r\n\r\n");
    if (fin < 0 || socket->property("lue").toBool())
        return;
    // Set before replying, so bytes that arrive later on this connection cannot trigger a second
    // reply.
    socket->setProperty("lue", true);
    const QList<QByteArray> lignes = tampon.left(fin).split('\n');
    RequeteMaj requete;
    // "GET /a.json HTTP/1.1" gives methode "GET" and chemin "/a.json". value() returns an empty
    // array for a missing part, so a malformed line does not index out of range.
    const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
    requete.methode = premiere.value(0);
    requete.chemin = premiere.value(1);
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const qsizetype deux = lignes[i].indexOf(':');
        if (deux > 0)
            requete.entetes.insert(lignes[i].left(deux).trimmed().toLower(), lignes[i].mid(deux + 1).trimmed());
    }
    m_requetes.append(requete);
    repondre(socket, requete);
}

void ServeurMiseAJour::repondre(QSslSocket *socket, const RequeteMaj &requete)
{
    // The query is dropped for the lookup only: "/a.json?x=1" finds "/a.json", while the logged
    // request keeps the full path.
    const QString chemin = QString::fromUtf8(requete.chemin).section(QLatin1Char('?'), 0, 0);
    ReponseMaj r;
    if (m_reponses.contains(chemin)) {
        r = m_reponses.value(chemin);
    } else {
        r.statut = 404;
        r.type = "text/plain";
        r.corps = "introuvable";
        // Les fichiers du dossier, sans jamais en sortir.
        const QString relatif = QDir::cleanPath(chemin).mid(1);
        if (!m_dossier.isEmpty() && !relatif.isEmpty() && !relatif.startsWith(QLatin1String(".."))) {
            QFile f(QDir(m_dossier).filePath(relatif));
            if (f.open(QIODevice::ReadOnly)) {
                r.statut = 200;
                r.corps = f.readAll();
                r.type = relatif.endsWith(QLatin1String(".json")) ? "application/json" : "application/octet-stream";
            }
        }
    }
    QByteArray tete = "HTTP/1.1 " + QByteArray::number(r.statut) + " Statut\r\nConnection: close\r\n";
    // A 204 reply has no body, hence neither type nor length.
    if (r.statut != 204)
        tete += "Content-Type: " + r.type + "\r\nContent-Length: " + QByteArray::number(r.corps.size()) + "\r\n";
    tete += "\r\n";
    socket->write(tete);
    // Tested before the slow send, so it wins over morceau. With a body of 1000 bytes and
    // couperApres at 300, the client is promised 1000 and receives 300; 0 sends the headers alone.
    if (r.couperApres >= 0) { // longueur annoncée entière, corps tronqué, puis plus rien
        socket->write(r.corps.left(r.couperApres));
        socket->disconnectFromHost();
        return;
    }
    if (r.statut == 204 || r.morceau <= 0 || r.corps.size() <= r.morceau) {
        if (r.statut != 204)
            socket->write(r.corps);
        socket->disconnectFromHost();
        return;
    }
    // Envoi lent : un morceau par intervalle, tant que le client reste là.
    auto *minuterie = new QTimer(socket);
    // The lambda's captures are const, so the offset sits behind a shared pointer to advance from
    // one tick to the next.
    auto position = std::make_shared<qsizetype>(0);
    connect(minuterie, &QTimer::timeout, socket, [socket, minuterie, position, r] {
        socket->write(r.corps.mid(*position, r.morceau));
        *position += r.morceau;
        // With 10 bytes and pieces of 4, the ticks send 4, 4 and 2; the offset reaches 12 and the
        // connection closes.
        if (*position >= r.corps.size()) {
            minuterie->stop();
            socket->disconnectFromHost();
        }
    });
    minuterie->start(r.intervalleMs);
}

} // namespace cerulia::outils
