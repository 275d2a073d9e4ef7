#include "serveur_lance.h"

#include <QDeadlineTimer>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>

namespace cerulia::tests {

ServeurLance::~ServeurLance()
{
    if (m_processus.state() != QProcess::NotRunning) {
        m_processus.terminate();
        if (!m_processus.waitForFinished(5000))
            m_processus.kill();
        m_processus.waitForFinished(2000);
    }
}

bool ServeurLance::demarrer(const QStringList &options)
{
    m_processus.setProgram(QStringLiteral(SERVEUR_DEMO));
    m_processus.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--base"),
                                         QStringLiteral(":memory:"), QStringLiteral("--hachage-leger")}
                             + options);
    m_processus.start();
    if (!m_processus.waitForStarted(10000))
        return false;
    QDeadlineTimer limite(30000);
    while (!m_processus.canReadLine() && !limite.hasExpired() && m_processus.state() == QProcess::Running)
        m_processus.waitForReadyRead(200);
    const QByteArray ligne = m_processus.readLine().trimmed();
    bool ok = false;
    const int port = ligne.toInt(&ok);
    if (!ok || port <= 0)
        return false;
    m_api = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    return true;
}

QByteArray ServeurLance::erreurs()
{
    m_erreurs += m_processus.readAllStandardError();
    return m_erreurs;
}

QJsonValue Echange::json() const
{
    const QJsonDocument d = QJsonDocument::fromJson(corps);
    if (d.isObject())
        return d.object();
    if (d.isArray())
        return d.array();
    return QJsonValue::Null;
}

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
    for (auto it = entetes.cbegin(); it != entetes.cend(); ++it)
        req.setRawHeader(it.key(), it.value());
    req.setTransferTimeout(20000);
    QNetworkReply *rep = corps.isEmpty() && methode == "GET" ? m_nam.get(req) : m_nam.sendCustomRequest(req, methode, corps);
    QSignalSpy fini(rep, &QNetworkReply::finished);
    if (!rep->isFinished())
        fini.wait(25000);
    Echange e;
    e.status = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    e.corps = rep->readAll();
    // Erreurs de transport (< 100) ou réponse interrompue : rien d'utilisable, quel que soit le début reçu.
    e.erreur = rep->error();
    e.sansReponse = rep->error() != QNetworkReply::NoError
        && (int(rep->error()) < 100 || rep->error() == QNetworkReply::ProtocolFailure);
    for (const auto &[nom, valeur] : rep->rawHeaderPairs())
        e.entetes.insert(nom.toLower(), valeur);
    rep->deleteLater();
    return e;
}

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
    m_jeton.clear();
    const Echange e = envoyer("POST", QStringLiteral("/auth/login"),
                              QJsonObject{{QStringLiteral("identifiant"), identifiant},
                                          {QStringLiteral("password"), motDePasse}});
    m_jeton = e.json().toObject().value(QStringLiteral("accessToken")).toString();
    return e.status == 200 && !m_jeton.isEmpty();
}

} // namespace cerulia::tests
