// Comptes et jetons du serveur de démonstration, cloisonnement des pharmacies, robustesse.
#include "formes.h"
#include "serveur_lance.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace cerulia::tests;

namespace {

// Drives two real server processes over HTTP and checks status codes, JSON fields and what a later
// read returns. initTestCase starts both with different options, and a test picks the process
// whose behaviour it needs. Tests open their own clients, so a token does not pass from one to the
// next, but the servers keep their data for the whole run: an account registered in one test still
// exists in those after it, which is why the registered phone numbers differ. The helpers build
// request bodies and send multipart uploads, which do not go through ClientApi.
const QString telephoneDemo = QStringLiteral("+224620000001");
// Shared by both demo accounts used below, the pharmacy administrator and the second account
// without a pharmacy.
const QString motDePasse = QStringLiteral("demo1234");

// One key carries either a phone number or an e-mail address; connexionRefusee_data sends both
// forms.
QJsonObject identifiants(const QString &id, const QString &mdp)
{
    return {{QStringLiteral("identifiant"), id}, {QStringLiteral("password"), mdp}};
}

// The password is fixed, so a later login must repeat "secret99". With the name "Pharmacie B" the
// person becomes "Responsable Pharmacie B". A test that needs another role overwrites the key
// afterwards with insert.
QJsonObject inscription(const QString &telephone, const QString &nom)
{
    return {{QStringLiteral("telephone"), telephone}, {QStringLiteral("nomComplet"), QStringLiteral("Responsable ") + nom},
            {QStringLiteral("pharmacieNom"), nom},    {QStringLiteral("password"), QStringLiteral("secret99")},
            {QStringLiteral("role"), QStringLiteral("ADMIN_PHARMACIE")}};
}

// Envoi multipart (champ « fichier »), comme le fait le client pour les photos et le logo.
Echange envoyerFichier(const QString &url, const QString &jeton, const QByteArray &contenu, const QByteArray &type)
{
    // The manager is local and owns the reply, so status and body have to be copied into the
    // result before the function returns.
    QNetworkAccessManager nam;
    auto *formulaire = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart partie;
    partie.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"fichier\"; filename=\"logo.png\""));
    // The declared type comes from the caller, not from the bytes, which lets logoEtPhotos
    // announce image/png for content that is not an image.
    partie.setHeader(QNetworkRequest::ContentTypeHeader, type);
    partie.setBody(contenu);
    formulaire->append(partie);
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Authorization", "Bearer " + jeton.toUtf8());
    QNetworkReply *rep = nam.post(req, formulaire);
    // The post reads the multipart while it is being sent, so it must live as long as the reply;
    // parenting it to the reply ties the two lifetimes together.
    formulaire->setParent(rep);
    QSignalSpy fini(rep, &QNetworkReply::finished);
    // Runs the event loop for at most 20 seconds. Without it the request would not progress, since
    // QNetworkAccessManager works asynchronously.
    fini.wait(20000);
    Echange e;
    // Without an HTTP response the attribute is an invalid QVariant and toInt gives 0, which
    // matches none of the statuses the callers expect.
    e.status = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    e.corps = rep->readAll();
    rep->deleteLater();
    return e;
}

