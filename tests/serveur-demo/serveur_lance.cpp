/*
 * Runs a demo server for tests and talks to it over HTTP, one blocking exchange at a time. The
 * server must be started before its API address is read, since that address is empty until a port
 * is known. Requests with JSON bodies are serialised and then take the same path as raw ones,
 * which copies status, body, headers and error into an Echange. Logging in stores a token that
 * later requests carry.
 */
#include "serveur_lance.h"

#include "serveur_demo_processus.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>

namespace cerulia::tests {

ServeurLance::ServeurLance() = default;
// Defaulted here, where outils::ServeurDemo is a complete type, as deleting it through m_serveur
// requires.
ServeurLance::~ServeurLance() = default;

bool ServeurLance::demarrer(const QStringList &options)
{
    m_serveur = std::make_unique<outils::ServeurDemo>(QStringLiteral(CERULIA_SERVEUR_DEMO), QStringLiteral(":memory:"),
                                                      QStringList{QStringLiteral("--hachage-leger")} + options);
    return m_serveur->lancer();
}

QString ServeurLance::api() const
{
    return m_serveur && m_serveur->port() ? m_serveur->adresseApi() : QString();
}

QByteArray ServeurLance::erreurs()
{
    return m_serveur ? m_serveur->journal() : QByteArray();
}

// An empty or malformed body gives Null, so callers can chain toObject() and get an empty object.
QJsonValue Echange::json() const
{
    const QJsonDocument d = QJsonDocument::fromJson(corps);
    if (d.isObject())
        return d.object();
    if (d.isArray())
        return d.array();
    return QJsonValue::Null;
}

// Accepts a string or a list: ["a","b"] becomes two lines, and a missing message an empty string.
QString Echange::message() const
{
    const QJsonValue m = json().toObject().value(QStringLiteral("message"));
    if (m.isArray()) {
        QStringList l;
        for (const QJsonValue &v : m.toArray())
            l << v.toString();
        return l.join(QLatin1Char('\n'));
    }
    return m.toString();
}

Echange ClientApi::envoyerBrut(const QByteArray &methode, const QString &chemin, const QByteArray &corps,
                               const QHash<QByteArray, QByteArray> &entetes)
{
    QNetworkRequest req{QUrl(m_api + chemin)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!m_jeton.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + m_jeton.toUtf8());
    // Set after the defaults, so a caller's Authorization replaces the stored token for this
    // request.
    for (auto it = entetes.cbegin(); it != entetes.cend(); ++it)
        req.setRawHeader(it.key(), it.value());
    req.setTransferTimeout(20000);
    QNetworkReply *rep = corps.isEmpty() && methode == "GET" ? m_nam.get(req) : m_nam.sendCustomRequest(req, methode, corps);
    QSignalSpy fini(rep, &QNetworkReply::finished);
    // A reply already finished will not signal again, and waiting for it would use up the full 25
    // s.
    if (!rep->isFinished())
        fini.wait(25000);
    Echange e;
    e.status = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    e.corps = rep->readAll();
    // Erreurs de transport (< 100) ou réponse interrompue : rien d'utilisable, quel que soit le début reçu.
    e.erreur = rep->error();
    // A refused connection (1) counts as no response, whereas a 404 (203) remains a usable reply.
    e.sansReponse = rep->error() != QNetworkReply::NoError
        && (int(rep->error()) < 100 || rep->error() == QNetworkReply::ProtocolFailure);
    // Names are stored in lower case, so look them up that way.
    for (const auto &[nom, valeur] : rep->rawHeaderPairs())
        e.entetes.insert(nom.toLower(), valeur);
    rep->deleteLater();
    return e;
}

// A corps that is neither object nor array, such as Null, sends an empty body.
Echange ClientApi::envoyer(const QByteArray &methode, const QString &chemin, const QJsonValue &corps,
                           const QHash<QByteArray, QByteArray> &entetes)
{
    QByteArray texte;
    if (corps.isObject())
        texte = QJsonDocument(corps.toObject()).toJson(QJsonDocument::Compact);
    else if (corps.isArray())
        texte = QJsonDocument(corps.toArray()).toJson(QJsonDocument::Compact);
    return envoyerBrut(methode, chemin, texte, entetes);
}

bool ClientApi::connecter(const QString &identifiant, const QString &motDePasse)
{
    // Cleared first so that the login request carries no earlier token.
    m_jeton.clear();
    const Echange e = envoyer("POST", QStringLiteral("/auth/login"),
                              QJsonObject{{QStringLiteral("identifiant"), identifiant},
                                          {QStringLiteral("password"), motDePasse}});
    m_jeton = e.json().toObject().value(QStringLiteral("accessToken")).toString();
    return e.status == 200 && !m_jeton.isEmpty();
}

} // namespace cerulia::tests
