#include "monde_session.h"

#include "core/api/politique_requetes.h"
#include "core/transport/erreurs.h"

#include <QCoreApplication>

using namespace cerulia;
using namespace cerulia::tests;

// Deux comptes sur un même poste : aucun renouvellement, aucune lecture, aucune passe
// du rejeu ne survit à la session qui l'a lancée.
class TestSessionsCroisees : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renouvellementApresFinDeSession_data();
    void renouvellementApresFinDeSession();
    void passeArreteeAuChangementDeCompte();
    void fileDuNouveauComptePartAvantSonEcriture();
    void proprietaireImpossibleAEcrire();
    void fileBloqueeParUnRefusDeSession();
};

namespace {

QString messageDe(QCoro::Task<QList<Vente>> tache)
{
    try {
        attendre(std::move(tache));
    } catch (const ErreurApi &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QStringList autorisations(const FauxServeur &serveur, const QByteArray &methode, const QString &chemin)
{
    QStringList liste;
    for (const RequeteRecue &r : serveur.requetes(methode, chemin))
        liste << QString::fromUtf8(r.entete("Authorization"));
    return liste;
}

} // namespace

void TestSessionsCroisees::renouvellementApresFinDeSession_data()
{
    QTest::addColumn<QString>("ensuite"); // vide : personne ne se reconnecte
    QTest::newRow("déconnexion") << QString();
    QTest::newRow("autre compte") << QStringLiteral("u2");
}

// Un renouvellement qui finit après la déconnexion (ou la connexion d'un autre compte)
// ne garde pas sa paire, ne rouvre pas la session, ne rejoue pas la lecture et n'écrit
// rien dans le cache.
void TestSessionsCroisees::renouvellementApresFinDeSession()
{
    QFETCH(QString, ensuite);
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    monde.attendrePrechargement(1);
    const QString ventes = QStringLiteral("/api/officine/ventes");
    monde.serveur.programmer("GET", ventes, ReponseScriptee::json(401, R"({"message":"Jeton expiré"})"));
    ReponseScriptee paire = ReponseScriptee::json(200, R"({"accessToken":"a-neuf","refreshToken":"r-neuf"})");
    paire.delaiMs = 300;
    monde.serveur.programmer("POST", QStringLiteral("/api/auth/refresh"), paire);
    const int lecturesAvant = monde.serveur.nombre("GET", ventes);
    const QString atAvant = monde.coeur->cache().lire(QStringLiteral("/officine/ventes"))->at;

    auto lecture = monde.api().ventes();
    QTRY_COMPARE(monde.serveur.nombre("POST", QStringLiteral("/api/auth/refresh")), 1);
    monde.session().logout();
    if (!ensuite.isEmpty()) {
        monde.connecter(ensuite);
        monde.attendrePrechargement(2);
    }
    const QString message = messageDe(std::move(lecture));

    QCOMPARE(message, QString::fromUtf8(messages::sessionTerminee));
    const std::optional<QString> attendu
        = ensuite.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("a-") + ensuite);
    QCOMPARE(monde.coeur->jetons().access(), attendu);
    QCOMPARE(monde.session().isAuthed(), !ensuite.isEmpty());
    attendre(monde.coeur->jetons().attendreEnregistrement());
    QCOMPARE(monde.coffre.contenu().value(QString::fromLatin1(cles::jetonAcces)), attendu.value_or(QString()));
    // La lecture n'a pas été refaite avec la paire de l'ancienne session, ni avec celle du
    // nouveau compte ; la page du premier compte n'a pas bougé.
    QVERIFY(!autorisations(monde.serveur, "GET", ventes).contains(QStringLiteral("Bearer a-neuf")));
    QCOMPARE(monde.serveur.nombre("GET", ventes), lecturesAvant + 1 + (ensuite.isEmpty() ? 0 : 1));
    monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    QCOMPARE(monde.coeur->cache().lire(QStringLiteral("/officine/ventes"))->at, atAvant);
}

// Une passe du rejeu en cours quand le compte change s'arrête à l'opération suivante :
// rien ne part avec le jeton du nouveau compte, et les opérations restent en file pour
// leur propriétaire (celle dont la réponse est arrivée trop tard comprise : la même clé
// la fera reconnaître du serveur).
void TestSessionsCroisees::passeArreteeAuChangementDeCompte()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    monde.attendrePrechargement(1);
    monde.synchro().forcerHorsLigne(true);
    monde.enFile(QStringLiteral("Awa"));
    monde.enFile(QStringLiteral("Binta"));
    const QString clients = QStringLiteral("/api/pharmacies/me/clients");
    ReponseScriptee lente = ReponseScriptee::json(201, R"({"id":"srv-lent"})");
    lente.delaiMs = 300;
    monde.serveur.programmer("POST", clients, lente);

    monde.synchro().forcerHorsLigne(false); // la synchronisation part d'elle-même
    QTRY_COMPARE(monde.serveur.nombre("POST", clients), 1);
    monde.session().logout();
    monde.connecter(QStringLiteral("u2"));
    QTRY_VERIFY_WITH_TIMEOUT(!monde.outbox().rejeuEnCours(), 5000);
    monde.attendrePrechargement(2);