// Builds a small real PNG in memory. The tests compare downloads with these exact bytes, so the
// server has to store and return a file unchanged.
QByteArray imagePng()
{
    QImage img(32, 32, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it gives the file a defined content.
    img.fill(QColor(2, 128, 144));
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return b.data();
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row when a
// matching _data slot exists. If initTestCase fails, the tests are not run.
class TestServeurComptes : public QObject
{
    Q_OBJECT
    ServeurLance m_demo; // données de démonstration, durées par défaut
    ServeurLance m_bref; // jetons d'accès expirés d'emblée, réponses retardées, vérification manuelle

private Q_SLOTS:
    void initTestCase()
    {
        // Fixing the one-time code is what allows codeAUsageUnique to send the right one without
        // receiving a message.
        QVERIFY(m_demo.demarrer({QStringLiteral("--donnees-demo"), QStringLiteral("--code-otp"), QStringLiteral("314159")}));
        // The 150 ms delay must stay longer than the 20 ms after which
        // reponseRetardeeConnexionFermee gives up. Manual verification makes a new registration
        // wait, whereas on m_demo it can log in at once.
        QVERIFY(m_bref.demarrer({QStringLiteral("--donnees-demo"), QStringLiteral("--duree-acces"), QStringLiteral("0"),
                                 QStringLiteral("--latence-ms"), QStringLiteral("150"), QStringLiteral("--verification-manuelle")}));
    }

    void connexionEtRotation()
    {
        ClientApi c(m_bref.api());
        const Echange e = c.envoyer("POST", QStringLiteral("/auth/login"), identifiants(telephoneDemo, motDePasse));
        QCOMPARE(e.status, 200);
        // ecartChamp returns a description of the mismatch, or an empty string when the field
        // fits, so a failing comparison prints the reason itself.
        for (const char *champ : {"accessToken:t", "refreshToken:t", "user.id:t", "user.role:t", "user.telephone:t", "user.tenantId:t"})
            QCOMPARE(ecartChamp(e.json(), QString::fromLatin1(champ)), QString());
        QCOMPARE(e.json()[QStringLiteral("user")][QStringLiteral("role")].toString(), QStringLiteral("ADMIN_PHARMACIE"));
        // Durée de vie nulle : le jeton d'accès est déjà expiré.
        c.definirJeton(e.json()[QStringLiteral("accessToken")].toString());
        const Echange expire = c.lire(QStringLiteral("/pharmacies/me"));
        QCOMPARE(expire.status, 401);
        QVERIFY(!expire.message().isEmpty());

        const QString ancien = e.json()[QStringLiteral("refreshToken")].toString();
        // The renewal goes through a client that holds no access token: the refresh token alone
        // must be enough, since the access token has already expired.
        ClientApi anonyme(m_bref.api());
        const Echange r = anonyme.envoyer("POST", QStringLiteral("/auth/refresh"), QJsonObject{{QStringLiteral("refreshToken"), ancien}});
        QCOMPARE(r.status, 200);
        const QString nouveau = r.json()[QStringLiteral("refreshToken")].toString();
        QVERIFY(!nouveau.isEmpty() && nouveau != ancien);
        QVERIFY(!r.json()[QStringLiteral("accessToken")].toString().isEmpty());
        // Rotation : l'ancien jeton de renouvellement ne sert plus, le nouveau sert une fois.
        QCOMPARE(anonyme.envoyer("POST", QStringLiteral("/auth/refresh"), QJsonObject{{QStringLiteral("refreshToken"), ancien}}).status, 401);
        // The replay of the old token comes before this call on purpose of order: the new token
        // must still work after its predecessor was refused. The expected sequence is old 200, old
        // 401, new 200, new 401.
        QCOMPARE(anonyme.envoyer("POST", QStringLiteral("/auth/refresh"), QJsonObject{{QStringLiteral("refreshToken"), nouveau}}).status, 200);
        QCOMPARE(anonyme.envoyer("POST", QStringLiteral("/auth/refresh"), QJsonObject{{QStringLiteral("refreshToken"), nouveau}}).status, 401);
    }

    void connexionRefusee_data()
    {
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<int>("status");
        // Two rows expect success: capitals in the address and spaces in the number must not
        // prevent a login.
        QTest::newRow("par e-mail") << identifiants(QStringLiteral("ADMIN@corniche.demo"), motDePasse) << 200;
        QTest::newRow("téléphone avec espaces") << identifiants(QStringLiteral("+224 620 00 00 01"), motDePasse) << 200;
        // The right password plus one character, so matching a prefix is not enough.
        QTest::newRow("mauvais mot de passe") << identifiants(telephoneDemo, QStringLiteral("demo12345")) << 401;
        // Same status as a wrong password, so the status does not reveal whether the account
        // exists. Missing fields give 400 instead, because there is nothing to check.
        QTest::newRow("compte inconnu") << identifiants(QStringLiteral("+224600000000"), motDePasse) << 401;
        QTest::newRow("champs manquants") << QJsonObject{} << 400;
    }

    void connexionRefusee()
    {
        QFETCH(QJsonObject, corps);
        QFETCH(int, status);
        ClientApi c(m_demo.api());
        const Echange e = c.envoyer("POST", QStringLiteral("/auth/login"), corps);
        QCOMPARE(e.status, status);
        if (status != 200)
            QVERIFY(!e.message().isEmpty());
    }

    // The login works and the token is accepted, so the refusals are 403 (wrong role) and not 401
    // (not authenticated).
    void secondCompteSansPharmacie()
    {
        ClientApi c(m_demo.api());
        const Echange e = c.envoyer("POST", QStringLiteral("/auth/login"), identifiants(QStringLiteral("+224620000002"), motDePasse));
        QCOMPARE(e.status, 200);
        QVERIFY(e.json()[QStringLiteral("user")][QStringLiteral("role")].toString() != QStringLiteral("ADMIN_PHARMACIE"));
        c.definirJeton(e.json()[QStringLiteral("accessToken")].toString());
        QCOMPARE(c.lire(QStringLiteral("/pharmacies/me")).status, 403);
        QCOMPARE(c.lire(QStringLiteral("/officine/ventes")).status, 403);
    }

    void codeAUsageUnique()
    {
        ClientApi c(m_demo.api());
        const QJsonObject tel{{QStringLiteral("telephone"), telephoneDemo}};
        QCOMPARE(c.envoyer("POST", QStringLiteral("/auth/otp/request"), tel).status, 200);
        QJsonObject faux = tel;
        faux.insert(QStringLiteral("code"), QStringLiteral("000000"));
        // A wrong attempt does not use up the code: the correct one is still accepted just after.
        // Its second use is then refused with the very same body.
        QCOMPARE(c.envoyer("POST", QStringLiteral("/auth/otp/verify"), faux).status, 401);
        QJsonObject juste = tel;
        juste.insert(QStringLiteral("code"), QStringLiteral("314159"));
        const Echange e = c.envoyer("POST", QStringLiteral("/auth/otp/verify"), juste);
        QCOMPARE(e.status, 200);
        QCOMPARE(ecartChamp(e.json(), QStringLiteral("user.tenantId:t")), QString());
        QCOMPARE(c.envoyer("POST", QStringLiteral("/auth/otp/verify"), juste).status, 401);
        // Checked after the code was requested and used, so that a trace written at either step
        // would be caught in the error output.
        QVERIFY(!m_demo.erreurs().contains("314159"));
    }

    void inscriptionEnAttente()
    {
        ClientApi c(m_bref.api());
        QCOMPARE(c.envoyer("POST", QStringLiteral("/auth/register"), inscription(QStringLiteral("+224621111111"), QStringLiteral("Pharmacie Test"))).status, 201);
        const Echange e = c.envoyer("POST", QStringLiteral("/auth/login"), identifiants(QStringLiteral("+224621111111"), QStringLiteral("secret99")));
        // The password is correct, so the answer is 403 with an explanation rather than the 401
        // given for bad credentials.
        QCOMPARE(e.status, 403);
        QVERIFY(e.message().contains(QStringLiteral("vérification")));
    }

    void cloisonnementDesPharmacies()
    {
        ClientApi a(m_demo.api());
        QVERIFY(a.connecter(telephoneDemo, motDePasse));
        ClientApi b(m_demo.api());
        const Echange ins = b.envoyer("POST", QStringLiteral("/auth/register"), inscription(QStringLiteral("+224622222222"), QStringLiteral("Pharmacie B")));
        QCOMPARE(ins.status, 201);
        // The phone number identifies the account: the pharmacy name differs here, yet the number
        // is already taken. The name read further down is still "Pharmacie B".
        QCOMPARE(b.envoyer("POST", QStringLiteral("/auth/register"), inscription(QStringLiteral("+224622222222"), QStringLiteral("Doublon"))).status, 409);
        QJsonObject role = inscription(QStringLiteral("+224623333333"), QStringLiteral("Pharmacie C"));
        role.insert(QStringLiteral("role"), QStringLiteral("ADMIN_PLATEFORME"));
        // A registration cannot claim the platform role; the request is rejected as invalid before
        // the number +224623333333 gets an account.
        QCOMPARE(b.envoyer("POST", QStringLiteral("/auth/register"), role).status, 400);
        QVERIFY(b.connecter(QStringLiteral("+224622222222"), QStringLiteral("secret99")));

        QCOMPARE(b.lire(QStringLiteral("/pharmacies/me")).json()[QStringLiteral("nom")].toString(), QStringLiteral("Pharmacie B"));
        // B has just been created, so a non-empty list here would mean that records of another
        // pharmacy leak through.
        QCOMPARE(b.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray().size(), 0);
        QCOMPARE(b.lire(QStringLiteral("/officine/ventes")).json().toArray().size(), 0);
        QCOMPARE(b.lire(QStringLiteral("/pharmacies/me/clients")).json().toArray().size(), 0);
        QCOMPARE(b.lire(QStringLiteral("/commandes")).json().toArray().size(), 0);

        const QJsonObject produit = a.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray().first().toObject();
        const QJsonObject credit = a.lire(QStringLiteral("/officine/credits")).json().toArray().first().toObject();
        QString ordonnance;
        for (const QJsonValue &c : a.lire(QStringLiteral("/commandes")).json().toArray())
            if (c[QStringLiteral("ordonnanceId")].isString())
                ordonnance = c[QStringLiteral("ordonnanceId")].toString();
        const QString pid = produit[QStringLiteral("id")].toString();
        // Records of A answer 404 rather than 403, so B does not learn that the identifier exists.
        // A credit is itself a sale, hence its id on the sales route.
        QCOMPARE(b.lire(QStringLiteral("/officine/ventes/") + credit[QStringLiteral("id")].toString()).status, 404);
        QCOMPARE(b.lire(QStringLiteral("/pharmacies/me/clients/") + credit[QStringLiteral("client")][QStringLiteral("id")].toString()).status, 404);
        QCOMPARE(b.lire(QStringLiteral("/ordonnances/%1/fichier").arg(ordonnance)).status, 404);
        QCOMPARE(b.envoyer("PATCH", QStringLiteral("/pharmacies/me/catalogue/") + pid, QJsonObject{{QStringLiteral("prix"), 1}}).status, 404);
        QCOMPARE(b.envoyer("POST", QStringLiteral("/officine/ventes/%1/reglement").arg(credit[QStringLiteral("id")].toString()),
                           QJsonObject{{QStringLiteral("montant"), 1}}).status, 404);
        const QJsonObject vente{{QStringLiteral("lignes"), QJsonArray{QJsonObject{{QStringLiteral("medicamentId"), pid}, {QStringLiteral("quantite"), 1}}}},
                                {QStringLiteral("modePaiement"), QStringLiteral("ESPECES")}};
        // The foreign product sits in a sale line and gives 422; the stock adjustment naming the
        // same product gives 404.
        QCOMPARE(b.envoyer("POST", QStringLiteral("/officine/ventes"), vente).status, 422);
        QCOMPARE(b.envoyer("POST", QStringLiteral("/officine/stock/ajustement"),
                           QJsonObject{{QStringLiteral("medicamentId"), pid}, {QStringLiteral("nouvelleQuantite"), 0}}).status, 404);
        // Reads the product again as A: the refused PATCH to a price of 1 must have left no trace.
        QCOMPARE(a.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray().first()[QStringLiteral("prix")], produit[QStringLiteral("prix")]);

        // Une même clé d'idempotence, venue de deux comptes, désigne deux écritures distinctes.
        const QHash<QByteArray, QByteArray> k{{"Idempotency-Key", "cle-partagee"}};
        const Echange fa = a.envoyer("POST", QStringLiteral("/officine/fournisseurs"), QJsonObject{{QStringLiteral("nom"), QStringLiteral("Dépôt A")}}, k);
        const Echange fb = b.envoyer("POST", QStringLiteral("/officine/fournisseurs"), QJsonObject{{QStringLiteral("nom"), QStringLiteral("Dépôt B")}}, k);
        QCOMPARE(fa.status, 201);
        QCOMPARE(fb.status, 201);
        // The header marks a replayed response. Its absence, with one supplier in B's list, shows
        // that B's write really ran and did not receive A's stored answer.
        QVERIFY(!fb.entetes.contains("x-idempotence"));
        QCOMPARE(b.lire(QStringLiteral("/officine/fournisseurs")).json().toArray().size(), 1);
    }

    void entreesInvalides_data()
    {
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<int>("status");
        QTest::newRow("JSON mal formé") << QByteArray("POST") << "/officine/ventes" << QByteArray("{\"lignes\": [") << 400;
        QTest::newRow("JSON qui n’est pas un objet") << QByteArray("POST") << "/officine/fournisseurs" << QByteArray("[1,2]") << 400;
        QTest::newRow("champ du mauvais type") << QByteArray("POST") << "/officine/stock/ajustement"
                                               << QByteArray("{\"medicamentId\":\"x\",\"nouvelleQuantite\":\"beaucoup\"}") << 400;
        QTest::newRow("chemin inconnu") << QByteArray("GET") << "/officine/inconnu" << QByteArray() << 404;
        QTest::newRow("méthode non prise en charge") << QByteArray("DELETE") << "/officine/ventes" << QByteArray() << 405;
        QTest::newRow("code-barres inconnu, avec « / »") << QByteArray("GET") << "/pharmacies/me/catalogue/code-barre/12%2F34" << QByteArray() << 404;
        // February 2024 has 29 days, so the date is well formed but does not exist.
        QTest::newRow("date de rapport invalide") << QByteArray("GET") << "/officine/rapports?du=2024-02-30" << QByteArray() << 400;
        // Steps out of the API prefix. The same /health asked for under the prefix answers 200 at
        // the end of each row.
        QTest::newRow("hors de /api") << QByteArray("GET") << "/../health" << QByteArray() << 404;
    }

    void entreesInvalides()
    {
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(QByteArray, corps);
        QFETCH(int, status);
        ClientApi c(m_demo.api());
        QVERIFY(c.connecter(telephoneDemo, motDePasse));
        // Sent as raw bytes because a JSON value could not represent the truncated body of the
        // first row.
        const Echange e = c.envoyerBrut(methode, chemin, corps, {});
        QCOMPARE(e.status, status);
        QVERIFY2(!e.message().isEmpty(), e.corps.constData());
        // "unterminated" is wording from Qt's JSON parser; it must not reach the user's message.
        QVERIFY(!e.message().contains(QLatin1String("unterminated")));
        QCOMPARE(c.lire(QStringLiteral("/health")).status, 200);
    }

    void logoEtPhotos()
    {
        ClientApi c(m_demo.api());
        QVERIFY(c.connecter(telephoneDemo, motDePasse));
        const QString pharmacie = c.lire(QStringLiteral("/pharmacies/me")).json()[QStringLiteral("id")].toString();
        const QByteArray png = imagePng();
        QCOMPARE(envoyerFichier(m_demo.api() + QStringLiteral("/pharmacies/me/logo"), c.jeton(), png, "image/png").status, 200);
        ClientApi anonyme(m_demo.api());
        const Echange logo = anonyme.lire(QStringLiteral("/pharmacies/%1/logo").arg(pharmacie));
        QCOMPARE(logo.status, 200);
        QCOMPARE(logo.entetes.value("content-type"), QByteArray("image/png"));
        QCOMPARE(logo.corps, png);

        const QString produit = c.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray().first()[QStringLiteral("id")].toString();
        // Establishes that the product has no photo yet, so the later download can only come from
        // this upload.
        QCOMPARE(anonyme.lire(QStringLiteral("/medicaments/%1/photo").arg(produit)).status, 404);
        QCOMPARE(envoyerFichier(m_demo.api() + QStringLiteral("/pharmacies/me/catalogue/%1/photo").arg(produit), c.jeton(), png, "image/png").status, 200);
        QCOMPARE(anonyme.lire(QStringLiteral("/medicaments/%1/photo").arg(produit)).corps, png);
        QCOMPARE(ecartChamp(c.lire(QStringLiteral("/pharmacies/me/catalogue")).json(), QStringLiteral("[].photoKey:t")), QString());

        const Echange pasImage = envoyerFichier(m_demo.api() + QStringLiteral("/pharmacies/me/logo"), c.jeton(), "pas une image", "image/png");
        QCOMPARE(pasImage.status, 400);
        // 11 × 1024 × 1024 is 11,534,336 bytes of "x". This is not an image either, so getting 413
        // and not 400 means that the size is judged before the content.
        const Echange enorme = envoyerFichier(m_demo.api() + QStringLiteral("/pharmacies/me/logo"), c.jeton(),
                                              QByteArray(11 * 1024 * 1024, 'x'), "image/png");
        QCOMPARE(enorme.status, 413);
        // Neither refused upload may replace the logo stored earlier.
        QCOMPARE(anonyme.lire(QStringLiteral("/pharmacies/%1/logo").arg(pharmacie)).corps, png);
    }

    void reponseRetardeeConnexionFermee()
    {
        // Le client abandonne avant la réponse retardée : le serveur n'écrit pas dans le vide.
        for (int i = 0; i < 5; ++i) {
            QNetworkAccessManager nam;
            QNetworkReply *rep = nam.get(QNetworkRequest(QUrl(m_bref.api() + QStringLiteral("/health"))));
            // Leaves time for the request to go out, but aborts well before the 150 ms delay ends,
            // while the server still holds the response.
            QTest::qWait(20);
            rep->abort();
            rep->deleteLater();
        }
        // Outlasts the 150 ms delay, so the last abandoned response has come due before the health
        // check asks whether the process still answers.
        QTest::qWait(300);
        ClientApi c(m_bref.api());
        QCOMPARE(c.lire(QStringLiteral("/health")).status, 200);
    }
};

// Runs on a QCoreApplication: no display is needed, but the network calls do need its event loop.
QTEST_GUILESS_MAIN(TestServeurComptes)
#include "test_serveur_comptes.moc"
