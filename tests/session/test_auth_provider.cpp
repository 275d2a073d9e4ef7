/*
 * Checks how a session starts, opens, fails to open and closes, by driving AuthProvider against a
 * scripted server, settings store, vault and clock held by a MondeSession. Every test builds its
 * own MondeSession, so no state passes from one to the next. Stored data is usually written before
 * demarrer(), because that is when the session picks it up; signal watchers are attached after it,
 * so that start-up emissions stay out of the counts. Checks then compare the session, the tokens
 * in memory, the vault, the recorded owner and the requests the server received.
 */
#include "monde_session.h"

#include "core/storage/cache_lecture.h"
#include "core/transport/erreurs.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Message d'un échec, et s'il s'agit d'une ErreurApi (les erreurs simples n'en sont pas).
struct Echec
{
    QString message;
    bool api = false;
};

// Runs the task to its end and turns an exception into a value that can be compared; nullopt means
// the task succeeded. The ErreurApi handler must stay first: handlers are tried in order, and a
// general one placed above it would catch any ErreurApi derived from std::exception and report api
// as false.
template <class T>
std::optional<Echec> echecDe(QCoro::Task<T> tache)
{
    try {
        attendre(std::move(tache));
    } catch (const ErreurApi &e) {
        return Echec{e.message, true};
    } catch (const std::exception &e) {
        return Echec{QString::fromUtf8(e.what()), false};
    }
    return std::nullopt;
}

} // namespace

// QTest runs the private slots in declaration order, and a slot whose name ends in _data supplies
// the rows for the slot named before that suffix. Renaming one without the other cuts the test off
// from its rows.
class TestAuthProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demarrage_data();
    void demarrage();
    void connexionDansLOrdre_data();
    void connexionDansLOrdre();
    void connexionRefusee_data();
    void connexionRefusee();
    void demandeDeCodeNeChangeRien();
    void deconnexionGardeLesDonnees();
    void autreCompteNeVoitRienPuisRetour();
    void jetonsChargesApresConstruction();
    void destructionPendantConnexion();
};

void TestAuthProvider::demarrage_data()
{
    QTest::addColumn<QString>("ou"); // où la session précédente a laissé son jeton
    QTest::addColumn<bool>("connecte");
    QTest::newRow("jeton au coffre") << "coffre" << true;
    QTest::newRow("jeton laissé en clair par une ancienne version") << "reglages" << true;
    QTest::newRow("aucun jeton") << "" << false;
}

// Jeton mémorisé et aucun réseau : connecté tout de suite, sans autre requête que les
// sondages (sans réponse), et la file attend.
void TestAuthProvider::demarrage()
{
    QFETCH(QString, ou);
    QFETCH(bool, connecte);
    MondeSession monde;
    monde.info.definir(false);
    monde.santeMuette = true;
    if (ou == QLatin1String("coffre"))
        monde.sessionMemorisee(QStringLiteral("u1"));
    // Writes the tokens and their owner straight into the settings and leaves the vault alone, so
    // this row passes only if start-up also looks for tokens there.
    if (ou == QLatin1String("reglages")) {
        monde.parametres.ecrire(QString::fromLatin1(cles::jetonAcces), QStringLiteral("a-u1"));
        monde.parametres.ecrire(QString::fromLatin1(cles::jetonRenouvellement), QStringLiteral("r-u1"));
        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    }
    monde.demarrer();
    monde.enFile(QStringLiteral("Awa"));

    QCOMPARE(monde.session().isAuthed(), connecte);
    if (connecte) {
        // Only tokens and an owner were stored, so the resumed user has a role but blank id, phone
        // and tenant. The dereference stays under the connecte test because the row without a
        // token has no user to read.
        const Utilisateur &u = *monde.session().user();
        QCOMPARE(u.id, QString());
        QCOMPARE(u.role, QStringLiteral("ADMIN_PHARMACIE"));
        QCOMPARE(u.telephone, QString());
        QCOMPARE(u.tenantId, QString());
    }
    QVERIFY(monde.synchro().offline());
    // Six minutes at one probe every 20 s makes 18 probes due, and the 5-minute read-ahead comes
    // due once. The next checks therefore show that the work was held back, not that its time had
    // not come.
    monde.temps.avancer(std::chrono::minutes(6)); // sondages et lecture d'avance échus
    monde.laisserTourner();
    QCOMPARE(monde.cheminsHorsSondage().size(), 0);
    QCOMPARE(monde.synchro().pending(), 1);
}

void TestAuthProvider::connexionDansLOrdre_data()
{
    QTest::addColumn<bool>("parCode");
    QTest::newRow("mot de passe") << false;
    QTest::newRow("code par SMS") << true;
}

