/*
 * Runs a local HTTP API: it matches each request to a registered route, checks access, runs the
 * handler and sends the reply. handleRequest turns the Qt request into a Contexte, traiter applies
 * the rules and calls the handler, and ecrire sends the result, at once or after a set delay.
 * Writes run inside a transaction, and successful ones sent with an idempotency key are remembered
 * so that a repeat gets the same answer. Replies can also be dropped on purpose after the write is
 * stored, which lets a client exercise its retries. Routes are registered in the constructor,
 * before ecouter opens the port.
 */
#include "serveur.h"

#include "auth.h"
#include "garde_taille.h"
#include "idempotence.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace cerulia::demo {

// Empty parts are skipped, so "/a/{}/" and "a/{}" register the same two segments. Registration
// order matters, because trouver returns the first route that fits.
void Routeur::ajouter(const QByteArray &methode, const QString &motif, Acces acces, Gestionnaire g)
{
    m_routes.push_back(Route{methode, motif.split(QLatin1Char('/'), Qt::SkipEmptyParts), acces,
                             std::move(g)});
}

// A "{}" segment accepts any text and captures it; other segments must be equal. cheminConnu
// becomes true when the path fits under another method, which lets traiter answer 405 instead of
// 404. The result points into m_routes, so it must not be kept across a call to ajouter.
const Route *Routeur::trouver(const QByteArray &methode, const QStringList &segments,
                              QStringList &params, bool &cheminConnu) const
{
    cheminConnu = false;
    for (const Route &r : m_routes) {
        if (r.segments.size() != segments.size())
            continue;
        // Captures start afresh for each route and reach params only on a full match, so a route
        // that fails halfway leaves nothing behind.
        QStringList captures;
        bool ok = true;
        for (qsizetype i = 0; i < segments.size() && ok; ++i) {
            if (r.segments[i] == QLatin1String("{}"))
                captures << segments[i];
            else
                ok = r.segments[i] == segments[i];
        }
        if (!ok)
            continue;
        cheminConnu = true;
        if (r.methode == methode) {
            params = captures;
            return &r;
        }
    }
    return nullptr;
}

// m_base reads m_options.base and not the parameter, which has already been moved from. This
// requires m_options to be declared before m_base in the class.
ServeurDemo::ServeurDemo(Options options, QObject *parent)
    : QAbstractHttpServer(parent), m_options(std::move(options)), m_base(m_options.base)
{
    creerSchema(m_base);
    routesAuth(m_routeur);
    routesPharmacie(m_routeur);
    routesCatalogue(m_routeur);
    routesStock(m_routeur);
    routesVentes(m_routeur);
    routesClients(m_routeur);
    routesCommandes(m_routeur);
    routesRapports(m_routeur);
    // A whole number such as "3" drops that many replies; other text becomes a pattern tested
    // against the method and path. Zero or a negative number drops none.
    if (!m_options.perdreReponse.isEmpty()) {
        bool nombre = false;
        const int n = m_options.perdreReponse.toInt(&nombre);
        if (nombre)
            m_pertesRestantes = n;
        else
            m_motifPerte = QRegularExpression(m_options.perdreReponse);
    }
    purgerCles(m_base, m_options.conservationClesJours, QDateTime::currentMSecsSinceEpoch());
}

// Returns the port obtained, or 0 on failure. With port 0 requested the system picks one, so
// m_port is read back after listening; handleRequest needs it to build the API address.
quint16 ServeurDemo::ecouter()
{
    // Écoute bornée : la taille d'une requête est contrôlée avant que son corps ne soit lu.
    auto *ecoute = new EcouteBornee(m_options.tailleMaxOctets, this);
    if (!ecoute->listen(QHostAddress::LocalHost, m_options.port)) {
        delete ecoute;
        return 0;
    }
    bind(ecoute);
    m_port = ecoute->serverPort();
    return m_port;
}

// Closing a listener refuses new connections but leaves open ones alone, so pending replies can
// still leave; auRepos tells when they have.
void ServeurDemo::cesserEcoute()
{
    for (QTcpServer *ecoute : servers())
        ecoute->close();
}

