// Le faux serveur lui-même : s'il ment, tous les tests réseau mentent avec lui.
#include "support/faux_serveur.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace cerulia::tests;

namespace {

// Checks the scripted HTTP server by sending it real requests through QNetworkAccessManager. Each
// test scripts the server, calls envoyer, which blocks until the reply ends, and compares the
// returned copy with the script and with what the server recorded. Network errors and HTTP status
// are kept apart, since a closed connection has an error but no status, which then reads as 0.
struct Resultat
{
    QNetworkReply::NetworkError erreur = QNetworkReply::NoError;
    int status = 0;
    QByteArray raison;
    QByteArray corps;
    qint64 dureeMs = 0;
};

// Makes the asynchronous request look synchronous: QSignalSpy::wait runs the event loop, which
// also lets a server living in the same thread answer. Everything needed is copied before the
// reply is released.
Resultat envoyer(QNetworkAccessManager &nam, const QByteArray &methode, const QString &url,
                 const QByteArray &corps = {}, int delaiMs = 5000)
{
    // The braces matter: with parentheses this line would declare a function.
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setRawHeader("Idempotency-Key", "cle-1");
    req.setTransferTimeout(delaiMs);
    QElapsedTimer chrono;
    chrono.start();
    QNetworkReply *rep = nam.sendCustomRequest(req, methode, corps);
    QSignalSpy fini(rep, &QNetworkReply::finished);
    // Waits 5 seconds longer than the transfer timeout, so a stuck request ends through its own
    // abort and reports an error.
    fini.wait(delaiMs + 5000);
    Resultat r;
    r.erreur = rep->error();
    r.status = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.raison = rep->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    r.corps = rep->readAll();
    r.dureeMs = chrono.elapsed();
    rep->deleteLater();
    return r;
}

} // namespace

class TestFauxServeur : public QObject
{
    Q_OBJECT
    FauxServeur *m_serveur = nullptr;
    QNetworkAccessManager *m_nam = nullptr;

private Q_SLOTS:
    void init()
    {
        m_serveur = new FauxServeur(this);
        QVERIFY(m_serveur->demarrer());
        QVERIFY(m_serveur->port() > 0);
        m_nam = new QNetworkAccessManager(this);
    }
    void cleanup()
    {
        // The client goes first, so none of its connections outlives the server. Deleting a child
        // also removes it from its parent, which rules out a second deletion.
        delete m_nam;
        delete m_serveur;
    }

    void reponseScripteeEtEnregistrement()
    {
        m_serveur->programmer("POST", "/api/ventes",
                              ReponseScriptee::json(201, R"({"id":"v1"})"));
        // The answer was scripted without the query string, yet it must match; the recorded path
        // keeps the query.
        const Resultat r = envoyer(*m_nam, "POST", m_serveur->adresse("/api/ventes?x=1"), R"({"a":1})");
        QCOMPARE(r.status, 201);
        QCOMPARE(r.corps, QByteArray(R"({"id":"v1"})"));
        QCOMPARE(m_serveur->requetes().size(), 1);
        const RequeteRecue &recue = m_serveur->requetes().first();
        QCOMPARE(recue.methode, QByteArray("POST"));
        QCOMPARE(recue.chemin, QStringLiteral("/api/ventes?x=1"));
        // Looked up in lower case although it was sent with capitals: header names are compared
        // without regard to case.
        QCOMPARE(recue.entete("idempotency-key"), QByteArray("cle-1"));
        QCOMPARE(recue.corps, QByteArray(R"({"a":1})"));
        // La file est consommée : la requête suivante tombe sur le 404 par défaut.
        QCOMPARE(envoyer(*m_nam, "POST", m_serveur->adresse("/api/ventes")).status, 404);
    }

    void raisonEtCorpsNonJson()
    {
        m_serveur->programmerToujours("GET", "/page",
                                      ReponseScriptee::texte(500, "<html>panne</html>", "Erreur interne"));
        // Two rounds show that a permanent answer is not used up by the first request.
        for (int i = 0; i < 2; ++i) {
            const Resultat r = envoyer(*m_nam, "GET", m_serveur->adresse("/page"));
            QCOMPARE(r.status, 500);
            QCOMPARE(r.raison, QByteArray("Erreur interne"));
            QCOMPARE(r.corps, QByteArray("<html>panne</html>"));
        }
    }

    void delaiEtAbandonDuClient()
    {
        ReponseScriptee lente = ReponseScriptee::json(200, "{}");
        lente.delaiMs = 400;
        m_serveur->programmer("GET", "/lent", lente);
        const Resultat ok = envoyer(*m_nam, "GET", m_serveur->adresse("/lent"));
        QCOMPARE(ok.status, 200);
        // Leaves 50 ms of tolerance below the scripted 400 ms for timer precision.
        QVERIFY(ok.dureeMs >= 350);

        m_serveur->programmer("GET", "/bloque", ReponseScriptee::blocage());
        // No answer comes, so the 300 ms transfer timeout aborts the request; Qt reports that as a
        // cancellation.
        const Resultat bloque = envoyer(*m_nam, "GET", m_serveur->adresse("/bloque"), {}, 300);
        QCOMPARE(bloque.erreur, QNetworkReply::OperationCanceledError);
    }

    void fermetureBrutaleEtCorpsTronque()
    {
        // QNetworkAccessManager renvoie une fois de lui-même quand la connexion se ferme
        // avant le moindre octet : le serveur voit deux requêtes.
        m_serveur->programmerToujours("POST", "/coupe", ReponseScriptee::fermeture());
        const Resultat coupe = envoyer(*m_nam, "POST", m_serveur->adresse("/coupe"), "{}");
        QVERIFY(coupe.erreur != QNetworkReply::NoError);
        QCOMPARE(coupe.status, 0);
        QVERIFY(m_serveur->nombre("POST", "/coupe") >= 1);

        ReponseScriptee tronquee = ReponseScriptee::json(200, R"({"liste":[1,2,3,4,5,6]})");
        // The body has 23 bytes; cutting it at 5 must give the client an error, even though the
        // scripted status is 200.
        tronquee.tronquerA = 5;
        m_serveur->programmer("GET", "/tronque", tronquee);
        const Resultat t = envoyer(*m_nam, "GET", m_serveur->adresse("/tronque"));
        QVERIFY(t.erreur != QNetworkReply::NoError);
    }

    void gestionnaireParDefautEtConnexionReutilisee()
    {
        // Answers requests that have no script of their own. Echoing the path lets the loop below
        // detect a reply that belongs to another request.
        m_serveur->definirGestionnaire([](const RequeteRecue &r) {
            return ReponseScriptee::json(200, "{\"chemin\":\"" + r.chemin.toUtf8() + "\"}");
        });
        // The requests share one manager, which can keep its connection open, so the server must
        // separate successive requests on it.
        for (int i = 0; i < 3; ++i) {
            const QString chemin = QStringLiteral("/n/%1").arg(i);
            const Resultat r = envoyer(*m_nam, "GET", m_serveur->adresse(chemin));
            QCOMPARE(r.corps, "{\"chemin\":\"" + chemin.toUtf8() + "\"}");
        }
        QCOMPARE(m_serveur->requetes().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestFauxServeur)
#include "test_faux_serveur.moc"