// Propriétaire, puis jetons, puis utilisateur : quand les jetons arrivent, le compte
// est déjà le bon ; quand la session change, les jetons sont déjà là.
void TestAuthProvider::connexionDansLOrdre()
{
    QFETCH(bool, parCode);
    MondeSession monde;
    // A different owner is recorded beforehand so that the order can be seen: if the tokens were
    // announced before the owner was replaced, the journal would show u0 instead of u7.
    monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u0"));
    monde.demarrer();
    QVERIFY(!monde.session().isAuthed());

    QStringList journal;
    QObject::connect(&monde.coeur->jetons(), &Jetons::jetonsChanges, [&] {
        journal << QStringLiteral("jetons, propriétaire=") + monde.coeur->proprietaire().proprietaireCourant()
                + QStringLiteral(", connecté=") + QLatin1String(monde.session().isAuthed() ? "oui" : "non");
    });
    QObject::connect(&monde.session(), &AuthProvider::sessionChangee, [&] {
        journal << QStringLiteral("session, jeton=") + monde.coeur->jetons().access().value_or(QString());
    });

    if (parCode)
        attendre(monde.session().verifyOtp(QStringLiteral("u7"), QStringLiteral("123456")));
    else
        monde.connecter(QStringLiteral("u7"));

    // Comparing the whole list checks the order and also that neither signal fired twice.
    QCOMPARE(journal, QStringList({QStringLiteral("jetons, propriétaire=u7, connecté=non"),
                                   QStringLiteral("session, jeton=a-u7")}));
    QVERIFY(monde.session().isAuthed());
    QCOMPARE(monde.session().user()->id, QStringLiteral("u7"));
    QCOMPARE(monde.session().user()->tenantId, QStringLiteral("t-u7"));
    QCOMPARE(monde.coeur->jetons().refresh(), std::optional<QString>(QStringLiteral("r-u7")));
    // The token in memory is set before its save to the vault is known to be finished, so the
    // vault is read only after this wait.
    attendre(monde.coeur->jetons().attendreEnregistrement());
    QCOMPARE(monde.coffre.contenu().value(QString::fromLatin1(cles::jetonAcces)), QStringLiteral("a-u7"));

    // value(0) gives a default request when the list is empty, so a sign-in that was never sent
    // fails on the body comparison below instead of reading out of bounds.
    const RequeteRecue envoi = monde.serveur.requetes(
        "POST", parCode ? QStringLiteral("/api/auth/otp/verify") : QStringLiteral("/api/auth/login")).value(0);
    QVERIFY(!envoi.aEntete("Authorization"));
    const QJsonObject corps = QJsonDocument::fromJson(envoi.corps).object();
    if (parCode)
        QCOMPARE(corps, QJsonObject({{"telephone", "u7"}, {"code", "123456"}}));
    else
        QCOMPARE(corps, QJsonObject({{"identifiant", "u7"}, {"password", "secret"}}));
}

void TestAuthProvider::connexionRefusee_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<bool>("parCode");
    QTest::addColumn<int>("reponse"); // 0 : celle du serveur par défaut ; -1 : aucune réponse
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("erreurApi");

    // The two role rows keep the server's default reply and expect a plain error, not an
    // ErreurApi: the account is turned down by its role, not by an HTTP failure.
    const QString role = QString::fromUtf8(messageRoleRefuse);
    QTest::newRow("rôle patient") << "patient1" << false << 0 << role << false;
    QTest::newRow("rôle patient par code") << "patient2" << true << 0 << role << false;
    QTest::newRow("mauvais mot de passe") << "u1" << false << 401 << "Identifiants invalides" << true;
    QTest::newRow("refus sans message") << "u1" << false << 500 << "Erreur serveur." << true;
    QTest::newRow("serveur injoignable") << "u1" << false << -1
                                         << "Connexion impossible : le serveur est injoignable." << true;
}

