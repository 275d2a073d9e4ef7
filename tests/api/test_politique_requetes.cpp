// Politique de requêtes : chaque ligne de la table de décision contre le faux serveur.
#include "monde_api.h"
#include "support/attente.h"

#include "core/journal.h"
#include "core/transport/erreurs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Drives the request policy against a scripted server and checks what it returns, what it sends
// and what it leaves in the cache and the queue. Each test builds its own MondeApi, which holds
// the server, cache, outbox, connectivity state and policy. The decision table sends one request
// per row; the other tests play sequences in which operations are queued offline and the
// connection is then restored, so that the next request meets a queue that is not empty. Server
// refusals and connection failures arrive as ErreurApi exceptions, which a helper turns into plain
// values for comparison.
Q_DECLARE_METATYPE(cerulia::tests::ReponseScriptee)

namespace {

// Délais raccourcis dans le même rapport que 8 s / 30 s : une copie en cache n'attend
// pas un serveur lent, une page sans copie l'attend.
const DelaisPolitique delaisTest{1000, 15000, 1000};

// « off-* » dans l'attendu accepte tout id local ; un objet attendu ne nomme que les
// champs vérifiés.
bool correspond(const QJsonValue &attendu, const QJsonValue &obtenu)
{
    // The wildcard is looked for before anything else and only on the expected side, so a page
    // that really held the text off-* would get no special treatment.
    if (attendu.isString() && attendu.toString() == QLatin1String("off-*"))
        return obtenu.isString() && obtenu.toString().startsWith(QLatin1String("off-"));
    if (attendu.isObject()) {
        if (!obtenu.isObject())
            return false;
        const QJsonObject a = attendu.toObject();
        const QJsonObject o = obtenu.toObject();
        // Only the expected keys are walked, so extra fields in the obtained object are ignored:
        // {'id':'off-*','nom':'Ubipharm'} also matches a record that carries a phone number. An
        // expected key must still be present, even when its expected value is null.
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!o.contains(it.key()) || !correspond(it.value(), o.value(it.key())))
                return false;
        }
        return true;
    }
    if (attendu.isArray()) {
        const QJsonArray a = attendu.toArray();
        // toArray gives an empty array for a value that is not one, so without the isArray test
        // below an expected [] would match null or an object.
        const QJsonArray o = obtenu.toArray();
        if (!obtenu.isArray() || a.size() != o.size())
            return false;
        // Elements are compared by position, which makes the order of a list part of the
        // expectation: a new record placed after the old ones would fail.
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!correspond(a.at(i), o.at(i)))
                return false;
        }
        return true;
    }
    // Scalars must agree in type as well as value, so null does not match undefined, nor the
    // number 1 the text "1".
    return attendu == obtenu;
}

// What became of one request: after executer returns, exactly one of the two fields is set. A JSON
// null result is a set valeur that contains null, which stays distinct from having no value.
struct Issue
{
    std::optional<QJsonValue> valeur;
    std::optional<ErreurApi> erreur;
};

// Waits for the task to end and turns an ErreurApi into data, so that one test body can check both
// outcomes. Any other exception, such as a storage failure, passes through to the caller. The task
// is taken by value and moved on because a QCoro task cannot be copied.
Issue executer(QCoro::Task<QJsonValue> tache)
{
    Issue issue;
    try {
        issue.valeur = attendre(std::move(tache));
    } catch (const ErreurApi &e) {
        issue.erreur = e;
    }
    return issue;
}

// Puts the connectivity into the starting state named by a table row. The two ways of being
// offline stay distinct: forcing leaves the reseau flag true, while cutting the network sets it to
// false. Any other text, in practice « en ligne », leaves the initial state alone.
void regler(Connectivite &c, const QString &etat)
{
    if (etat == u"forcé")
        c.setForce(true);
    else if (etat == u"coupé")
        c.setReseau(false);
}

// Réponse JSON écrite avec des apostrophes droites.
ReponseScriptee repondre(int status, const char *corps)
{
    return ReponseScriptee::json(status, QByteArray(corps).replace('\'', '"'));
}

// Les cinq écritures des commandes en ligne.
QCoro::Task<void> ecrireCommande(Api &api, int rang)
{
    // A local of the coroutine lives in its frame, so it stays valid across each co_await until
    // the call has finished.
    const QString o1 = QStringLiteral("o1");
    switch (rang) {
    case 0:
        co_await api.transition(o1, QStringLiteral("PRETE"), QStringLiteral("Prête au comptoir"));
        break;
    // The braces give the list its own scope; without them the later cases would jump over its
    // initialisation, which C++ forbids.
    case 1: {
        const QList<LigneQuantite> lignes{LigneQuantite{QStringLiteral("m1"), 2}};
        co_await api.definirLignes(o1, lignes);
        break;
    }
    case 2:
        co_await api.confirmerCommande(o1);
        break;
    case 3:
        co_await api.refuserCommande(o1);
        break;
    // Rank 4 lands here, and so would any rank without a case of its own, so a sixth command needs
    // its own case before it gets a data row.
    default:
        co_await api.assignerLivreur(o1, QStringLiteral("d1"));
        break;
    }
}

// The rows compare against the shared constants rather than retyped sentences, so rewording a
// message does not break the table.
const char *jamaisOuverte = messages::jamaisOuverte;
const char *injoignable = messages::injoignableSansCache;
const char *connexionNecessaire = messages::connexionNecessaire;

} // namespace

