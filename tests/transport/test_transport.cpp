// Un échange avec le serveur : en-têtes, corps, délais, et renouvellement unique après 401.
#include "core/transport/erreurs.h"
#include "support/monde_transport.h"
#include "support/attente.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <new>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Runs the transport against a fake local server and checks single exchanges, then the token
// renewal that follows a 401, then the helpers that turn errors, delays and headers into values.
// requeteBrute is tested as one request and one response, while requeteAuthentifiee may add a
// renewal and one replay. For renewal tests this function plays the protected routes, accepting a
// single token, and the scripted /api/auth/refresh route is expected to be served ahead of it.
// Scripts and tokens are set first, then requests run, then the recorded requests are inspected.
ReponseScriptee selonJeton(const RequeteRecue &r, const QByteArray &bon)
{
    if (r.entete("authorization") == "Bearer " + bon)
        return ReponseScriptee::json(200, R"({"ok":true})");
    return ReponseScriptee::json(401, R"({"message":"Jeton expiré"})");
}

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT
    std::unique_ptr<MondeTransport> m;

private Q_SLOTS:
    void init()
    {
        // A new world for each test, and for each data row, keeps the request counts exact and the
        // tokens unset until a test sets them.
        m = std::make_unique<MondeTransport>();
        QVERIFY(m->demarrer());
    }
    void cleanup() { m.reset(); }

    void entetesUrlEtCorps()
    {
        m->jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
        m->serveur.programmerToujours("GET", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(200, "[]"));
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{}"));

        // Default options leave auth off, so the first request must carry no authorization header
        // even though tokens are set.
        OptionsRequete sansAuth;
        attendre(m->transport->requeteBrute(QStringLiteral("GET"), QStringLiteral("/officine/ventes?page=2&q=é"), std::nullopt, sansAuth));
        OptionsRequete avecAuth;
        avecAuth.auth = true;
        // The caller's Content-Type has to replace the default application/json, not be added next
        // to it.
        avecAuth.entetes = {{"Idempotency-Key", "k-1"}, {"Content-Type", "application/json; charset=utf-8"}};
        attendre(m->transport->requeteBrute(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                            QJsonObject{{QStringLiteral("montantPaye"), 1500}}, avecAuth));
        OptionsRequete simple;
        simple.auth = true;
        // A bare number is a valid body too: it must be sent as 42, without an object or list
        // around it.
        attendre(m->transport->requeteBrute(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), QJsonValue(42), simple));

        const auto &req = m->serveur.requetes();
        QCOMPARE(req.size(), 3);
        // The é is sent as its two UTF-8 bytes, %C3%A9, while the separators ?, & and = stay as
        // they are.
        QCOMPARE(req[0].chemin, QStringLiteral("/api/officine/ventes?page=2&q=%C3%A9"));
        // The JSON content type is sent even on a GET whose body is empty.
        QCOMPARE(req[0].entete("content-type"), QByteArray("application/json"));
        QVERIFY(!req[0].aEntete("authorization"));
        QVERIFY(req[0].corps.isEmpty());
        QCOMPARE(req[1].entete("authorization"), QByteArray("Bearer a1"));
        QCOMPARE(req[1].entete("idempotency-key"), QByteArray("k-1"));
        QCOMPARE(req[1].entete("content-type"), QByteArray("application/json; charset=utf-8"));
        // The body is parsed before comparing, so the check does not depend on spacing.
        QCOMPARE(QJsonDocument::fromJson(req[1].corps).object().value(QStringLiteral("montantPaye")).toInt(), 1500);
        QCOMPARE(req[2].corps, QByteArray("42"));
        QCOMPARE(req[2].entete("content-type"), QByteArray("application/json"));
    }

    void donneesDeLaReponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QByteArray>("raison");
        // The list is needed because the value may be null or plain text, while the QJsonDocument
        // used for comparing is built from an array or an object.
        QTest::addColumn<QByteArray>("attendu"); // JSON de data, dans une liste
        QTest::newRow("204") << 204 << QByteArray() << QByteArray() << QByteArray("[null]");
        QTest::newRow("200 vide") << 200 << QByteArray() << QByteArray() << QByteArray("[null]");
        QTest::newRow("200 liste") << 200 << QByteArray(R"([{"id":"v1"}])") << QByteArray() << QByteArray(R"([[{"id":"v1"}]])");
        QTest::newRow("200 texte JSON") << 200 << QByteArray(R"("ok")") << QByteArray() << QByteArray(R"(["ok"])");
        // A body that is not JSON is dropped and replaced by an object whose message is the reason
        // phrase, so no HTML reaches the caller.
        QTest::newRow("500 page HTML") << 500 << QByteArray("<html><body>Proxy error</body></html>")
                                       << QByteArray("Internal Server Error")
                                       << QByteArray(R"([{"message":"Internal Server Error"}])");
        QTest::newRow("400 HTML") << 400 << QByteArray("<h1>Bad request</h1>") << QByteArray()
                                  << QByteArray(R"([{"message":"Bad Request"}])");
        // A blank reason is not treated as missing: the single space comes through unchanged.
        QTest::newRow("502 HTML, raison blanche") << 502 << QByteArray("<h1>Bad gateway</h1>") << QByteArray(" ")
                                                  << QByteArray(R"([{"message":" "}])");
        QTest::newRow("422 JSON") << 422 << QByteArray(R"({"message":["a","b"]})") << QByteArray()
                                  << QByteArray(R"([{"message":["a","b"]}])");
        QTest::newRow("304") << 304 << QByteArray() << QByteArray() << QByteArray("[null]");
        // The redirect is handed back like any other response, with its own status and body.
        QTest::newRow("302 sans suivre") << 302 << QByteArray(R"({"ailleurs":1})") << QByteArray()
                                         << QByteArray(R"([{"ailleurs":1}])");
    }
    void donneesDeLaReponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(QByteArray, raison);
        QFETCH(QByteArray, attendu);
        ReponseScriptee r = corps.isEmpty() ? ReponseScriptee::vide(status) : ReponseScriptee::texte(status, corps, raison);
        // Without a Location there would be nothing to follow, and the row would pass for the
        // wrong reason.
        if (status == 302)
            r.entetes.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/ailleurs")));
        m->serveur.programmer("GET", QStringLiteral("/api/x"), r);
        const ReponseBrute rep = attendre(m->transport->requeteBrute(QStringLiteral("GET"), QStringLiteral("/x")));
        QCOMPARE(rep.status, status);
        QCOMPARE(QJsonDocument(QJsonArray{rep.data}).toJson(QJsonDocument::Compact), attendu);
        // One request received: no retry on an error status.
        QCOMPARE(m->serveur.requetes().size(), 1);
    }

    // Plusieurs Mio : le corps arrive par blocs bornés et se lit à mesure, rien ne se perd.
    void grandeReponseEntiere()
    {
        QByteArray corps = "[";
        const int n = 100000;
        // The comma precedes every element but the first, which keeps the list valid JSON. An
        // element such as p99999 takes 43 bytes plus its comma, so 100000 of them come to roughly
        // 4.4 million bytes.
        for (int i = 0; i < n; ++i)
            corps += (i ? "," : "") + QByteArray("{\"id\":\"p") + QByteArray::number(i)
                     + "\",\"nom\":\"Paracétamol 500 mg\"}";
        corps += "]";
        // Guards the purpose of the test: if the sample shrank below 3 MiB, the body might no
        // longer arrive in many blocks.
        QVERIFY(corps.size() > 3 * 1024 * 1024);
        m->serveur.programmer("GET", QStringLiteral("/api/catalogue"), ReponseScriptee::texte(200, corps));
        const ReponseBrute rep = attendre(m->transport->requeteBrute(QStringLiteral("GET"), QStringLiteral("/catalogue")));
        QCOMPARE(rep.status, 200);
        const QJsonArray liste = rep.data.toArray();
        QCOMPARE(liste.size(), n);
        // The last id, p99999, shows that the end of the body arrived too, which the count alone
        // would not say about its content.
        QCOMPARE(liste.last().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("p%1").arg(n - 1));
    }

    void messageErreur_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("liste de trois") << QByteArray(R"({"message":["Stock insuffisant","Prix manquant","Client inconnu"]})")
                                        << "Stock insuffisant\nPrix manquant\nClient inconnu";
        QTest::newRow("texte") << QByteArray(R"({"message":"Refusé."})") << "Refusé.";
        // An empty text counts as no message and gives the fallback.
        QTest::newRow("texte vide") << QByteArray(R"({"message":""})") << "repli";
        QTest::newRow("sans champ") << QByteArray(R"({"erreur":"x"})") << "repli";
        QTest::newRow("nombre") << QByteArray(R"({"message":3})") << "repli";
        QTest::newRow("null") << QByteArray("null") << "repli";
        // Unlike an empty text, an empty list does not give the fallback: joining zero lines
        // yields an empty string.
        QTest::newRow("liste vide") << QByteArray(R"({"message":[]})") << "";
    }
    void messageErreur()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, attendu);
        // Wrapping the sample in a list lets null be parsed like the objects; first() then takes
        // it out again.
        const QJsonValue v = QJsonDocument::fromJson("[" + data + "]").array().first();
        // The qualified name is required, because the test method of the same name hides the free
        // function here.
        QCOMPARE(cerulia::messageErreur(v, QStringLiteral("repli")), attendu);
    }

    void passerelles()
    {
        // 501 and 505 sit just outside the range 502 to 504, so a range check that is one too wide
        // fails here.
        for (int s : {200, 401, 500, 501, 505})
            QVERIFY(!estPasserelleIndisponible(s));
        for (int s : {502, 503, 504})
            QVERIFY(estPasserelleIndisponible(s));
    }

    void sansReponse_data()
    {
        QTest::addColumn<int>("cas");
        QTest::newRow("fermeture sans un octet") << 0;
        QTest::newRow("aucune réponse dans le délai") << 1;
        QTest::newRow("corps commencé, délai dépassé") << 2;
        QTest::newRow("corps tronqué") << 3;
        QTest::newRow("serveur arrêté") << 4;
    }
    void sansReponse()
    {
        QFETCH(int, cas);
        ReponseScriptee r = ReponseScriptee::json(200, R"({"id":"v1","long":"................"})");
        // Case 2 sends the body later than the limit set below, and case 3 cuts it after 5 bytes.
        // Case 4 keeps the normal response, because there the server itself is stopped.
        if (cas == 0)
            r = ReponseScriptee::fermeture();
        else if (cas == 1)
            r = ReponseScriptee::blocage();
        else if (cas == 2)
            r.delaiCorpsMs = 3000;
        else if (cas == 3)
            r.tronquerA = 5;
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), r);
        // Stopped after it was started, so the address in use is a real one where nothing listens
        // any more.
        if (cas == 4)
            m->serveur.arreter();
        OptionsRequete options;
        // Well under the 3000 of the delayed body, so that case really runs into the limit.
        options.delai = 400;
        QElapsedTimer chrono;
        chrono.start();
        // All five failures must surface as the same type, so callers need not tell a cut
        // connection from a timeout or a partial body.
        QVERIFY_THROWS_EXCEPTION(ErreurReseau, attendre(m->transport->requeteBrute(
                                                   QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                                   QJsonObject{}, options)));
        // The bound lies between the 400 limit and the 3000 body delay: a transport that stopped
        // its timer once the body had begun would finish too late and fail here.
        QVERIFY2(chrono.elapsed() < 2500, qPrintable(QString::number(chrono.elapsed())));
        // Ce n'est pas à l'échange de toucher à l'état de connexion.
        QVERIFY(!m->connectivite.horsLigne());
    }

    void adresseRelueAChaqueRequete()
    {
        FauxServeur autre;
        QVERIFY(autre.demarrer());
        // Changed after the transport was built. An address copied at construction would still
        // lead to the first server, whose request count is checked to be zero below.
        m->adresse->enregistrerAdresse(autre.adresse(QStringLiteral("/v2")));
        autre.programmerToujours("GET", QStringLiteral("/v2/health"), ReponseScriptee::json(200, "{}"));
        QCOMPARE(attendre(m->transport->requeteBrute(QStringLiteral("GET"), QStringLiteral("/health"))).status, 200);
        // The ping must follow the new address as well, including its /v2 prefix.
        QCOMPARE(attendre(m->transport->pingServeur()), true);
        QCOMPARE(m->serveur.requetes().size(), 0);
    }

    void deux401SimultanesUnSeulRenouvellement()
    {
        m->jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
        // The handler refuses a1 from the start, so each of the three first attempts ends in a
        // 401.
        m->serveur.definirGestionnaire([](const RequeteRecue &r) { return selonJeton(r, "a2"); });
        ReponseScriptee paire = ReponseScriptee::json(200, R"({"accessToken":"a2","refreshToken":"r2"})");
        paire.delaiMs = 300; // les deux 401 arrivent pendant le renouvellement
        m->serveur.programmer("POST", QStringLiteral("/api/auth/refresh"), paire);

        OptionsRequete options;
        options.auth = true;
        std::optional<ReponseBrute> r1, r2, r3;
        // A coroutine lambda reaches its captures through the lambda object, so it is kept in a
        // named variable that outlives the tasks. The path is taken by value because it is still
        // needed after the caller's temporary is gone, while the output refers to a local declared
        // above.
        auto lancer = [&](QString chemin, std::optional<ReponseBrute> &sortie) -> QCoro::Task<void> {
            sortie = co_await m->transport->requeteAuthentifiee(QStringLiteral("GET"), chemin, std::nullopt, options);
        };
        // A QCoro task starts running when it is created, so all three requests are under way
        // before the first wait. Awaiting each one before launching the next would remove the
        // overlap being tested.
        auto t1 = lancer(QStringLiteral("/a"), r1);
        auto t2 = lancer(QStringLiteral("/b"), r2);
        auto t3 = lancer(QStringLiteral("/c"), r3);
        attendre(std::move(t1));
        attendre(std::move(t2));
        attendre(std::move(t3));
        QCOMPARE(r1->status, 200);
        QCOMPARE(r2->status, 200);
        QCOMPARE(r3->status, 200);

        const auto renouvellements = m->serveur.requetes("POST", QStringLiteral("/api/auth/refresh"));
        // Three refusals share one renewal. A second one would send r1 again after it had already
        // been exchanged for r2.
        QCOMPARE(renouvellements.size(), 1);
        QCOMPARE(renouvellements[0].corps, QByteArray(R"({"refreshToken":"r1"})"));
        // The renewal identifies itself by the token in its body, so the expired access token must
        // not be attached.
        QVERIFY(!renouvellements[0].aEntete("authorization"));
        for (const QString &chemin : {QStringLiteral("/api/a"), QStringLiteral("/api/b"), QStringLiteral("/api/c")}) {
            const auto fois = m->serveur.requetes("GET", chemin);
            // Each path is requested twice: once with a1, refused, then once with a2 after the
            // shared renewal.
            QCOMPARE(fois.size(), 2);
            QCOMPARE(fois[0].entete("authorization"), QByteArray("Bearer a1"));
            QCOMPARE(fois[1].entete("authorization"), QByteArray("Bearer a2"));
        }
        QCOMPARE(m->jetons.access(), std::optional<QString>(QStringLiteral("a2")));
        QCOMPARE(m->jetons.refresh(), std::optional<QString>(QStringLiteral("r2")));
        // The new pair is in memory at once but reaches the vault later, hence the wait before
        // reading it.
        attendre(m->jetons.attendreEnregistrement());
        QCOMPARE(m->coffre.contenu().value(QStringLiteral("orvx.access")), QStringLiteral("a2"));
    }

    void renouvellementSansSuite_data()
    {
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<int>("statusRenouvellement");
        QTest::addColumn<QByteArray>("corpsRenouvellement");
        QTest::addColumn<int>("renouvellements");
        // Status 0 means that no renewal route is scripted; with no token set, the transport is
        // expected not to call it at all.
        QTest::newRow("aucun jeton de renouvellement") << QString() << 0 << QByteArray() << 0;
        QTest::newRow("renouvellement refusé") << "r1" << 401 << QByteArray(R"({"message":"expiré"})") << 1;
        // A success status is not enough: an empty access token and a missing renewal token count
        // as a failed renewal.
        QTest::newRow("2xx sans la paire") << "r1" << 200 << QByteArray(R"({"accessToken":""})") << 1;
    }
    void renouvellementSansSuite()
    {
        QFETCH(QString, refresh);
        QFETCH(int, statusRenouvellement);
        QFETCH(QByteArray, corpsRenouvellement);
        QFETCH(int, renouvellements);
        if (!refresh.isEmpty())
            m->jetons.set(QStringLiteral("a1"), refresh);
        m->serveur.definirGestionnaire([](const RequeteRecue &r) { return selonJeton(r, "a2"); });
        if (statusRenouvellement)
            m->serveur.programmerToujours("POST", QStringLiteral("/api/auth/refresh"),
                                          ReponseScriptee::json(statusRenouvellement, corpsRenouvellement));
        OptionsRequete options;
        options.auth = true;
        const ReponseBrute r = attendre(m->transport->requeteAuthentifiee(QStringLiteral("GET"), QStringLiteral("/a"), std::nullopt, options));
        QCOMPARE(r.status, 401);
        // The caller gets the answer to its own request, "Jeton expiré", and not the renewal's
        // "expiré".
        QCOMPARE(r.data.toObject().value(QStringLiteral("message")).toString(), QStringLiteral("Jeton expiré"));
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/auth/refresh")), renouvellements);
        // Without a new pair there is no replay, so the route is reached once.
        QCOMPARE(m->serveur.nombre("GET", QStringLiteral("/api/a")), 1);
        if (!refresh.isEmpty()) {
            // Rien n'est effacé ; et le marqueur est libéré : un 401 suivant renouvelle à nouveau.
            QCOMPARE(m->jetons.access(), std::optional<QString>(QStringLiteral("a1")));
            QCOMPARE(m->jetons.refresh(), std::optional<QString>(QStringLiteral("r1")));
            attendre(m->transport->requeteAuthentifiee(QStringLiteral("GET"), QStringLiteral("/a"), std::nullopt, options));
            // One renewal from the first call plus one from the second. A marker left set after
            // the failure would keep the count at 1.
            QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/auth/refresh")), 2);
        }
    }

    void second401RenduTelQuel()
    {
        m->jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
        // No pair ever contains this token, so the replay is refused even though the renewal
        // succeeds.
        m->serveur.definirGestionnaire([](const RequeteRecue &r) { return selonJeton(r, "jamais"); });
        m->serveur.programmerToujours("POST", QStringLiteral("/api/auth/refresh"),
                                      ReponseScriptee::json(200, R"({"accessToken":"a2","refreshToken":"r2"})"));
        OptionsRequete options;
        options.auth = true;
        // The second 401 goes back to the caller instead of starting another renewal, which
        // prevents an endless loop.
        QCOMPARE(attendre(m->transport->requeteAuthentifiee(QStringLiteral("PATCH"), QStringLiteral("/a"),
                                                            QJsonObject{{QStringLiteral("x"), 1}}, options)).status, 401);
        const auto fois = m->serveur.requetes("PATCH", QStringLiteral("/api/a"));
        QCOMPARE(fois.size(), 2);
        // The replay must send the same body again, not an empty one left over from the first
        // attempt.
        QCOMPARE(fois[1].corps, fois[0].corps);
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/auth/refresh")), 1);

        // Sans auth, jamais de renouvellement.
        m->serveur.effacerRequetes();
        QCOMPARE(attendre(m->transport->requeteAuthentifiee(QStringLiteral("GET"), QStringLiteral("/a"))).status, 401);
        QCOMPARE(m->serveur.nombre("POST", QStringLiteral("/api/auth/refresh")), 0);
    }

    void renouvellementSansReponse()
    {
        m->jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
        m->serveur.definirGestionnaire([](const RequeteRecue &r) { return selonJeton(r, "a2"); });
        ReponseScriptee coupe = ReponseScriptee::fermeture();
        // The connection is closed without an answer, which is different from a refused renewal:
        // here the outcome is an exception, not the original 401.
        m->serveur.programmerToujours("POST", QStringLiteral("/api/auth/refresh"), coupe);
        OptionsRequete options;
        options.auth = true;
        int erreurs = 0;
        // The exception is caught inside the coroutine, so awaiting the task does not rethrow it
        // and both failures can be counted.
        auto lancer = [&]() -> QCoro::Task<void> {
            try {
                co_await m->transport->requeteAuthentifiee(QStringLiteral("GET"), QStringLiteral("/a"), std::nullopt, options);
            } catch (const ErreurReseau &) {
                ++erreurs;
            }
        };
        auto t1 = lancer();
        auto t2 = lancer();
        attendre(std::move(t1));
        attendre(std::move(t2));
        // Both callers must receive the error. One left waiting on a renewal that failed would
        // hang instead of reaching its catch.
        QCOMPARE(erreurs, 2);
        // A lost answer says nothing about the validity of r1, so it is kept for a later attempt.
        QCOMPARE(m->jetons.refresh(), std::optional<QString>(QStringLiteral("r1")));
    }

    // Les délais de production, réunis en une table : chacun a la valeur convenue.
    void tableDesDelais_data()
    {
        QTest::addColumn<int>("delai");
        QTest::addColumn<int>("attendu");
        QTest::newRow("requête standard") << delaiStandard << 30000;
        QTest::newRow("lecture avec copie en cache") << delaiCourt << 8000;
        QTest::newRow("sondage de santé") << delaiPing << 4000;
        QTest::newRow("test d'une adresse") << delaiTestAdresse << 70000;
        QTest::newRow("envoi d'un fichier") << delaiEnvoiFichier << 120000;
    }
    void tableDesDelais()
    {
        QFETCH(int, delai);
        QFETCH(int, attendu);
        QCOMPARE(delai, attendu);
    }

    // Seules les erreurs faites pour l'utilisateur montrent leur texte ; une panne interne
    // (« std::bad_alloc ») donne le repli.
    void messagePourUtilisateur_data()
    {
        // A number stands for the exception to throw, because the rows hold plain values; the
        // switch below maps it to the real type.
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("ErreurApi") << 0 << "Stock insuffisant.";
        // An error meant for the user but without text still needs something to show, hence the
        // fallback.
        QTest::newRow("ErreurApi sans texte") << 1 << "Repli.";
        // This type exists to carry text for the user, so its message is shown as it is, in
        // contrast with the runtime_error of row 4.
        QTest::newRow("erreur simple") << 2 << "Adresse du serveur vide.";
        QTest::newRow("bad_alloc") << 3 << "Repli.";
        QTest::newRow("runtime_error interne") << 4 << "Repli.";
        QTest::newRow("autre type") << 5 << "Repli.";
    }
    void messagePourUtilisateur()
    {
        QFETCH(int, genre);
        QFETCH(QString, attendu);
        std::exception_ptr echec;
        try {
            // Every branch throws, so the handler below runs for each row and the pointer is
            // filled before it is used.
            switch (genre) {
            case 0:
                throw ErreurApi(QStringLiteral("Stock insuffisant."), 422);
            case 1:
                throw ErreurApi(QString(), 500);
            case 2:
                throw ErreurMessage("Adresse du serveur vide.");
            case 3:
                throw std::bad_alloc();
            case 4:
                throw std::runtime_error("Base locale : disk I/O error");
            default:
                // Not derived from std::exception, so a function that handled just that family
                // would let it through.
                throw 42;
            }
        } catch (...) {
            // Catching everything keeps the original type, and the pointer keeps the exception
            // alive after this block ends.
            echec = std::current_exception();
        }
        QCOMPARE(cerulia::messagePourUtilisateur(echec, QStringLiteral("Repli.")), attendu);
    }

    // « Retry-After » : un nombre de secondes est lu ; un texte quelconque est ignoré.
    void reessayerApresLu_data()
    {
        QTest::addColumn<QByteArray>("entete");
        QTest::addColumn<qint64>("attendu"); // -1 : rien
        // The header counts seconds and the result is in milliseconds: 120 becomes 120000.
        QTest::newRow("secondes") << QByteArray("120") << qint64(120000);
        // 999999 seconds would exceed eleven days; the result is capped at 3600 seconds, that is
        // 3600000.
        QTest::newRow("borné à une heure") << QByteArray("999999") << qint64(3600000);
        QTest::newRow("illisible") << QByteArray("bientôt") << qint64(-1);
        QTest::newRow("absent") << QByteArray() << qint64(-1);
    }
    void reessayerApresLu()
    {
        QFETCH(QByteArray, entete);
        QFETCH(qint64, attendu);
        ReponseScriptee r = ReponseScriptee::json(503, "{}");
        // For the empty row the header is left out entirely, which tests its absence and not an
        // empty value.
        if (!entete.isEmpty())
            r.entetes = {{"Retry-After", entete}};
        m->serveur.programmer("GET", QStringLiteral("/api/a"), r);
        const ReponseBrute reponse = attendre(m->transport->requeteBrute(QStringLiteral("GET"), QStringLiteral("/a")));
        // An absent value is turned into -1 to match the table, so text that cannot be read and a
        // missing header give the same result.
        QCOMPARE(reponse.reessayerApresMs.value_or(-1), attendu);
    }
};

// Provides a main with a QCoreApplication and no GUI, enough for the event loop that the network
// exchanges rely on.
QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