// Both tests are needed: a delayed reply has no bytes in its socket yet, and a written one is no
// longer counted but may still be queued.
bool ServeurDemo::auRepos() const
{
    if (m_reponsesDifferees > 0)
        return false;
    for (QTcpServer *ecoute : servers())
        for (const QTcpSocket *s : ecoute->findChildren<QTcpSocket *>())
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0)
                return false;
    return true;
}

namespace {

QByteArray corpsErreur(const QJsonValue &message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("message"), message}})
        .toJson(QJsonDocument::Compact);
}

Reponse reponseErreur(int status, const QJsonValue &message)
{
    Reponse r;
    r.status = status;
    r.corps = corpsErreur(message);
    return r;
}

// Chemin repris dans un message d'erreur : borné, pour qu'une adresse de 4 Mio ne revienne pas.
QString cheminCite(const QString &chemin)
{
    // Counted in UTF-16 units: a path of 201 or more is cut to 200 and followed by an ellipsis.
    constexpr qsizetype longueurMax = 200;
    return chemin.size() <= longueurMax ? chemin : chemin.left(longueurMax) + QStringLiteral("…");
}

// Segments décodés un à un : un « %2F » reste dans son segment.
QStringList segmentsDecodes(const QString &cheminEncode)
{
    QStringList s;
    for (const QString &brut : cheminEncode.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        s << QUrl::fromPercentEncoding(brut.toUtf8());
    return s;
}

} // namespace

// The order of checks decides which error wins: route, size, account, JSON body, then key. Results
// returned with false are not fresh executions and so keep their reply. Refusals raised on the way
// surface as ErreurHttp in handleRequest.
ServeurDemo::Resultat ServeurDemo::traiter(Contexte &ctx)
{
    const QStringList segments = segmentsDecodes(ctx.chemin);
    bool cheminConnu = false;
    const Route *route = m_routeur.trouver(ctx.methode, segments, ctx.params, cheminConnu);
    if (!route) {
        if (cheminConnu)
            return {reponseErreur(405, QStringLiteral("Méthode %1 non prise en charge sur ce chemin.")
                                           .arg(QString::fromLatin1(ctx.methode))),
                    false};
        return {reponseErreur(404, QStringLiteral("Ressource introuvable : %1 /api%2")
                                       .arg(QString::fromLatin1(ctx.methode), cheminCite(ctx.chemin))),
                false};
    }
    if (ctx.corpsBrut.size() > m_options.tailleMaxOctets)
        return {reponseErreur(413, QStringLiteral("Requête trop volumineuse (%1 Mio au plus).")
                                       .arg(m_options.tailleMaxOctets / (1024 * 1024))),
                false};

    if (route->acces != Acces::Public) {
        ctx.compte = authentifier(m_base, ctx.entete("authorization"), ctx.maintenant);
        if (route->acces == Acces::Officine
            && (ctx.compte.role != QLatin1String("ADMIN_PHARMACIE") || ctx.compte.pharmacieId.isEmpty()))
            refuser(403, QStringLiteral("Accès réservé aux administrateurs de pharmacie."));
    }

    const bool ecriture = ctx.methode != "GET";
    const bool multipart = ctx.entete("content-type").toLower().startsWith("multipart/");
    // Multipart content stays raw in corpsBrut for the handler. An empty body is accepted and
    // leaves ctx.json an empty object, so handlers must cope with absent fields.
    if (ecriture && !multipart && !ctx.corpsBrut.trimmed().isEmpty()) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(ctx.corpsBrut, &err);
        if (err.error != QJsonParseError::NoError)
            refuser(400, QStringLiteral("Corps JSON invalide (erreur vers l’octet %1).").arg(err.offset));
        if (!doc.isObject())
            refuser(400, QStringLiteral("Le corps de la requête doit être un objet JSON."));
        ctx.json = doc.object();
    }

    // Un rejeu hors ligne est daté du moment où l'opération a été faite.
    ctx.moment = ctx.maintenant;
    ctx.horsLigne = ctx.entete("x-hors-ligne") == "1";
    // Without the header or the field, moment stays equal to maintenant. The line that reads *t
    // relies on refuser not returning.
    if (ctx.horsLigne && ctx.json.contains(QStringLiteral("effectueLe"))) {
        const auto t = lireHorodatage(ctx.json.value(QStringLiteral("effectueLe")).toString());
        if (!t)
            refuser(400, QStringLiteral("« effectueLe » n’est pas un horodatage ISO 8601."));
        ctx.moment = *t;
    }

    if (!ecriture)
        return {route->gestionnaire(ctx), false};

    const QString cle = QString::fromUtf8(ctx.entete("idempotency-key")).trimmed();
    const bool idempotente = route->acces != Acces::Public && !cle.isEmpty();
    if (cle.size() > 200)
        refuser(400, QStringLiteral("Clé d’idempotence trop longue (200 caractères au plus)."));
    QByteArray emp;
    // Keys are looked up per account, so two accounts may use the same one. The fingerprint ties
    // the key to the method, path and body. A remembered answer returns with false, so a retry
    // after a dropped reply is not dropped in turn.
    if (idempotente) {
        emp = empreinteRequete(ctx.methode, ctx.chemin, ctx.corpsBrut, !multipart);
        if (auto r = reponseMemorisee(m_base, ctx.compte.id, cle, emp))
            return {*r, false};
    }
    // The handler's writes and the remembered reply share one transaction: if the key were stored
    // separately, a failure in between could leave a write that a retry would repeat.
    Transaction t(m_base);
    Reponse r = route->gestionnaire(ctx);
    // Seules les exécutions abouties sont gardées : un refus rejoué avec la même clé
    // est réexaminé (la cause a pu être levée entre-temps).
    if (idempotente && r.status >= 200 && r.status < 300)
        memoriser(m_base, ctx.compte.id, cle, emp, r, ctx.maintenant.toMSecsSinceEpoch());
    t.valider();
    // Seules les écritures authentifiées peuvent perdre leur réponse (jamais une connexion).
    return {r, route->acces != Acces::Public && r.status >= 200 && r.status < 300};
}