// Un échec ne change rien : ni jeton (mémoire ou coffre), ni propriétaire, ni session.
void TestAuthProvider::connexionRefusee()
{
    QFETCH(QString, compte);
    QFETCH(bool, parCode);
    QFETCH(int, reponse);
    QFETCH(QString, message);
    QFETCH(bool, erreurApi);
    MondeSession monde;
    monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u0"));
    monde.demarrer();
    const QString chemin = parCode ? QStringLiteral("/api/auth/otp/verify") : QStringLiteral("/api/auth/login");
    // The reply is programmed for every call, not just one, so a repeated attempt would meet the
    // same refusal. With 401 the body carries a message that must come through unchanged; with 500
    // the body is an empty object and the fallback text is expected.
    if (reponse > 0)
        monde.serveur.programmerToujours("POST", chemin,
                                         ReponseScriptee::json(reponse, reponse == 401
                                                                   ? R"({"message":"Identifiants invalides"})"
                                                                   : "{}"));
    if (reponse < 0)
        monde.serveur.programmerToujours("POST", chemin, ReponseScriptee::fermeture());
    // Hors ligne forcé : la connexion part quand même.
    monde.synchro().forcerHorsLigne(true);
    QSignalSpy changements(&monde.session(), &AuthProvider::sessionChangee);

    const auto echec = parCode ? echecDe(monde.session().verifyOtp(compte, QStringLiteral("000000")))
                               : echecDe(monde.session().login(compte, QStringLiteral("secret")));

    // Must come before the dereferences below: QVERIFY leaves the test when no failure was caught.
    QVERIFY(echec);
    QCOMPARE(echec->message, message);
    QCOMPARE(echec->api, erreurApi);
    // At least one request proves that the forced offline mode did not block the sign-in. The
    // exact number is left open.
    QVERIFY(monde.serveur.nombre("POST", chemin) >= 1);
    QVERIFY(!monde.session().isAuthed());
    QCOMPARE(changements.size(), 0);
    QCOMPARE(monde.coeur->jetons().access(), std::nullopt);
    // Without this wait, a token written late to the vault would escape the emptiness check.
    attendre(monde.coeur->jetons().attendreEnregistrement());
    QVERIFY(monde.coffre.contenu().isEmpty());
    QCOMPARE(monde.parametres.lire(QString::fromLatin1(cles::proprietaire)), std::optional<QString>(QStringLiteral("u0")));
}

void TestAuthProvider::demandeDeCodeNeChangeRien()
{
    MondeSession monde;
    monde.demarrer();
    monde.serveur.programmer("POST", QStringLiteral("/api/auth/otp/request"), ReponseScriptee::vide(204));
    QSignalSpy changements(&monde.session(), &AuthProvider::sessionChangee);

    attendre(monde.session().requestOtp(QStringLiteral("+224620000000")));

    const auto envoi = monde.serveur.requetes("POST", QStringLiteral("/api/auth/otp/request"));
    // The size is checked first because envoi[0] is read on the next line.
    QCOMPARE(envoi.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(envoi[0].corps).object(), QJsonObject({{"telephone", "+224620000000"}}));
    QVERIFY(!monde.session().isAuthed());
    QCOMPARE(changements.size(), 0);
    QVERIFY(!monde.parametres.contient(QString::fromLatin1(cles::proprietaire)));
}

// La déconnexion ne retire que les jetons : le cache, la file et le propriétaire restent,
// et rien n'est envoyé au serveur.
void TestAuthProvider::deconnexionGardeLesDonnees()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    // The read-ahead fills the cache entry looked up at the end of the test, so it has to finish
    // before the network is cut.
    monde.attendrePrechargement(1);
    // Forced offline before queuing, so that the operation stays in the queue instead of being
    // replayed.
    monde.synchro().forcerHorsLigne(true);
    monde.enFile(QStringLiteral("Awa"));
    monde.serveur.effacerRequetes();
    QSignalSpy changements(&monde.session(), &AuthProvider::sessionChangee);

    monde.session().logout();

    QVERIFY(!monde.session().isAuthed());
    QVERIFY(!monde.session().user());
    QCOMPARE(changements.size(), 1);
    QCOMPARE(monde.coeur->jetons().access(), std::nullopt);
    QCOMPARE(monde.coeur->jetons().refresh(), std::nullopt);
    attendre(monde.coeur->jetons().attendreEnregistrement());
    QVERIFY(monde.coffre.contenu().isEmpty());
    QCOMPARE(monde.parametres.lire(QString::fromLatin1(cles::proprietaire)), std::optional<QString>(QStringLiteral("u1")));
    // Cache keys start with the account, here u1, which is how one store can hold several
    // accounts' pages apart.
    QVERIFY(monde.base->get(Magasin::Cache, QStringLiteral("u1|/pharmacies/me/clients")));
    QCOMPARE(monde.base->tous(Magasin::Outbox).size(), 1);
    QCOMPARE(monde.outbox().nombreEnAttente(), 1);
    // Lets the event loop run first, so that a request started in the background by the sign-out
    // would be counted.
    monde.laisserTourner();
    QCOMPARE(monde.serveur.requetes().size(), 0);
}