    QCOMPARE(autorisations(monde.serveur, "POST", clients), QStringList{QStringLiteral("Bearer a-u1")});
    QCOMPARE(monde.synchro().pending(), 0);
    QVERIFY(monde.synchro().echecs().isEmpty());
    monde.session().logout();
    monde.connecter(QStringLiteral("u1"));
    QCOMPARE(monde.synchro().pending(), 2);
    QCOMPARE(attendre(monde.synchro().synchroniser()), 2);
    QCOMPARE(autorisations(monde.serveur, "POST", clients),
             QStringList({QStringLiteral("Bearer a-u1"), QStringLiteral("Bearer a-u1"), QStringLiteral("Bearer a-u1")}));
}

// Le compte B écrit pendant que la passe de A finit son envoi : l'écriture attend cette
// passe, puis la file de B part avant elle (la passe partagée n'était pas la sienne).
void TestSessionsCroisees::fileDuNouveauComptePartAvantSonEcriture()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u2"));
    monde.attendrePrechargement(1);
    monde.synchro().forcerHorsLigne(true);
    monde.enFile(QStringLiteral("B en file"));
    monde.session().logout();
    monde.connecter(QStringLiteral("u1"));
    monde.enFile(QStringLiteral("A en file"));
    const QString clients = QStringLiteral("/api/pharmacies/me/clients");
    ReponseScriptee lente = ReponseScriptee::json(201, R"({"id":"srv-lent"})");
    lente.delaiMs = 300;
    monde.serveur.programmer("POST", clients, lente);
    monde.synchro().forcerHorsLigne(false);
    QTRY_COMPARE(monde.serveur.nombre("POST", clients), 1);
    monde.session().logout();
    monde.connecter(QStringLiteral("u2"));

    attendre(monde.api().creerClient(QJsonObject{{QStringLiteral("nom"), QStringLiteral("B nouveau")}}));

    QStringList envois;
    for (const RequeteRecue &r : monde.serveur.requetes("POST", clients))
        envois << QJsonDocument::fromJson(r.corps).object().value(u"nom").toString() + QStringLiteral(" / ")
                      + QString::fromUtf8(r.entete("Authorization"));
    QCOMPARE(envois, QStringList({QStringLiteral("A en file / Bearer a-u1"), QStringLiteral("B en file / Bearer a-u2"),
                                  QStringLiteral("B nouveau / Bearer a-u2")}));
    QCOMPARE(monde.outbox().nombreEnAttente(), 0);
}

// Les réglages refusent d'écrire le propriétaire : le compte B ne travaillerait que sous
// celui de A. La connexion échoue avec un message clair et rien de B n'est gardé.
void TestSessionsCroisees::proprietaireImpossibleAEcrire()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    monde.session().logout();
    monde.parametres.definirEnPanne(true);

    QString message;
    try {
        attendre(monde.session().login(QStringLiteral("u2"), QStringLiteral("secret")));
    } catch (const ErreurMessage &e) {
        message = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        message = QStringLiteral("autre erreur : ") + QString::fromUtf8(e.what());
    }
    monde.parametres.definirEnPanne(false);

    QCOMPARE(message, QString::fromUtf8(messageProprietaireImpossible));
    QVERIFY(!monde.session().isAuthed());
    QCOMPARE(monde.coeur->jetons().access(), std::nullopt);
    attendre(monde.coeur->jetons().attendreEnregistrement());
    QVERIFY(monde.coffre.contenu().isEmpty());
    QCOMPARE(monde.coeur->proprietaire().proprietaireCourant(), QStringLiteral("u1"));
}

// La file est arrêtée par un 401 que le renouvellement n'a pas levé : une nouvelle
// écriture n'est ni mise en file ni « réussie » avec un id local ; l'utilisateur apprend
// que sa session a expiré, et les opérations en attente ne sont pas refusées.
void TestSessionsCroisees::fileBloqueeParUnRefusDeSession()
{
    MondeSession monde;
    monde.demarrer();
    monde.connecter(QStringLiteral("u1"));
    monde.attendrePrechargement(1);
    monde.synchro().forcerHorsLigne(true);
    monde.enFile(QStringLiteral("Awa"));
    const QString clients = QStringLiteral("/api/pharmacies/me/clients");
    monde.serveur.programmerToujours("POST", clients, ReponseScriptee::json(401, R"({"message":"Jeton expiré"})"));
    monde.serveur.programmerToujours("POST", QStringLiteral("/api/auth/refresh"),
                                     ReponseScriptee::json(401, R"({"message":"Session expirée"})"));
    monde.synchro().forcerHorsLigne(false);
    QTRY_VERIFY(monde.serveur.nombre("POST", clients) >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(!monde.outbox().rejeuEnCours() && !monde.synchro().syncing(), 5000);

    int status = -1;
    QString message;
    try {
        attendre(monde.api().creerClient(QJsonObject{{QStringLiteral("nom"), QStringLiteral("Binta")}}));
    } catch (const ErreurApi &e) {
        status = e.status;
        message = e.message;
    }

    QCOMPARE(status, 401);
    QCOMPARE(message, QString::fromUtf8(messageSessionExpiree));
    QCOMPARE(monde.outbox().nombreEnAttente(), 1);
    QVERIFY(monde.outbox().operationsRefusees().isEmpty());
    QCOMPARE(monde.outbox().operationsEnAttente().constFirst().tentatives, 0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSessionsCroisees test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sessions_croisees.moc"
