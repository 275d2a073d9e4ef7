/*
 * Plays an HTTP server for tests, answering from scripts and able to misbehave on demand: delays,
 * silence, abrupt closes and truncated bodies. Incoming bytes gather in a buffer per connection;
 * lire cuts complete requests out of it, records them, and hands each to choisir, then repondre.
 * ecrire sends the reply once its delay is over, frees the connection and restarts lire if more
 * bytes are waiting. m_connexions is the shared reference for live sockets: deferred steps look
 * there before writing, because the client or arreter may have closed the connection meanwhile.
 */
#include "support/faux_serveur.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace cerulia::tests {

namespace {

// Used when the script gives no reason phrase; an unlisted code gets "Status", so the status line
// still has its three parts.
QByteArray phraseUsuelle(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Builds the key used both to script and to look up replies, such as "GET /a?x=1". Uppercasing the
// method lets "get" and "GET" meet.
QString cle(const QByteArray &methode, const QString &chemin)
{
    return QString::fromLatin1(methode.toUpper()) + QLatin1Char(' ') + chemin;
}

} // namespace

ReponseScriptee ReponseScriptee::json(int status, const QByteArray &corps)
{
    ReponseScriptee r;
    r.status = status;
    r.entetes.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.corps = corps;
    return r;
}

// Sets no headers, but ecrire still announces "Content-Length: 0", so the client knows the reply
// is complete.
ReponseScriptee ReponseScriptee::vide(int status)
{
    ReponseScriptee r;
    r.status = status;
    return r;
}

ReponseScriptee ReponseScriptee::texte(int status, const QByteArray &corps, const QByteArray &raison)
{
    ReponseScriptee r;
    r.status = status;
    r.raison = raison;
    r.entetes.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    r.corps = corps;
    return r;
}

// The default status 200 stays in the object but is never sent: ecrire aborts the socket before
// building the status line.
ReponseScriptee ReponseScriptee::fermeture()
{
    ReponseScriptee r;
    r.fermerSansRepondre = true;
    return r;
}

ReponseScriptee ReponseScriptee::blocage()
{
    ReponseScriptee r;
    r.bloquer = true;
    return r;
}

FauxServeur::FauxServeur(QObject *parent)
    : QObject(parent)
{
    connect(&m_serveur, &QTcpServer::newConnection, this, &FauxServeur::nouvelleConnexion);
}

FauxServeur::~FauxServeur()
{
    arreter();
}

// With port 0 the system picks a free port, to be read from port() afterwards. Returns false if
// listening fails.
bool FauxServeur::demarrer(quint16 port)
{
    return m_serveur.listen(QHostAddress::LocalHost, port);
}

void FauxServeur::arreter()
{
    m_serveur.close();
    const auto sockets = m_connexions.keys();
    // Emptied before the sockets are aborted, so a delayed reply that fires later finds no entry
    // and gives up.
    m_connexions.clear();
    for (QTcpSocket *s : sockets) {
        // Cuts the link first: abort() can emit disconnected, whose handler would otherwise run
        // during this loop.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

quint16 FauxServeur::port() const
{
    return m_serveur.serverPort();
}

QString FauxServeur::adresse(const QString &prefixe) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + prefixe;
}

void FauxServeur::programmer(const QByteArray &methode, const QString &chemin, const ReponseScriptee &r)
{
    m_files[cle(methode, chemin)].push_back(r);
}

void FauxServeur::programmerToujours(const QByteArray &methode, const QString &chemin,
                                     const ReponseScriptee &r)
{
    // Replaces any earlier permanent reply for the same key, whereas programmer adds to a queue.
    m_permanentes.insert(cle(methode, chemin), r);
}

// Recorded requests are kept, and replies already waiting on a timer still go out because they
// hold their own copy.
void FauxServeur::effacerScripts()
{
    m_files.clear();
    m_permanentes.clear();
    m_gestionnaire = nullptr;
}

QList<RequeteRecue> FauxServeur::requetes(const QByteArray &methode, const QString &chemin) const
{
    QList<RequeteRecue> resultat;
    // The path must match exactly, query string included; unlike choisir, there is no second try
    // without it.
    for (const RequeteRecue &r : m_requetes)
        if (r.methode == methode.toUpper() && r.chemin == chemin)
            resultat.append(r);
    return resultat;
}

int FauxServeur::nombre(const QByteArray &methode, const QString &chemin) const
{
    return int(requetes(methode, chemin).size());
}

void FauxServeur::nouvelleConnexion()
{
    // Several clients may be waiting behind one signal, so the queue is drained completely.
    while (QTcpSocket *socket = m_serveur.nextPendingConnection()) {
        m_connexions.insert(socket, Connexion{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { lire(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connexions.remove(socket);
            socket->deleteLater();
        });
    }
}

void FauxServeur::lire(QTcpSocket *socket)
{
    auto it = m_connexions.find(socket);
    if (it == m_connexions.end())
        return;
    // TCP may split a request or join several, so bytes accumulate here until a whole request can
    // be cut out.
    it->tampon += socket->readAll();
    // Une requête à la fois par connexion : les suivantes attendent la réponse en cours.
    while (!it->occupee) {
        const qsizetype finEntetes = it->tampon.indexOf("\r\n\r\n");
        if (finEntetes < 0)
            return;
        // Splitting on the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes.
        const QList<QByteArray> lignes = it->tampon.left(finEntetes).split('\n');
        RequeteRecue req;
        const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
        req.methode = premiere.value(0).toUpper();
        req.chemin = QString::fromUtf8(premiere.value(1));
        for (qsizetype i = 1; i < lignes.size(); ++i) {
            const QByteArray ligne = lignes[i].trimmed();
            const qsizetype deux = ligne.indexOf(':');
            // Skips lines without a colon or with an empty name. A repeated header keeps its last
            // value.
            if (deux > 0)
                req.entetes.insert(ligne.left(deux).trimmed().toLower(), ligne.mid(deux + 1).trimmed());
        }
        const qsizetype longueur = req.entetes.value("content-length", "0").toLongLong();
        const qsizetype debutCorps = finEntetes + 4;
        // Nothing is consumed until the body is complete. With the headers ending at 40 and a
        // length of 10, the body starts at 44 and 54 bytes are needed; with fewer, parsing starts
        // over at the next read.
        if (it->tampon.size() < debutCorps + longueur)
            return;
        req.corps = it->tampon.mid(debutCorps, longueur);
        it->tampon.remove(0, debutCorps + longueur);
        m_requetes.append(req);
        // Emitted before the reply is chosen, so a directly connected slot can still script the
        // answer to this very request.
        Q_EMIT requeteRecue(req);
        const ReponseScriptee reponse = choisir(req);
        // Set before repondre, because an immediate reply clears the flag before that call
        // returns.
        it->occupee = true;
        repondre(socket, reponse);
        // Replying may have aborted the socket and removed its entry, so the old iterator cannot
        // be reused.
        it = m_connexions.find(socket);
        if (it == m_connexions.end())
            return;
    }
}

// For "GET /a?x=1", tries the queues of "/a?x=1" then "/a", next the permanent replies in the same
// order, then the handler, and finally a 404. A queued reply for the bare path therefore wins over
// a permanent one for the exact path.
ReponseScriptee FauxServeur::choisir(const RequeteRecue &r)
{
    const QString sansRequete = r.chemin.section(QLatin1Char('?'), 0, 0);
    for (const QString &c : {cle(r.methode, r.chemin), cle(r.methode, sansRequete)}) {
        auto file = m_files.find(c);
        // A used-up queue stays in the table, so finding the key is not enough.
        if (file != m_files.end() && !file->empty()) {
            ReponseScriptee rep = file->front();
            file->pop_front();
            return rep;
        }
    }
    for (const QString &c : {cle(r.methode, r.chemin), cle(r.methode, sansRequete)}) {
        auto p = m_permanentes.find(c);
        if (p != m_permanentes.end())
            return *p;
    }
    if (m_gestionnaire)
        return m_gestionnaire(r);
    return ReponseScriptee::json(404, R"({"message":"Introuvable (faux serveur)."})");
}

void FauxServeur::repondre(QTcpSocket *socket, const ReponseScriptee &r)
{
    // Becomes null if the socket is deleted during the delay, which ecrire checks before using it.
    QPointer<QTcpSocket> garde(socket);
    if (r.bloquer)
        return; // la connexion reste occupée : le client finira par abandonner
    if (r.delaiMs > 0)
        QTimer::singleShot(r.delaiMs, this, [this, garde, r] { ecrire(garde, r); });
    else
        ecrire(garde, r);
}

void FauxServeur::ecrire(QPointer<QTcpSocket> socket, const ReponseScriptee &r)
{
    // Counted before the liveness check, so a reply dropped because the client left is included.
    ++m_reponsesTraitees;
    if (!socket || !m_connexions.contains(socket.data()))
        return;
    if (r.fermerSansRepondre) {
        socket->abort();
        return;
    }
    QByteArray tete = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
        + (r.raison.isEmpty() ? phraseUsuelle(r.status) : r.raison) + "\r\n";
    for (const auto &[nom, valeur] : r.entetes)
        tete += nom + ": " + valeur + "\r\n";
    // Announces the full body size even when tronquerA cuts the sending short; that mismatch is
    // what the client sees as a truncated reply.
    tete += "Content-Length: " + QByteArray::number(r.corps.size()) + "\r\n";
    tete += "\r\n";
    socket->write(tete);

    // Captures the socket guard and the reply by value, since it may run after ecrire has
    // returned.
    auto envoyerCorps = [this, socket, r] {
        if (!socket || !m_connexions.contains(socket.data()))
            return;
        // With a 100-byte body and tronquerA at 10, the client is told 100, receives 10, then sees
        // the close. The connection stays marked busy, so no further request is served on it.
        if (r.tronquerA >= 0) {
            socket->write(r.corps.left(r.tronquerA));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(r.corps);
        auto it = m_connexions.find(socket.data());
        it->occupee = false;
        // Bytes already buffered trigger no new readyRead, so reading must be restarted here.
        // Going through the event loop avoids re-entering lire, which may still be on the call
        // stack.
        if (!it->tampon.isEmpty())
            QTimer::singleShot(0, this, [this, socket] {
                if (socket)
                    lire(socket.data());
            });
    };
    if (r.delaiCorpsMs > 0) {
        // Pushes the headers out now, so that the client can receive them before the body delay
        // begins.
        socket->flush();
        QTimer::singleShot(r.delaiCorpsMs, this, envoyerCorps);
    } else {
        envoyerCorps();
    }
}

} // namespace cerulia::tests