// Un autre compte ne voit ni le cache, ni la file, ni les refus du premier, et ne les
// envoie pas ; le premier les retrouve et sa file part à la synchronisation suivante.
void TestAuthProvider::autreCompteNeVoitRienPuisRetour()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    monde.attendrePrechargement(1);
    // Puts this search in u1's cache. The same search is made later as u2 while offline, and must
    // fail as a page never opened.
    attendre(monde.api().clients(QStringLiteral("Awa")));
    monde.synchro().forcerHorsLigne(true);
    const Operation op = monde.enFile(QStringLiteral("Awa"));
    monde.outbox().refuserOperation(monde.enFile(QStringLiteral("Refusé")), 422, QStringLiteral("Non."));
    QCOMPARE(monde.synchro().pending(), 1);
    QCOMPARE(monde.synchro().echecs().size(), 1);
    // Signing out before lifting the offline mode matters: in the other order, u1's queue could be
    // sent before u2 arrives.
    monde.session().logout();
    monde.synchro().forcerHorsLigne(false);

    monde.connecter(QStringLiteral("u2"));
    // The count runs on across accounts: 1 was u1's read-ahead, 2 is u2's.
    monde.attendrePrechargement(2);
    QCOMPARE(monde.synchro().pending(), 0);
    QVERIFY(monde.synchro().echecs().isEmpty());
    QCOMPARE(attendre(monde.synchro().synchroniser()), 0);
    monde.synchro().forcerHorsLigne(true);
    const auto horsLigne = echecDe(monde.api().clients(QStringLiteral("Awa")));
    QVERIFY(horsLigne);
    QCOMPARE(horsLigne->message, QString::fromUtf8(messages::jamaisOuverte));
    monde.synchro().forcerHorsLigne(false);
    monde.laisserTourner();
    QCOMPARE(monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 0);
    monde.session().logout();

    monde.connecter(QStringLiteral("u1"));
    QCOMPARE(monde.synchro().pending(), 1);
    QCOMPARE(monde.synchro().echecs().size(), 1);
    // One operation leaves, not two: the one refused with 422 stays among the failures. The key
    // checked below is the one given when the operation was queued, so the wait and the account
    // changes did not alter it.
    QCOMPARE(attendre(monde.synchro().synchroniser()), 1);
    const auto envois = monde.serveur.requetes("POST", QStringLiteral("/api/pharmacies/me/clients"));
    QCOMPARE(envois.size(), 1);
    QCOMPARE(envois[0].entete("Idempotency-Key"), op.cle.toUtf8());
    QCOMPARE(envois[0].entete("Authorization"), QByteArray("Bearer a-u1"));
    QCOMPARE(monde.synchro().pending(), 0);
}

// Un coffre lent : les jetons arrivent après la construction de la session, qui reprend
// alors comme au démarrage.
void TestAuthProvider::jetonsChargesApresConstruction()
{
    MondeSession monde;
    monde.demarrer();
    QVERIFY(!monde.session().isAuthed());
    QSignalSpy changements(&monde.session(), &AuthProvider::sessionChangee);
    // Stored after demarrer(), the reverse of the start-up test, so the session begins signed out
    // and only chargerJetons() brings the tokens in.
    monde.sessionMemorisee(QStringLiteral("u1"));

    attendre(monde.coeur->jetons().chargerJetons());

    QVERIFY(monde.session().isAuthed());
    QCOMPARE(monde.session().user()->id, QString());
    QCOMPARE(changements.size(), 1);
}

// Le cœur est reconstruit pendant qu'une connexion attend le serveur : la réponse
// arrive dans le vide, sans accident ni jeton posé.
void TestAuthProvider::destructionPendantConnexion()
{
    MondeSession monde;
    monde.demarrer();
    // A separate session over the same api, tokens and owner, so that it can be destroyed alone
    // while the objects it uses stay alive and can be inspected.
    auto session = std::make_unique<AuthProvider>(monde.api(), monde.coeur->jetons(),
                                                  monde.coeur->proprietaire());
    // Takes the server's normal login reply and delays it by 200 ms. Since it would be a success,
    // any token or owner found at the end would come from a destroyed session.
    ReponseScriptee lente = monde.repondre(RequeteRecue{"POST", "/api/auth/login", {}, R"({"identifiant":"u1"})"});
    lente.delaiMs = 200;
    monde.serveur.programmer("POST", QStringLiteral("/api/auth/login"), lente);

    auto tache = session->login(QStringLiteral("u1"), QStringLiteral("secret"));
    // Waits until the server has the request, so that the reset falls between sending and reply
    // and not before the sending.
    QTRY_COMPARE(monde.serveur.nombre("POST", QStringLiteral("/api/auth/login")), 1);
    session.reset();
    // The task outlives its session and must still finish; an exception here would fail the test.
    attendre(std::move(tache));

    QCOMPARE(monde.coeur->jetons().access(), std::nullopt);
    QVERIFY(!monde.parametres.contient(QString::fromLatin1(cles::proprietaire)));
}

// The application object is created before the tests because timers and network calls need its
// event loop. The value returned is the number of failed tests, so zero means success.
int main(int argc, char **argv)
{
    // Fuseau très en avance sur UTC : une date locale prise pour une date UTC se voit.
    qputenv("TZ", "Pacific/Kiritimati");
    QCoreApplication app(argc, argv);
    TestAuthProvider test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_auth_provider.moc"