// Call it once per fresh execution, since it uses up one unit of the counter. The pattern applies
// only once the counter is at zero, to text such as "POST /api/ventes".
bool ServeurDemo::doitPerdre(const Contexte &ctx)
{
    if (m_pertesRestantes > 0) {
        --m_pertesRestantes;
        return true;
    }
    // An empty pattern would match every request, so it has to mean that no reply is dropped.
    if (m_motifPerte.pattern().isEmpty())
        return false;
    return m_motifPerte
        .match(QString::fromLatin1(ctx.methode) + QStringLiteral(" /api") + ctx.chemin)
        .hasMatch();
}

bool ServeurDemo::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    EcouteBornee::requeteLue(socket);
    Contexte ctx{m_base, m_options};
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        ctx.methode = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        ctx.methode = "POST";
        break;
    case QHttpServerRequest::Method::Patch:
        ctx.methode = "PATCH";
        break;
    case QHttpServerRequest::Method::Put:
        ctx.methode = "PUT";
        break;
    case QHttpServerRequest::Method::Delete:
        ctx.methode = "DELETE";
        break;
    default:
        // Methods such as HEAD and OPTIONS end up here and, not being "GET", would count as writes
        // in traiter.
        ctx.methode = "AUTRE";
    }
    // Names are lowered because the lookups use lowercase keys such as "content-type".
    for (const auto &[nom, valeur] : request.headers())
        ctx.entetes.insert(nom.toLower(), valeur);
    ctx.corpsBrut = request.body();
    ctx.requete = request.query();
    ctx.maintenant = QDateTime::currentDateTimeUtc();
    ctx.adresseApi = QStringLiteral("http://127.0.0.1:%1/api").arg(m_port);
    // Kept encoded so that segmentsDecodes can split on real slashes before decoding.
    const QString chemin = request.url().path(QUrl::FullyEncoded);

    Resultat res;
    // The slash in the second test keeps out "/apix". Removing four characters then turns
    // "/api/ventes" into "/ventes", and "/api" into an empty path.
    if (chemin != QLatin1String("/api") && !chemin.startsWith(QLatin1String("/api/"))) {
        res.reponse = reponseErreur(404, QStringLiteral("Ressource introuvable : %1").arg(cheminCite(chemin)));
    } else {
        ctx.chemin = chemin.mid(4);
        try {
            res = traiter(ctx);
        } catch (const ErreurHttp &e) {
            m_base.annuler();
            res.reponse = reponseErreur(e.status, e.message);
        } catch (const std::exception &e) {
            // The detail goes to stderr only; the client gets a generic message.
            m_base.annuler();
            std::fprintf(stderr, "serveur-demo : erreur interne sur %s %s : %s\n", ctx.methode.constData(),
                         chemin.toUtf8().constData(), e.what());
            res.reponse = reponseErreur(500, QStringLiteral("Erreur interne du serveur."));
        }
    }

    // The order of the test matters: replays and refusals stop at the first operand and do not use
    // up the counter.
    if (res.executionNeuve && doitPerdre(ctx)) {
        std::fprintf(stderr, "serveur-demo : réponse perdue après validation : %s /api%s\n",
                     ctx.methode.constData(), ctx.chemin.toUtf8().constData());
        std::fflush(stderr);
        QPointer<QTcpSocket> garde(socket);
        // Two bytes are the least that can be halved into a non-empty part. A body of 101 bytes
        // announces 101 and sends 50.
        const bool tronquee = m_options.perteTronquee && res.reponse.corps.size() >= 2;
        if (tronquee) {
            // En-têtes complets puis moitié du corps : le client voit un corps illisible.
            QHttpServerResponder rep = makeResponder(request, socket);
            rep.writeStatusLine(QHttpServerResponder::StatusCode(res.reponse.status));
            rep.writeHeader("Content-Type", res.reponse.type);
            rep.writeHeader("Content-Length", QByteArray::number(res.reponse.corps.size()));
            rep.writeBody(res.reponse.corps.left(res.reponse.corps.size() / 2));
        }
        // Tronquée : fermeture après l'envoi de ce qui précède ; sinon coupure sans un octet.
        QTimer::singleShot(0, socket, [garde, tronquee] {
            // disconnectFromHost lets queued bytes go out first, whereas abort discards them. The
            // guard covers a socket destroyed before the timer fires.
            if (garde && tronquee)
                garde->disconnectFromHost();
            else if (garde)
                garde->abort();
        });
        return true;
    }
    ecrire(request, socket, res.reponse);
    return true;
}

