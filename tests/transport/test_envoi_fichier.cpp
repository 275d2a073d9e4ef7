// Envoi d'un fichier en multipart : hors ligne, réponses du serveur, absence de réponse.
#include "core/transport/erreurs.h"
#include "support/monde_transport.h"
#include "support/attente.h"

#include <QJsonObject>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Uploads a small photo through the transport to a scripted server and checks what the caller
// receives: a JSON value, an ErreurApi with its message and status, or another runtime_error. Each
// test gets a fresh MondeTransport holding the server, the tokens, the connection state and the
// transport, so a script has to be registered before the upload is awaited. Scripted paths carry
// the /api prefix, while the paths handed to the transport do not. Besides the result, the tests
// watch the side effects: requests received, token renewals and the connection state.
class TestEnvoiFichier : public QObject
{
    Q_OBJECT
    std::unique_ptr<MondeTransport> m;

    FichierEnvoye photo() const
    {
        // The quotes in the name exercise the escaping of the file name, and the bytes include CR,
        // LF and non-ASCII values, which a multipart body must carry unchanged. The explicit size
        // keeps 16 bytes.
        return FichierEnvoye{QStringLiteral("doliprane \"1000\".png"), QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n-données-", 16)};
    }

private Q_SLOTS:
    void init()
    {
        m = std::make_unique<MondeTransport>();
        QVERIFY(m->demarrer());
        // With a renewal token in place, a count of zero renewals after a 401 shows that the
        // upload did not ask for one, not that it lacked the token.
        m->jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
    }
    void cleanup() { m.reset(); }

    void horsLigneNEnvoieRien_data()
    {
        QTest::addColumn<bool>("reseau");
        QTest::addColumn<bool>("force");
        // The state starts as {true, false}; each row changes one half of the pair, and either
        // change is enough to be offline.
        QTest::newRow("forcé, réseau présent") << true << true;
        QTest::newRow("réseau coupé") << false << false;
    }
    void horsLigneNEnvoieRien()
    {
        QFETCH(bool, reseau);
        QFETCH(bool, force);
        m->connectivite.setReseau(reseau);
        m->connectivite.setForce(force);
        try {
            attendre(m->transport->envoyerFichier(QStringLiteral("/pharmacies/me/logo"), photo()));
            QFAIL("envoi accepté hors ligne");
        } catch (const ErreurApi &e) {
            QCOMPARE(e.message, QStringLiteral("L'envoi d'une photo nécessite une connexion à Internet."));
            // Status 0 marks an error raised without any HTTP response.
            QCOMPARE(e.status, 0);
        }
        // The refusal comes before any network traffic, so the server has recorded nothing.
        QCOMPARE(m->serveur.requetes().size(), 0);
    }

    void envoiAccepte()
    {
        m->serveur.programmer("POST", QStringLiteral("/api/pharmacies/me/catalogue/m1/photo"),
                              ReponseScriptee::json(201, R"({"photoKey":"p/1.png"})"));
        const QJsonValue r = attendre(m->transport->envoyerFichier(QStringLiteral("/pharmacies/me/catalogue/m1/photo"), photo()));
        QCOMPARE(r.toObject().value(QStringLiteral("photoKey")).toString(), QStringLiteral("p/1.png"));
        const RequeteRecue &recue = m->serveur.requetes().constFirst();
        QCOMPARE(recue.entete("authorization"), QByteArray("Bearer a1"));
        QVERIFY(recue.entete("content-type").startsWith("multipart/form-data; boundary="));
        // Each quote becomes %22, since a bare one would end the filename parameter early:
        // doliprane "1000".png is sent as doliprane %221000%22.png.
        QVERIFY(recue.corps.contains("Content-Disposition: form-data; name=\"fichier\"; filename=\"doliprane %221000%22.png\""));
        QVERIFY(recue.corps.contains("Content-Type: image/png"));
        QVERIFY(recue.corps.contains(photo().donnees));
    }

    void envoiRefuseOuIllisible_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corps");
        // True expects an ErreurApi with the given message and status; false expects another
        // runtime_error, and the message column is then not compared.
        QTest::addColumn<bool>("erreurApi");
        QTest::addColumn<QString>("message");
        QTest::newRow("413 avec message") << 413 << QByteArray(R"({"message":"Fichier trop lourd."})") << true << "Fichier trop lourd.";
        // A list of messages is joined with line breaks, so ["a","b"] reads as "a\nb".
        QTest::newRow("401 sans renouvellement") << 401 << QByteArray(R"({"message":["a","b"]})") << true << "a\nb";
        // With no body to read a message from, the HTTP reason phrase takes its place.
        QTest::newRow("400 vide : raison") << 400 << QByteArray() << true << "Bad Request";
        QTest::newRow("200 pas du JSON") << 200 << QByteArray("<html>") << false << "";
        QTest::newRow("500 pas du JSON") << 500 << QByteArray("<html>") << false << "";
    }
    void envoiRefuseOuIllisible()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(bool, erreurApi);
        QFETCH(QString, message);
        m->serveur.programmerToujours("POST", QStringLiteral("/api/pharmacies/me/logo"),
                                      corps.isEmpty() ? ReponseScriptee::vide(status) : ReponseScriptee::texte(status, corps));
        // This renewal would succeed if requested, which gives the zero count at the end its
        // meaning.
        m->serveur.programmerToujours("POST", QStringLiteral("/api/auth/refresh"),
                                      ReponseScriptee::json(200, R"({"accessToken":"a2","refreshToken":"r2"})"));
        try {
            attendre(m->transport->envoyerFichier(QStringLiteral("/pharmacies/me/logo"), photo()));
            QFAIL("envoi accepté");
        } catch (const ErreurApi &e) {
            QVERIFY(erreurApi);
            QCOMPARE(e.message, message);
            QCOMPARE(e.status, status);
        } catch (const std::runtime_error &) {
            QVERIFY(!erreurApi);
        }
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/auth/refresh")), 0);
        // Any answer, even an error or an unreadable page, proves that the server was reached, so
        // the state must stay online.
        QVERIFY(!m->connectivite.horsLigne());
    }

    void envoiVideRendNull()
    {
        m->serveur.programmer("POST", QStringLiteral("/api/pharmacies/me/logo"), ReponseScriptee::vide(204));
        QVERIFY(attendre(m->transport->envoyerFichier(QStringLiteral("/pharmacies/me/logo"), photo())).isNull());
    }

    void sansReponseCoupeLeReseau()
    {
        m->serveur.programmerToujours("POST", QStringLiteral("/api/pharmacies/me/logo"), ReponseScriptee::fermeture());
        try {
            attendre(m->transport->envoyerFichier(QStringLiteral("/pharmacies/me/logo"), photo()));
            QFAIL("envoi accepté");
        } catch (const ErreurApi &e) {
            QCOMPARE(e.message, QStringLiteral("Envoi impossible : le serveur est injoignable."));
            QCOMPARE(e.status, 0);
        }
        // The network half drops while the forced half keeps its value: {true, false} becomes
        // {false, false}.
        QCOMPARE(m->connectivite.etat(), (EtatConnexion{false, false}));
    }

    // Un serveur qui ne répond jamais : l'envoi a son délai, et son dépassement vaut une
    // absence de réponse.
    void delaiDepasse()
    {
        m->serveur.programmerToujours("POST", QStringLiteral("/api/pharmacies/me/logo"), ReponseScriptee::blocage());
        // Must be set before the call; a short limit ends the wait on the blocked server quickly.
        m->transport->definirDelaiEnvoi(300);
        // Stays empty if nothing is thrown, so the comparison below also fails when the upload is
        // accepted.
        QString message;
        try {
            attendre(m->transport->envoyerFichier(QStringLiteral("/pharmacies/me/logo"), photo()));
        } catch (const ErreurApi &e) {
            message = e.message;
        }
        QCOMPARE(message, QStringLiteral("Envoi impossible : le serveur est injoignable."));
        QCOMPARE(m->connectivite.etat(), (EtatConnexion{false, false}));
    }
};

QTEST_GUILESS_MAIN(TestEnvoiFichier)
#include "test_envoi_fichier.moc"