// QtTest calls the slot with the _data suffix first, then runs the matching test once for each row
// it added. Locals are rebuilt for every row, so one row cannot hand its queue or connection state
// to the next through them.
class TestPolitiqueRequetes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row reads in three parts: the starting state and request, the scripted reply, then the
    // result and traces expected afterwards. Values are matched to columns by position and type,
    // so a new column must be filled in every row, in the same place.
    void tableDecision_data()
    {
        QTest::addColumn<QString>("etat"); // « en ligne », « forcé », « coupé »
        QTest::addColumn<QByteArray>("cache"); // donnée en cache du chemin ; vide : aucune entrée
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<bool>("auth");
        // The reply travels through the table as a QVariant, which is why its type is declared as
        // a metatype at the top.
        QTest::addColumn<ReponseScriptee>("reponse");
        QTest::addColumn<QByteArray>("attendu"); // résultat ; vide : une ErreurApi
        QTest::addColumn<QString>("message");
        // Zero accompanies an error produced on the client side, with no HTTP status to report. In
        // rows that expect a result it is only filler, since message and status are compared for
        // errors alone.
        QTest::addColumn<int>("status");
        // Expected value of the reseau flag alone, not of the overall offline state. An
        // authenticated request clears it on 502, 503, 504, a timeout or a closed connection; 401,
        // 404, 422 and 500 leave it set because the server did answer.
        QTest::addColumn<bool>("reseauApres");
        QTest::addColumn<int>("requetes"); // reçues par le serveur ; -1 : au moins une
        QTest::addColumn<QByteArray>("cacheApres"); // vide : aucune entrée
        QTest::addColumn<int>("enFile");

        const QString ventes = QStringLiteral("/officine/ventes");
        const QString fournisseurs = QStringLiteral("/officine/fournisseurs");
        const QString assigner = QStringLiteral("/livraisons/assigner");
        const QString login = QStringLiteral("/auth/login");
        const QByteArray nouveau("{'nom':'Ubipharm'}");
        const QByteArray assignation("{'commandeId':'o1','livreurId':'d1'}");
        const QByteArray identifiants("{'identifiant':'622','password':'x'}");
        // Result of a write applied locally: the body that was sent plus a generated id. That id
        // cannot be known in advance, hence the wildcard.
        const QByteArray applique("{'id':'off-*','nom':'Ubipharm'}");
        // The cached list after a local creation: the new record comes first, ahead of the one
        // already there.
        const QByteArray listePatchee("[{'id':'off-*','nom':'Ubipharm'},{'id':'f0','nom':'Laborex'}]");
        const QByteArray listeAvant("[{'id':'f0','nom':'Laborex'}]");
        // The 3000 ms delay falls between the 1000 and 15000 of delaisTest. The same reply is
        // therefore too slow for a read that has a cached copy, which returns [1], yet in time for
        // one that has none, which returns [2].
        ReponseScriptee lente = ReponseScriptee::json(200, "[2]");
        lente.delaiMs = 3000;
        const QString rien;
        const auto json = [](int s, const char *c) { return ReponseScriptee::json(s, QByteArray(c).replace('\'', '"')); };

        // Lectures.
        QTest::newRow("lecture hors ligne forcé, en cache")
            << "forcé" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << json(200, "[9]") << QByteArray("[1]") << rien << 0 << true << 0 << QByteArray("[1]") << 0;
        // A cached null is a real entry and is served as the result. Only a missing entry leads to
        // the error of the next row.
        QTest::newRow("lecture réseau coupé, null en cache")
            << "coupé" << QByteArray("null") << QByteArray("GET") << ventes << QByteArray() << true
            << json(200, "[9]") << QByteArray("null") << rien << 0 << false << 0 << QByteArray("null") << 0;
        // The server holds a ready 200 reply, so the expected count of 0 requests shows that the
        // policy did not even try it.
        QTest::newRow("première lecture hors ligne")
            << "forcé" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << json(200, "[9]") << QByteArray() << jamaisOuverte << 0 << true << 0 << QByteArray() << 0;
        QTest::newRow("lecture 200")
            << "en ligne" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << json(200, "[{'id':'v1'}]") << QByteArray("[{'id':'v1'}]") << rien << 0 << true << 1
            << QByteArray("[{'id':'v1'}]") << 0;
        // The 204 replaces the older [1] with null. Keeping the old copy would show, once offline,
        // data the server no longer returns.
        QTest::newRow("lecture 204 : null en cache")
            << "en ligne" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << ReponseScriptee::vide(204) << QByteArray("null") << rien << 0 << true << 1 << QByteArray("null") << 0;
        // A 500 counts as an answer from the server: its message is shown although a cached copy
        // exists. Compare with the 503 row below, where the same copy is served instead.
        QTest::newRow("lecture 500 : message du serveur, cache intact")
            << "en ligne" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << json(500, "{'message':'Base indisponible'}") << QByteArray() << "Base indisponible" << 500
            << true << 1 << QByteArray("[1]") << 0;
        QTest::newRow("lecture 404 sans message")
            << "en ligne" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << ReponseScriptee::vide(404) << QByteArray() << "Erreur serveur." << 404 << true << 1 << QByteArray() << 0;
        QTest::newRow("lecture 401 malgré le renouvellement")
            << "en ligne" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << json(401, "{'message':'Session expirée'}") << QByteArray() << "Session expirée" << 401
            << true << -1 << QByteArray("[1]") << 0;
        QTest::newRow("lecture 503 avec cache")
            << "en ligne" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << ReponseScriptee::vide(503) << QByteArray("[1]") << rien << 0 << false << 1 << QByteArray("[1]") << 0;
        // The text in the 502 body is dropped and the status becomes 0, because the reply is
        // handled as an unreachable server and not as a refusal.
        QTest::newRow("lecture 502 sans cache")
            << "en ligne" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << json(502, "{'message':'Bad gateway'}") << QByteArray() << injoignable << 0 << false << 1 << QByteArray() << 0;
        QTest::newRow("lecture 504 sans cache")
            << "en ligne" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << ReponseScriptee::vide(504) << QByteArray() << injoignable << 0 << false << 1 << QByteArray() << 0;
        QTest::newRow("lecture sans réponse avec cache")
            << "en ligne" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << ReponseScriptee::blocage() << QByteArray("[1]") << rien << 0 << false << 1 << QByteArray("[1]") << 0;
        QTest::newRow("lecture lente avec cache : la copie sans attendre")
            << "en ligne" << QByteArray("[1]") << QByteArray("GET") << ventes << QByteArray() << true
            << lente << QByteArray("[1]") << rien << 0 << false << 1 << QByteArray("[1]") << 0;
        QTest::newRow("lecture lente sans cache : le serveur attendu")
            << "en ligne" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << lente << QByteArray("[2]") << rien << 0 << true << 1 << QByteArray("[2]") << 0;
        QTest::newRow("lecture connexion fermée sans cache")
            << "en ligne" << QByteArray() << QByteArray("GET") << ventes << QByteArray() << true
            << ReponseScriptee::fermeture() << QByteArray() << injoignable << 0 << false << -1 << QByteArray() << 0;

        // Écritures authentifiées.
        QTest::newRow("écriture hors ligne forcé, avec applicateur")
            << "forcé" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << json(201, "{'id':'f1'}") << applique << rien << 0 << true << 0 << listePatchee << 1;
        QTest::newRow("écriture réseau coupé, avec applicateur")
            << "coupé" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << json(201, "{'id':'f1'}") << applique << rien << 0 << false << 0 << listePatchee << 1;
        // This path has no applicator, so the effect of the write cannot be shown locally. It is
        // refused at once instead of being queued, and no cache entry appears.
        QTest::newRow("écriture hors ligne sans applicateur")
            << "forcé" << QByteArray() << QByteArray("POST") << assigner << assignation << true
            << ReponseScriptee::vide(204) << QByteArray() << connexionNecessaire << 0 << true << 0 << QByteArray() << 0;
        // Acceptée en ligne : la liste en cache montre le fournisseur du serveur, avec son id.
        QTest::newRow("écriture 201")
            << "en ligne" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << json(201, "{'id':'f1','nom':'Ubipharm'}") << QByteArray("{'id':'f1','nom':'Ubipharm'}") << rien << 0
            << true << 1 << QByteArray("[{'id':'f1','nom':'Ubipharm','telephone':null,'adresse':null},{'id':'f0','nom':'Laborex'}]")
            << 0;
        QTest::newRow("écriture 204")
            << "en ligne" << QByteArray() << QByteArray("POST") << assigner << assignation << true
            << ReponseScriptee::vide(204) << QByteArray("null") << rien << 0 << true << 1 << QByteArray() << 0;
        // An array of messages is joined with line breaks into one text. The cached list stays as
        // it was: a refused write must leave neither a local record nor a queued operation.
        QTest::newRow("écriture 422 : refus montré, rien en file")
            << "en ligne" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << json(422, "{'message':['Nom déjà utilisé','Réessayez']}") << QByteArray()
            << "Nom déjà utilisé\nRéessayez" << 422 << true << 1 << listeAvant << 0;
        QTest::newRow("écriture 401 malgré le renouvellement")
            << "en ligne" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << ReponseScriptee::vide(401) << QByteArray() << "Erreur serveur." << 401 << true << -1 << listeAvant << 0;
        // One request reached the server, then the write took the offline route: local id, patched
        // list, one queued operation. The caller sees a success, not the 503.
        QTest::newRow("écriture 503 avec applicateur")
            << "en ligne" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << ReponseScriptee::vide(503) << applique << rien << 0 << false << 1 << listePatchee << 1;
        QTest::newRow("écriture sans réponse avec applicateur")
            << "en ligne" << listeAvant << QByteArray("POST") << fournisseurs << nouveau << true
            << ReponseScriptee::blocage() << applique << rien << 0 << false << 1 << listePatchee << 1;
        QTest::newRow("écriture 502 sans applicateur")
            << "en ligne" << QByteArray() << QByteArray("POST") << assigner << assignation << true
            << ReponseScriptee::vide(502) << QByteArray() << connexionNecessaire << 0 << false << 1 << QByteArray() << 0;
        QTest::newRow("écriture connexion fermée sans applicateur")
            << "en ligne" << QByteArray() << QByteArray("POST") << assigner << assignation << true
            << ReponseScriptee::fermeture() << QByteArray() << connexionNecessaire << 0 << false << -1 << QByteArray() << 0;

        // Écritures sans authentification : l'état de connexion n'est ni consulté ni changé.
        QTest::newRow("anonyme hors ligne forcé : tentée quand même")
            << "forcé" << QByteArray() << QByteArray("POST") << login << identifiants << false
            << json(200, "{'accessToken':'a'}") << QByteArray("{'accessToken':'a'}") << rien << 0 << true << 1
            << QByteArray() << 0;
        QTest::newRow("anonyme réseau coupé : tentée quand même")
            << "coupé" << QByteArray() << QByteArray("POST") << login << identifiants << false
            << json(200, "{'accessToken':'a'}") << QByteArray("{'accessToken':'a'}") << rien << 0 << false << 1
            << QByteArray() << 0;
        // The reseau flag stays true even though the connection was closed, unlike the
        // authenticated rows above. With no queue to fall back on, the caller gets the error
        // directly.
        QTest::newRow("anonyme sans réponse")
            << "en ligne" << QByteArray() << QByteArray("POST") << login << identifiants << false
            << ReponseScriptee::fermeture() << QByteArray() << messages::connexionImpossible << 0 << true << -1
            << QByteArray() << 0;
        QTest::newRow("anonyme 503 : un refus comme un autre")
            << "en ligne" << QByteArray() << QByteArray("POST") << login << identifiants << false
            << ReponseScriptee::vide(503) << QByteArray() << "Erreur serveur." << 503 << true << 1 << QByteArray() << 0;
        QTest::newRow("anonyme 401 : pas de renouvellement")
            << "en ligne" << QByteArray() << QByteArray("POST") << login << identifiants << false
            << json(401, "{'message':'Identifiants incorrects'}") << QByteArray() << "Identifiants incorrects" << 401
            << true << 1 << QByteArray() << 0;
    }

    // Plays one row: fill the cache, script the server, set the connection state, send the
    // request, then compare the outcome, the reseau flag, the requests received, the cached page
    // and the queue. All five are checked on each row, so a correct result with a wrong side
    // effect still fails.
    void tableDecision()
    {
        QFETCH(QString, etat);
        QFETCH(QByteArray, cache);
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(QByteArray, corps);
        QFETCH(bool, auth);
        QFETCH(ReponseScriptee, reponse);
        QFETCH(QByteArray, attendu);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, reseauApres);
        QFETCH(int, requetes);
        QFETCH(QByteArray, cacheApres);
        QFETCH(int, enFile);

        MondeApi m(delaisTest);
        // An empty column means no entry at all, while the text null writes an entry holding a
        // JSON null. The two lead to different reads when offline.
        if (!cache.isEmpty())
            m.cache.ecrire(chemin, jj(cache.constData()));
        // The server sees paths under /api, while the cache, the policy and the queue use the path
        // without that prefix. Mixing the two would make the lookups below miss.
        m.serveur.programmerToujours(methode, QStringLiteral("/api") + chemin, reponse);
        regler(m.connectivite, etat);

        OptionsApi options;
        options.method = QString::fromLatin1(methode);
        options.auth = auth;
        // A read leaves the body unset, which is not the same as sending a JSON null.
        if (!corps.isEmpty())
            options.body = jj(corps.constData());
        const Issue issue = executer(m.politique->requeteApi(chemin, options));

        // An empty expectation stands for an error, so a row that expects a null result must say
        // null in full.
        if (attendu.isEmpty()) {
            QVERIFY2(issue.erreur, "une ErreurApi était attendue");
            QCOMPARE(issue.erreur->message, message);
            QCOMPARE(issue.erreur->status, status);
        } else {
            QVERIFY2(issue.valeur, issue.erreur ? qPrintable(issue.erreur->message) : "");
            QVERIFY2(correspond(jj(attendu.constData()), *issue.valeur), compact(*issue.valeur).constData());
        }

        QCOMPARE(m.connectivite.etat().reseau, reseauApres);
        const QList<RequeteRecue> recues = m.serveur.requetes(methode, QStringLiteral("/api") + chemin);
        if (requetes < 0)
            QVERIFY(!recues.isEmpty());
        else
            QCOMPARE(recues.size(), requetes);

        // page gives undefined when the path has no entry, which keeps a missing page apart from a
        // cached null.
        const QJsonValue apres = m.page(chemin);
        if (cacheApres.isEmpty())
            QVERIFY2(apres.isUndefined(), compact(apres).constData());
        else
            QVERIFY2(correspond(jj(cacheApres.constData()), apres), compact(apres).constData());

        const QList<Operation> file = m.outbox.operationsEnAttente();
        QCOMPARE(file.size(), enFile);

        // Une écriture authentifiée part avec son jeton et sa clé ; une écriture sans
        // authentification avec ni l'un ni l'autre.
        if (!recues.isEmpty() && methode != "GET") {
            QCOMPARE(recues.first().aEntete("Authorization"), auth);
            QCOMPARE(recues.first().aEntete("Idempotency-Key"), auth);
            // This header marks a replay from the queue, so a first attempt must go out without
            // it.
            QVERIFY(!recues.first().aEntete("X-Hors-Ligne"));
        }
        // Une écriture mise en file garde la clé de sa tentative, et le corps reçu.
        if (enFile == 1) {
            const Operation &op = file.first();
            QCOMPARE(op.methode, QString::fromLatin1(methode));
            QCOMPARE(op.chemin, chemin);
            QVERIFY(op.localId && op.localId->startsWith(QLatin1String("off-")));
            QVERIFY(correspond(jj(corps.constData()), op.corps.value_or(QJsonValue())));
            // The keys can be compared only when an attempt reached the server; in the offline
            // rows nothing was received. Equality matters because the replay must be recognisable
            // as the same write.
            if (!recues.isEmpty())
                QCOMPARE(op.cle.toUtf8(), recues.first().entete("Idempotency-Key"));
        }
    }

    // Sur une base dans un fichier, la page lue s'écrit au cache sur le fil de travail (sa
    // propre connexion) : la valeur rendue, la copie gardée et la copie relue hors ligne
    // sont les mêmes, avec l'effet d'une opération encore en file.
    void lectureSurFichier_data()
    {
        QTest::addColumn<bool>("operationEnFile");
        QTest::newRow("file vide") << false;
        QTest::newRow("une création en file") << true;
    }
    // Runs the same read with and without a queued creation, then repeats it offline, comparing
    // all three views with one expected list. The local record must appear exactly once in each of
    // them.
    void lectureSurFichier()
    {
        QFETCH(bool, operationEnFile);
        // Declared before the world so that it is destroyed after it: the database is closed
        // before its directory is removed.
        QTemporaryDir dossier;
        MondeApi m(delaisTest, dossier.filePath(QStringLiteral("cerulia-local.sqlite")));
        const QString chemin = QStringLiteral("/officine/fournisseurs");
        m.serveur.programmerToujours("GET", QStringLiteral("/api") + chemin,
                                     ReponseScriptee::json(200, R"([{"id":"f0","nom":"Laborex"}])"));
        // La file s'arrête sur une panne passagère : l'opération reste en file, en ligne.
        m.serveur.programmerToujours("POST", QStringLiteral("/api") + chemin, ReponseScriptee::json(503, "{}"));
        // Forced offline mode is the way to get an operation into the queue without contacting the
        // server. It must be lifted before the read, which would otherwise be answered from the
        // cache.
        if (operationEnFile) {
            m.connectivite.setForce(true);
            OptionsApi creation;
            creation.method = QStringLiteral("POST");
            creation.body = jj("{'nom':'Ubipharm'}");
            QVERIFY(executer(m.politique->requeteApi(chemin, creation)).valeur);
            m.connectivite.setForce(false);
        }
        // With an operation queued, the server list holds only f0 and the local creation is laid
        // over it in first place. With an empty queue the server list is expected as it is.
        const QJsonValue attendu = jj(operationEnFile ? "[{'id':'off-*','nom':'Ubipharm'},{'id':'f0','nom':'Laborex'}]"
                                                      : "[{'id':'f0','nom':'Laborex'}]");
        const Issue lue = executer(m.politique->requeteApi(chemin, {}));
        QVERIFY2(lue.valeur, lue.erreur ? qPrintable(lue.erreur->message) : "");
        QVERIFY2(correspond(attendu, *lue.valeur), compact(*lue.valeur).constData());
        // The read tried to send the queue first and got the scripted 503, so the operation is
        // still there and its effect still belongs on the page.
        QCOMPARE(m.outbox.nombreEnAttente(), operationEnFile ? 1 : 0);
        // Écrite par l'autre connexion : la connexion de l'interface la voit une fois validée.
        QTRY_VERIFY2(correspond(attendu, m.page(chemin)), compact(m.page(chemin)).constData());
        m.connectivite.setForce(true);
        const Issue horsLigne = executer(m.politique->requeteApi(chemin, {}));
        QVERIFY(horsLigne.valeur);
        QVERIFY2(correspond(attendu, *horsLigne.valeur), compact(*horsLigne.valeur).constData());
    }

    // Une écriture sans réponse est rejouée plus tard avec la même « Idempotency-Key ».
    void ecritureExpireeRejoueeAvecMemeCle()
    {
        MondeApi m(delaisTest);
        const QString chemin = QStringLiteral("/api/officine/fournisseurs");
        // The two POST replies are consumed in order: the first attempt gets no answer, the replay
        // gets the 201.
        m.serveur.programmer("POST", chemin, ReponseScriptee::blocage());
        m.serveur.programmer("POST", chemin, repondre(201, "{'id':'f1','nom':'Ubipharm'}"));
        m.serveur.programmerToujours("GET", chemin, repondre(200, "[{'id':'f1','nom':'Ubipharm'}]"));

        const Fournisseur cree = attendre(m.api->creerFournisseur(jj("{'nom':'Ubipharm'}").toObject()));
        QVERIFY(cree.id.startsWith(QLatin1String("off-")));
        QVERIFY(m.connectivite.horsLigne());
        QCOMPARE(m.outbox.nombreEnAttente(), 1);

        // Le réseau revient : la lecture suivante envoie d'abord la file.
        m.connectivite.setReseau(true);
        // A single record is expected because the replay finishes before the list is fetched. The
        // local off- record has then given way to f1 instead of standing beside it.
        const QList<Fournisseur> liste = attendre(m.api->fournisseurs());
        QCOMPARE(liste.size(), 1);
        QCOMPARE(liste.first().id, QStringLiteral("f1"));

        const QList<RequeteRecue> envois = m.serveur.requetes("POST", chemin);
        QCOMPARE(envois.size(), 2);
        QVERIFY(!envois[0].entete("Idempotency-Key").isEmpty());
        QCOMPARE(envois[1].entete("Idempotency-Key"), envois[0].entete("Idempotency-Key"));
        QCOMPARE(envois[1].entete("X-Hors-Ligne"), QByteArray("1"));
        QCOMPARE(m.outbox.nombreEnAttente(), 0);
        // The remap links the local id already handed to the caller with the id the server chose,
        // so that id can still be resolved after the replay.
        QCOMPARE(m.outbox.lireRemap().value(cree.id), QStringLiteral("f1"));
        QCOMPARE(m.serveur.requetes().last().methode, QByteArray("GET"));
    }

    // Trois opérations en file partent, dans l'ordre, avant la lecture ou l'écriture suivante.
    void fileEnvoyeeAvant_data()
    {
        QTest::addColumn<QByteArray>("methode");
        QTest::newRow("avant une écriture") << QByteArray("POST");
        QTest::newRow("avant une lecture") << QByteArray("GET");
    }
    // Queues A, B and C while forced offline, then makes one more request online. The server must
    // receive four in all: the three replays first, then the new one.
    void fileEnvoyeeAvant()
    {
        QFETCH(QByteArray, methode);
        MondeApi m(delaisTest);
        const QString chemin = QStringLiteral("/api/officine/fournisseurs");
        m.serveur.programmerToujours("POST", chemin, repondre(201, "{'id':'srv'}"));
        m.serveur.programmerToujours("GET", chemin, ReponseScriptee::json(200, "[]"));

        m.connectivite.setForce(true);
        for (const char *nom : {"A", "B", "C"})
            attendre(m.api->creerFournisseur(QJsonObject{{QStringLiteral("nom"), QString::fromLatin1(nom)}}));
        QCOMPARE(m.outbox.nombreEnAttente(), 3);
        // Checked before going back online, to show that the creations were only stored and none
        // was sent early.
        QCOMPARE(m.serveur.requetes().size(), 0);
        m.connectivite.setForce(false);

        if (methode == "POST")
            attendre(m.api->creerFournisseur(QJsonObject{{QStringLiteral("nom"), QStringLiteral("D")}}));
        else
            attendre(m.api->fournisseurs());

        const QList<RequeteRecue> recues = m.serveur.requetes();
        QCOMPARE(recues.size(), 4);
        const QStringList noms{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(recues[i].methode, QByteArray("POST"));
            QCOMPARE(recues[i].entete("X-Hors-Ligne"), QByteArray("1"));
            // The names prove the order. The ids could not, since the server answers srv to each
            // creation.
            QCOMPARE(jj(recues[i].corps.constData()).toObject().value(u"nom").toString(), noms[i]);
        }
        QCOMPARE(recues[3].methode, methode);
        // The fourth request is a direct one and must not carry the replay marker, even though it
        // left right after the queue.
        QVERIFY(!recues[3].aEntete("X-Hors-Ligne"));
        QCOMPARE(m.outbox.nombreEnAttente(), 0);
    }

    // La file est arrêtée sur une panne passagère : une nouvelle écriture part
    // directement (elle ne disparaît pas de sa page à la relecture suivante), et la page
    // relue du serveur montre encore l'effet de l'opération en file, une seule fois. Celle
    // dont l'envoi est resté sans réponse n'est pas rejouée sur la page : le serveur la
    // montre peut-être déjà.
    void ecritureDirectePendantFileArretee()
    {
        MondeApi m(delaisTest);
        const QString chemin = QStringLiteral("/api/officine/fournisseurs");
        QJsonArray serveur; // ce que le serveur a enregistré
        // Acts as a small server with memory: GET returns what was recorded, A is refused with 503
        // each time, B is recorded and confirmed, C is recorded but its reply never comes.
        m.serveur.definirGestionnaire([&](const RequeteRecue &r) {
            if (r.methode == "GET")
                return ReponseScriptee::json(200, compact(serveur));
            const QString nom = jj(r.corps.constData()).toObject().value(u"nom").toString();
            if (nom == u"A")
                return ReponseScriptee::vide(503);
            const QJsonObject fiche{{QStringLiteral("id"), QStringLiteral("srv-") + nom}, {QStringLiteral("nom"), nom}};
            // Two entries are enough for B and C, so if C were sent again while both are present
            // it would not be recorded twice.
            if (serveur.size() < 2)
                serveur.append(fiche);
            if (nom == u"C")
                return ReponseScriptee::blocage(); // enregistrée, mais la réponse se perd
            return ReponseScriptee::json(201, compact(fiche));
        });
        // An empty array is still an entry, so the page exists and the creation made offline can
        // be added to it.
        m.cache.ecrire(QStringLiteral("/officine/fournisseurs"), QJsonArray());
        m.connectivite.setForce(true);
        attendre(m.api->creerFournisseur(QJsonObject{{QStringLiteral("nom"), QStringLiteral("A")}}));
        m.connectivite.setForce(false);

        // Sending B first triggers a replay of A, which fails with 503. B must then go out on its
        // own instead of joining the queue behind A, and so comes back with the id given by the
        // server.
        const Fournisseur b = attendre(m.api->creerFournisseur(QJsonObject{{QStringLiteral("nom"), QStringLiteral("B")}}));
        QCOMPARE(b.id, QStringLiteral("srv-B"));
        QCOMPARE(m.outbox.nombreEnAttente(), 1);
        QVERIFY(!m.connectivite.horsLigne());
        const QList<RequeteRecue> envois = m.serveur.requetes("POST", chemin);
        QCOMPARE(envois.size(), 2);
        QCOMPARE(envois[0].entete("X-Hors-Ligne"), QByteArray("1")); // A d'abord, refusé 503
        QVERIFY(!envois[1].aEntete("X-Hors-Ligne"));

        // Reduces each record to name=id, with generated ids shown as local, so that whole lists
        // can be compared in order.
        const auto noms = [](const QList<Fournisseur> &liste) {
            QStringList n;
            for (const Fournisseur &f : liste)
                n << f.nom + QLatin1Char('=') + (f.id.startsWith(QLatin1String("off-")) ? QStringLiteral("local") : f.id);
            return n;
        };
        QCOMPARE(noms(attendre(m.api->fournisseurs())), QStringList({QStringLiteral("A=local"), QStringLiteral("B=srv-B")}));

        m.connectivite.setReseau(true);
        const Fournisseur c = attendre(m.api->creerFournisseur(QJsonObject{{QStringLiteral("nom"), QStringLiteral("C")}}));
        QVERIFY(c.id.startsWith(QLatin1String("off-")));
        QCOMPARE(m.outbox.nombreEnAttente(), 2);
        // This flag separates C from A. A was clearly refused, so its effect may be laid over a
        // fresh page; C may already be recorded, so doing the same could show it twice.
        QVERIFY(m.outbox.operationsEnAttente().last().envoiIncertain);
        // The lost reply to C put the connection offline, so it is restored here to make the next
        // read reach the server.
        m.connectivite.setReseau(true);
        QCOMPARE(noms(attendre(m.api->fournisseurs())),
                 QStringList({QStringLiteral("A=local"), QStringLiteral("B=srv-B"), QStringLiteral("C=srv-C")}));
        QCOMPARE(m.outbox.nombreEnAttente(), 2); // la liste d'attente les montre toujours
    }

    // Un succès dont le corps n'est pas du JSON (portail captif) n'est jamais gardé : la
    // copie en cache reste et sert, ou un message dit la réponse illisible. Quelqu'un a
    // répondu : le poste reste en ligne et l'écriture suivante part au serveur.
    void lectureIllisible_data()
    {
        QTest::addColumn<bool>("enCache");
        QTest::newRow("copie en cache") << true;
        QTest::newRow("aucune copie") << false;
    }
    // Reads a page whose 200 reply is HTML, once with a cached copy and once without, then sends a
    // creation to see whether the connection state survived.
    void lectureIllisible()
    {
        QFETCH(bool, enCache);
        MondeApi m(delaisTest);
        const QString page = QStringLiteral("/officine/fournisseurs");
        const QJsonArray bonne{QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")}, {QStringLiteral("nom"), QStringLiteral("Ubipharm")}}};
        if (enCache)
            m.cache.ecrire(page, bonne);
        m.serveur.programmerToujours("GET", QStringLiteral("/api") + page,
                                     ReponseScriptee::texte(200, "<html><body>Connectez-vous au Wi-Fi</body></html>"));

        const Issue issue = executer(m.politique->lireDonnees(page));

        if (enCache) {
            QVERIFY(issue.valeur);
            QCOMPARE(*issue.valeur, QJsonValue(bonne));
            QCOMPARE(m.page(page), QJsonValue(bonne));
        } else {
            QVERIFY(issue.erreur);
            QCOMPARE(issue.erreur->message, QString::fromUtf8(messages::reponseIllisible));
            QCOMPARE(issue.erreur->status, 0);
            // Undefined shows that nothing was stored. A null entry here would later be served
            // offline as if it were a real page.
            QCOMPARE(m.page(page), QJsonValue(QJsonValue::Undefined));
        }
        QVERIFY(!m.connectivite.horsLigne());

        m.serveur.programmer("POST", QStringLiteral("/api") + page,
                             ReponseScriptee::json(201, R"({"id":"f2","nom":"Laborex"})"));
        const Fournisseur cree = attendre(m.api->creerFournisseur(QJsonObject{{QStringLiteral("nom"), QStringLiteral("Laborex")}}));
        QCOMPARE(cree.id, QStringLiteral("f2"));
        // Exactly one POST and an empty queue mean that the write went straight to the server.
        QCOMPARE(m.serveur.requetes("POST", QStringLiteral("/api") + page).size(), 1);
        QCOMPARE(m.outbox.nombreEnAttente(), 0);
    }

    // Une page relue du serveur pendant qu'une écriture en ligne attend sa réponse la montre
    // peut-être déjà : l'effet de l'écriture ne s'y ajoute pas une seconde fois.
    void lectureArriveePendantLEcriture()
    {
        MondeApi m(delaisTest);
        const QString catalogue = QStringLiteral("/pharmacies/me/catalogue");
        m.cache.ecrire(catalogue, jj("[{'id':'p1','libelle':'Doliprane','prix':'100','stock':10,'statut':'ACTIF'}]"));
        m.cache.ecrire(QStringLiteral("/officine/ventes"), QJsonArray());
        ReponseScriptee vente = repondre(201, "{'id':'v1','numeroFacture':'FA-1','montantTotal':'200'}");
        // The 300 ms leave time for the catalogue read to finish while the sale is pending, yet
        // stay under the 1000 ms delay, so the write still gets its answer.
        vente.delaiMs = 300;
        m.serveur.programmer("POST", QStringLiteral("/api/officine/ventes"), vente);
        // The server has already counted the sale: stock 10 minus the 2 sold gives 8.
        m.serveur.programmer("GET", QStringLiteral("/api") + catalogue,
                             repondre(200, "[{'id':'p1','libelle':'Doliprane','prix':'100','stock':8,'statut':'ACTIF'}]"));

        std::optional<QJsonValue> reponse;
        // The policy and the result slot are passed as parameters, not captured. The lambda object
        // disappears at the end of this statement, and captures would go with it while the
        // coroutine is still suspended; both referenced objects outlive the write.
        QCoro::Task<void> ecriture = [](PolitiqueRequetes &p, std::optional<QJsonValue> &r) -> QCoro::Task<void> {
            r = co_await p.ecrireDonnees(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                         jj("{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'ESPECES'}"));
        }(*m.politique, reponse);
        // The read must start only once the sale has reached the server, otherwise the two
        // requests would not overlap and the test would prove nothing.
        QTRY_COMPARE(m.serveur.requetes("POST", QStringLiteral("/api/officine/ventes")).size(), 1);
        QCOMPARE(attendre(m.politique->lireDonnees(catalogue)).toArray().at(0).toObject().value("stock").toInt(), 8);
        QTRY_VERIFY(reponse.has_value());

        // Still 8 after the write has completed. Applying the sale to this fresh page would take
        // the 2 units off again and give 6.
        QCOMPARE(m.page(catalogue).toArray().at(0).toObject().value("stock").toInt(), 8);
        // Les pages qui n'ont pas été relues reçoivent la vente, avec l'id du serveur.
        QCOMPARE(m.page(QStringLiteral("/officine/ventes")).toArray().at(0).toObject().value("numeroFacture").toString(),
                 QStringLiteral("FA-1"));
        // The sale is also stored as a page of its own, under the server id v1, so its detail can
        // be read from the cache.
        QCOMPARE(m.page(QStringLiteral("/officine/ventes/v1")).toObject().value("numeroFacture").toString(),
                 QStringLiteral("FA-1"));
    }

    // Le journal de diagnostic ne garde d'une recherche de client que le nom du paramètre :
    // ni nom ni téléphone, quelle que soit la ligne écrite (pas de réponse, refus, illisible).
    void journalSansValeursDeRecherche_data()
    {
        QTest::addColumn<int>("cas");
        QTest::newRow("pas de réponse") << 0;
        QTest::newRow("refus 500") << 1;
        QTest::newRow("réponse illisible") << 2;
    }
    // Searches for a client by name and phone under three kinds of failure, then reads the log
    // file back. The journal is installed before the world is built, so the lines written during
    // the request land in that file.
    void journalSansValeursDeRecherche()
    {
        QFETCH(int, cas);
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("cerulia.log"));
        QVERIFY(journal::installer(fichier));
        {
            // The inner block ends the world before the journal is removed, so nothing of it is
            // still running when the file is read.
            MondeApi m(delaisTest);
            const ReponseScriptee reponses[] = {ReponseScriptee::fermeture(),
                                                ReponseScriptee::json(500, R"({"message":"Panne"})"),
                                                ReponseScriptee::texte(200, "<html>portail</html>")};
            m.serveur.programmerToujours("GET", QStringLiteral("/api/pharmacies/me/clients"), reponses[cas]);
            try {
                attendre(m.api->clients(QStringLiteral("Mariama Diallo +224 622 12 34 56")));
            } catch (const ErreurApi &) {
                // l'échec est attendu : seule compte la ligne écrite au journal
            }
            // Without a request at the server, the log could be free of personal values simply
            // because the search was never sent.
            QVERIFY(!m.serveur.requetes().isEmpty());
        }
        journal::desinstaller();
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texte = QString::fromUtf8(f.readAll());
        // The shortened path must be present; otherwise an empty log would pass the checks that
        // follow.
        QVERIFY2(texte.contains(QStringLiteral("/pharmacies/me/clients?q=…")), qPrintable(texte));
        // Formes brutes et encodées de la recherche (l'heure du journal porte aussi des chiffres).
        for (const char *valeur : {"Mariama", "Diallo", "+224", "%2B224", "%20622", "622 12"})
            QVERIFY2(!texte.contains(QLatin1String(valeur)), qPrintable(texte));
    }

    // Les commandes en ligne n'ont pas d'applicateur : hors ligne, rien ne part ni n'attend.
    void commandesHorsLigne_data()
    {
        QTest::addColumn<int>("rang");
        QTest::newRow("transition") << 0;
        QTest::newRow("definirLignes") << 1;
        QTest::newRow("confirmerCommande") << 2;
        QTest::newRow("refuserCommande") << 3;
        QTest::newRow("assignerLivreur") << 4;
    }
    // Runs each of the five commands in forced offline mode and expects the same error from all.
    // The server count and the queue are checked afterwards, since a command left waiting would be
    // as wrong as one that was sent.
    void commandesHorsLigne()
    {
        QFETCH(int, rang);
        MondeApi m(delaisTest);
        m.connectivite.setForce(true);
        try {
            attendre(ecrireCommande(*m.api, rang));
            // Reached only when the command returns normally; an ErreurApi jumps past it to the
            // checks in the handler.
            QFAIL("l'écriture aurait dû échouer");
        } catch (const ErreurApi &e) {
            QCOMPARE(e.message, QString::fromUtf8(connexionNecessaire));
            QCOMPARE(e.status, 0);
        }
        QCOMPARE(m.serveur.requetes().size(), 0);
        QCOMPARE(m.outbox.nombreEnAttente(), 0);
    }

    // Une panne de la base locale traverse la politique telle quelle, sans rien laisser.
    void panneBaseLocale()
    {
        MondeApi m(delaisTest);
        m.cache.ecrire(QStringLiteral("/officine/fournisseurs"), QJsonArray());
        m.connectivite.setForce(true);
        // The failure is armed after the page is cached, so that it hits the creation and not this
        // preparation.
        m.base->echouerEcriture(1);
        QVERIFY_THROWS_EXCEPTION(ErreurStockage,
                                 attendre(m.api->creerFournisseur(jj("{'nom':'Ubipharm'}").toObject())));
        QCOMPARE(m.outbox.nombreEnAttente(), 0);
        // The page is still the empty list and the queue is empty too: a failed write must not
        // leave a record on the page without its queued operation, nor the reverse.
        QCOMPARE(m.page(QStringLiteral("/officine/fournisseurs")), QJsonValue(QJsonArray()));
    }
};

QTEST_GUILESS_MAIN(TestPolitiqueRequetes)
#include "test_politique_requetes.moc"