void ServeurDemo::ecrire(const QHttpServerRequest &request, QTcpSocket *socket, const Reponse &r)
{
    // The responder cannot be copied but the lambda can, hence the shared pointer. The reply is
    // captured by value because the caller's object is gone when a delayed send runs.
    auto rep = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    const auto envoyer = [rep, r] {
        rep->writeStatusLine(QHttpServerResponder::StatusCode(r.status));
        if (!r.type.isEmpty())
            rep->writeHeader("Content-Type", r.type);
        for (const auto &[nom, valeur] : r.entetes)
            rep->writeHeader(nom, valeur);
        // HTTP forbids Content-Length on 1xx and 204 responses.
        if (r.status != 204 && r.status >= 200)
            rep->writeHeader("Content-Length", QByteArray::number(r.corps.size()));
        rep->writeBody(r.corps);
    };
    if (m_options.latenceMs <= 0) {
        envoyer();
        return;
    }
    // Réponse différée : la connexion a pu se fermer entre-temps. Comptée jusqu'à son envoi,
    // pour qu'un arrêt propre l'attende.
    QPointer<QTcpSocket> garde(socket);
    ++m_reponsesDifferees;
    QTimer::singleShot(m_options.latenceMs, this, [this, garde, envoyer] {
        // Decremented before the socket is examined, so a connection closed meanwhile does not
        // keep auRepos false forever.
        --m_reponsesDifferees;
        if (garde && garde->state() == QAbstractSocket::ConnectedState)
            envoyer();
    });
}

// Qt calls this when handleRequest declines a request, which it does on no path here. Going
// through ecrire, the reply would still respect the configured delay.
void ServeurDemo::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ecrire(request, socket,
           reponseErreur(404, QStringLiteral("Ressource introuvable : %1").arg(cheminCite(request.url().path()))));
}

} // namespace cerulia::demo
