// Le serveur de démonstration face à des requêtes hostiles et à un arrêt du système : une
// réponse 4xx en JSON à chaque requête mal formée, jamais de 5xx ni de plantage, rien
// d'écrit dans sa base ; une taille annoncée trop grande refusée avant d'être lue ; SIGTERM
// finit la requête en cours et ferme la base.
#include "serveur_disque.h"
#include "serveur_lance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <memory>

using namespace cerulia::tests;

namespace {

// quantite is pasted in without quotes, so a row can supply a number, an object or invalid JSON
// such as NaN. extra must start with its own comma, because it lands right after the lignes array,
// at the top level of the sale.
QByteArray venteJson(const QString &produit, const QByteArray &quantite, const QByteArray &extra = {})
{
    return "{\"modePaiement\":\"ESPECES\",\"lignes\":[{\"medicamentId\":\"" + produit.toUtf8() + "\",\"quantite\":" + quantite
           + "}]" + extra + "}";
}

// Lit la réponse d'un socket brut jusqu'à sa fermeture ou au délai.
QByteArray lireJusquaFermeture(QTcpSocket &s, int delaiMs)
{
    QByteArray recu;
    QDeadlineTimer limite(delaiMs);
    // The short waits let the loop notice both the closing of the connection and the deadline. The
    // last readAll picks up bytes that arrived together with the close.
    while (!limite.hasExpired() && s.state() != QAbstractSocket::UnconnectedState) {
        s.waitForReadyRead(50);
        recu += s.readAll();
    }
    return recu + s.readAll();
}

// Les ids (champ « id », à toute profondeur) d'une réponse, au plus n.
void idsDe(const QJsonValue &v, QStringList &ids, int n)
{
    // Checked on entry to every value, and each call adds at most one id before going deeper, so
    // the list never exceeds n.
    if (ids.size() >= n)
        return;
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            idsDe(e, ids, n);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // An object's own id is taken before those nested inside it. toString gives an empty
        // string for a missing or non-text id, which is then ignored.
        const QString id = o.value(QStringLiteral("id")).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
        for (auto it = o.begin(); it != o.end(); ++it)
            idsDe(it.value(), ids, n);
    }
}

} // namespace

// The tests share one server, one logged-in client, one product and one reference sale, all set up
// by initTestCase. Tests that send hostile requests compare fingerprints of the shared database
// before and after, so they do not depend on its exact content, only on nothing else writing
// meanwhile. Tests that need special options or must stop the server start their own ServeurDisque
// on another file in m_dossier.
class TestFiabiliteServeur : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dossier;
    // Declared after m_dossier and so destroyed before it: a server still running is stopped
    // before its folder is removed.
    std::unique_ptr<ServeurDisque> m_serveur;
    std::unique_ptr<ClientApi> m_client;
    QString m_base;
    QString m_produit;
    QString m_vente;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dossier.isValid());
        m_base = m_dossier.filePath(QStringLiteral("demo.sqlite"));
        m_serveur = std::make_unique<ServeurDisque>(m_base, QStringList{QStringLiteral("--donnees-demo")});
        QVERIFY(m_serveur->demarrer());
        m_client = std::make_unique<ClientApi>(m_serveur->api());
        QVERIFY(m_client->connecter(QStringLiteral("+224620000001"), QStringLiteral("demo1234")));
        // A stock above 10 covers the reference sale and the later one- or two-unit sales, so
        // those are not refused merely for lack of stock.
        for (const QJsonValue &p : m_client->lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray())
            if (p[QStringLiteral("stock")].toInteger() > 10) {
                m_produit = p[QStringLiteral("id")].toString();
                break;
            }
        QVERIFY(!m_produit.isEmpty());
        // Sent with a known idempotency key, which the "clé reprise pour un autre corps" row uses
        // again. The id of this sale later replaces {vente} in the paths.
        const Echange v = m_client->envoyerBrut("POST", QStringLiteral("/officine/ventes"), venteJson(m_produit, "1"),
                                                {{"Idempotency-Key", "vente-de-reference"}});
        QCOMPARE(v.status, 201);
        m_vente = v.json()[QStringLiteral("id")].toString();
    }

    void cleanupTestCase()
    {
        // The pointer is null if initTestCase failed before creating the server. An exit code of 0
        // also shows that the server got through all the tests and still stops normally.
        if (m_serveur)
            QCOMPARE(m_serveur->arreter(), 0);
    }

    // Each row is one request that must be refused. {produit} and {vente} are filled in by
    // requeteHostile with real ids, so that the row's one defect is the reason for the refusal
    // rather than an unknown product or sale. An empty cle means that no idempotency key is sent.
    void requeteHostile_data()
    {
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QByteArray>("cle");
        const QString ventes = QStringLiteral("/officine/ventes");
        const QString p = QStringLiteral("{produit}");
        QTest::newRow("JSON coupé") << QByteArray("POST") << ventes << QByteArray("{\"modePaiement\":\"ESP") << QByteArray();
        QTest::newRow("JSON invalide") << QByteArray("POST") << ventes << QByteArray("{lignes: [1,}") << QByteArray();
        QTest::newRow("liste au lieu d’un objet") << QByteArray("POST") << ventes << QByteArray("[1,2,3]") << QByteArray();
        QTest::newRow("texte nu") << QByteArray("POST") << ventes << QByteArray("\"vente\"") << QByteArray();
        // The length is given explicitly because the third byte is zero, where a plain C string
        // would end: 4 binary bytes and the 7 letters of "garbage" make 11.
        QTest::newRow("octets quelconques") << QByteArray("POST") << ventes << QByteArray("\xff\xfe\x00\x01garbage", 11) << QByteArray();
        // The brackets are balanced, so the text is well formed and it is the depth of 100000
        // levels that is put to the test.
        QTest::newRow("imbrication profonde") << QByteArray("POST") << ventes
                                              << QByteArray(100000, '[') + QByteArray(100000, ']') << QByteArray();
        QTest::newRow("lignes en texte") << QByteArray("POST") << ventes
                                         << QByteArray("{\"modePaiement\":\"ESPECES\",\"lignes\":\"tout\"}") << QByteArray();
        QTest::newRow("ligne en nombre") << QByteArray("POST") << ventes
                                         << QByteArray("{\"modePaiement\":\"ESPECES\",\"lignes\":[42]}") << QByteArray();
        QTest::newRow("quantité en objet") << QByteArray("POST") << ventes << venteJson(p, "{}") << QByteArray();
        QTest::newRow("quantité en texte") << QByteArray("POST") << ventes << venteJson(p, "\"deux\"") << QByteArray();
        QTest::newRow("quantité négative") << QByteArray("POST") << ventes << venteJson(p, "-3") << QByteArray();
        QTest::newRow("quantité décimale") << QByteArray("POST") << ventes << venteJson(p, "1.5") << QByteArray();
        QTest::newRow("quantité démesurée") << QByteArray("POST") << ventes << venteJson(p, "1e308") << QByteArray();
        // 1e308 in the row above still fits in a double, whose largest value is about 1.8e308;
        // 1e999 does not. The two rows therefore take different ways through number parsing.
        QTest::newRow("quantité infinie") << QByteArray("POST") << ventes << venteJson(p, "1e999") << QByteArray();
        // NaN is not a JSON value, so this body is already invalid as JSON. The settlement row
        // further down puts it in quotes to get past the parser and reach the check on the amount.
        QTest::newRow("quantité NaN") << QByteArray("POST") << ventes << venteJson(p, "NaN") << QByteArray();
        QTest::newRow("montant payé négatif") << QByteArray("POST") << ventes
                                              << venteJson(p, "1", ",\"montantPaye\":-500") << QByteArray();
        QTest::newRow("montant payé infini en texte") << QByteArray("POST") << ventes
                                                      << venteJson(p, "1", ",\"montantPaye\":\"inf\"") << QByteArray();
        QTest::newRow("mode de paiement en liste") << QByteArray("POST") << ventes
                                                   << QByteArray("{\"modePaiement\":[\"ESPECES\"],\"lignes\":[]}") << QByteArray();
        QTest::newRow("champs inconnus seulement") << QByteArray("POST") << ventes
                                                   << QByteArray("{\"total\":1,\"__proto__\":{\"admin\":true}}") << QByteArray();
        QTest::newRow("règlement négatif") << QByteArray("POST") << QStringLiteral("/officine/ventes/{vente}/reglement")
                                           << QByteArray("{\"montant\":-1000}") << QByteArray();
        QTest::newRow("règlement non fini") << QByteArray("POST") << QStringLiteral("/officine/ventes/{vente}/reglement")
                                            << QByteArray("{\"montant\":\"NaN\"}") << QByteArray();
        QTest::newRow("ajustement négatif") << QByteArray("POST") << QStringLiteral("/officine/stock/ajustement")
                                            << QByteArray("{\"medicamentId\":\"{produit}\",\"nouvelleQuantite\":-1,\"motif\":\"x\"}")
                                            << QByteArray();
        // Zero is the boundary case: it is neither negative nor malformed, yet it would record a
        // delivery of nothing.
        QTest::newRow("réception à quantité nulle") << QByteArray("POST") << QStringLiteral("/officine/stock/reception")
                                                    << QByteArray("{\"medicamentId\":\"{produit}\",\"quantite\":0}") << QByteArray();
        // Same key as the reference sale but a quantity of 2 instead of 1. Replaying the first
        // answer would hide the difference from the caller, and making a second sale would break
        // the key's promise, so a refusal is expected.
        QTest::newRow("clé reprise pour un autre corps") << QByteArray("POST") << ventes << venteJson(p, "2")
                                                         << QByteArray("vente-de-reference");
        // The sale itself is valid here, which leaves the 300-byte key as the only reason to
        // refuse.
        QTest::newRow("clé démesurée") << QByteArray("POST") << ventes << venteJson(p, "1") << QByteArray(300, 'k');
        // %2F is an encoded slash: the id is a single path segment until it is decoded, when it
        // becomes ../../etc/passwd.
        QTest::newRow("id remontant l’arborescence") << QByteArray("GET") << QStringLiteral("/officine/ventes/..%2F..%2Fetc%2Fpasswd")
                                                     << QByteArray() << QByteArray();
        QTest::newRow("id avec octet nul") << QByteArray("GET") << QStringLiteral("/officine/ventes/%00") << QByteArray() << QByteArray();
        QTest::newRow("id en injection SQL") << QByteArray("GET") << QStringLiteral("/officine/ventes/'%20OR%201=1--")
                                             << QByteArray() << QByteArray();
        QTest::newRow("id démesuré") << QByteArray("GET") << QStringLiteral("/pharmacies/me/clients/") + QString(20000, QLatin1Char('x'))
                                     << QByteArray() << QByteArray();
        QTest::newRow("règlement d’un id piégé") << QByteArray("POST") << QStringLiteral("/officine/ventes/..%2Fcaisse/reglement")
                                                 << QByteArray("{\"montant\":10}") << QByteArray();
        // Here the request line alone is over 100000 bytes, so the size has to be dealt with
        // before any route is matched or body read.
        QTest::newRow("chemin démesuré") << QByteArray("GET") << QStringLiteral("/") + QString(100000, QLatin1Char('a'))
                                         << QByteArray() << QByteArray();
        // The path exists for other methods; only the method is wrong.
        QTest::newRow("méthode inconnue") << QByteArray("DELETE") << ventes << QByteArray() << QByteArray();
    }

    void requeteHostile()
    {
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(QByteArray, corps);
        QFETCH(QByteArray, cle);
        // The path and the body are completed separately: {vente} is replaced only in the path,
        // {produit} in both.
        chemin.replace(QStringLiteral("{vente}"), m_vente).replace(QStringLiteral("{produit}"), m_produit);
        corps.replace("{produit}", m_produit.toUtf8());
        QHash<QByteArray, QByteArray> entetes;
        // With an empty cle the header is left out altogether, which is not the same request as
        // one with an empty header.
        if (!cle.isEmpty())
            entetes.insert("Idempotency-Key", cle);
        // Taken just before the request, so that a refusal which nevertheless wrote something is
        // caught by the comparison below.
        const QByteArray avant = empreinteBase(m_base);
        const Echange e = m_client->envoyerBrut(methode, chemin, corps, entetes);
        // Both bounds matter: a 2xx would mean that the bad input was accepted, a 5xx that it
        // broke something inside the server.
        QVERIFY2(e.status >= 400 && e.status < 500, qPrintable(QStringLiteral("%1 %2").arg(e.status).arg(QString::fromUtf8(e.corps.left(300)))));
        QVERIFY2(!e.message().isEmpty(), e.corps.left(300).constData());
        // Rien ne renvoie l'entrée démesurée : la réponse reste petite.
        QVERIFY2(e.corps.size() < 4096, qPrintable(QString::number(e.corps.size())));
        QCOMPARE(empreinteBase(m_base), avant);
        QVERIFY(m_serveur->actif());
        // erreurs() returns everything the server has written to stderr since it was launched, so
        // an internal error is caught even if it was logged late, by a request from an earlier
        // row.
        QVERIFY2(!m_serveur->erreurs().contains("erreur interne"), m_serveur->erreurs().constData());
    }

    // Deux pharmacies sur un serveur : chaque route servie (liste donnée par le serveur lui-même,
    // si bien qu'une route nouvelle est essayée aussi) est appelée avec le jeton de la seconde et
    // les ids de la première, dans le chemin et dans le corps. Aucune réponse ne montre une
    // donnée de la première, et tout ce que la première lit est inchangé.
    void etancheiteEntrePharmacies()
    {
        // A separate short-lived process prints the routes and exits; the shared server is not
        // involved.
        QProcess liste;
        liste.start(QStringLiteral(SERVEUR_DEMO), {QStringLiteral("--lister-routes")});
        QVERIFY(liste.waitForFinished(20000));
        QList<QPair<QByteArray, QString>> routes;
        QStringList lecturesA;
        for (const QByteArray &l : liste.readAllStandardOutput().split('\n')) {
            // Each line holds three fields separated by spaces: method, path and access. The empty
            // piece after the last newline has one field and is dropped by the size test.
            const QList<QByteArray> champs = l.trimmed().split(' ');
            if (champs.size() != 3 || champs[2] == "public")
                continue; // connexion, santé, logos et photos : publics par nature
            // Drops the leading "/api", which the client's base address already ends with:
            // "/api/officine/ventes" becomes "/officine/ventes".
            const QString chemin = QString::fromUtf8(champs[1].mid(4));
            routes.append({champs[0], chemin});
            // A GET without {} can be called as it stands. These paths supply the first pharmacy's
            // ids and, at the end, show whether its data has changed.
            if (champs[0] == "GET" && !chemin.contains(QStringLiteral("{}")))
                lecturesA << chemin;
        }
        // Without a minimum, an empty or unreadable listing would let the loops below pass without
        // trying anything.
        QVERIFY2(routes.size() >= 30, qPrintable(QString::number(routes.size())));

        // Ce que la première pharmacie voit, et ses ids de chaque sorte.
        QStringList idsA;
        QHash<QString, QByteArray> vuA;
        for (const QString &c : lecturesA) {
            const Echange e = m_client->lire(c);
            // The whole body is kept, to be compared byte for byte once the second pharmacy has
            // made its attempts.
            vuA.insert(c, e.corps);
            QStringList ids;
            // ids starts empty for each path, so the limit of 3 applies per answer and one long
            // list cannot crowd out other kinds of id. The loop below removes duplicates between
            // paths.
            idsDe(e.json(), ids, 3);
            for (const QString &id : ids)
                if (!idsA.contains(id))
                    idsA << id;
        }
        const QJsonArray catalogue = m_client->lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray();
        const QJsonArray clients = m_client->lire(QStringLiteral("/pharmacies/me/clients")).json().toArray();
        const QJsonObject venteA = m_client->lire(QStringLiteral("/officine/ventes")).json().toArray().first().toObject();
        const QJsonArray commandes = m_client->lire(QStringLiteral("/commandes")).json().toArray();
        // idsDe looks only at fields named "id", so a barcode has to be added by hand; one is
        // enough.
        for (const QJsonValue &p : catalogue)
            if (!p[QStringLiteral("codeBarre")].toString().isEmpty()) {
                idsA << p[QStringLiteral("codeBarre")].toString();
                break;
            }
        QVERIFY(idsA.size() >= 10);
        // Three texts that belong to the first pharmacy: its name, a client's name and an invoice
        // number. Finding one of them in an answer to the second pharmacy is a leak. None may be
        // empty, since every answer contains the empty string.
        const QStringList privesA{m_client->lire(QStringLiteral("/pharmacies/me")).json()[QStringLiteral("nom")].toString(),
                                  clients.first()[QStringLiteral("nom")].toString(),
                                  venteA[QStringLiteral("numeroFacture")].toString()};
        for (const QString &t : privesA)
            QVERIFY(!t.isEmpty());

        // La seconde pharmacie.
        ClientApi b(m_serveur->api());
        const Echange inscrite = b.envoyer("POST", QStringLiteral("/auth/register"),
                                           QJsonObject{{"telephone", "+224620009999"}, {"nomComplet", "Responsable Intruse"},
                                                       {"pharmacieNom", "Pharmacie Intruse"}, {"password", "secret99"},
                                                       {"role", "ADMIN_PHARMACIE"}});
        QVERIFY2(inscrite.status == 201 || inscrite.status == 200, inscrite.corps.constData());
        QVERIFY(b.connecter(QStringLiteral("+224620009999"), QStringLiteral("secret99")));
        // Proves that the second pharmacy's login works, so the refusals expected below come from
        // separation and not from a bad token.
        QCOMPARE(b.lire(QStringLiteral("/pharmacies/me")).status, 200);

        const QString produitA = catalogue.first()[QStringLiteral("id")].toString();
        // One body serves every writing route: it gathers the fields of many of them, with
        // plausible values, and each id in it belongs to the first pharmacy. A route that trusts
        // an id from the body is thus tried as well as one that takes it from the path.
        const QJsonObject corps{{"nom", "Intrus"}, {"montant", 1}, {"quantite", 1}, {"nouvelleQuantite", 0}, {"motif", "x"},
                                {"statut", "LIVREE"}, {"modePaiement", "CREDIT"}, {"medicamentId", produitA},
                                {"clientId", clients.first()[QStringLiteral("id")]}, {"venteId", venteA[QStringLiteral("id")]},
                                {"commandeId", commandes.first()[QStringLiteral("id")]},
                                {"lignes", QJsonArray{QJsonObject{{"medicamentId", produitA}, {"quantite", 1}}}},
                                {"fondInitial", 0}, {"montantReel", 0}};
        int essais = 0;
        for (const auto &[methode, motif] : routes) {
            // A route with {} is called once for each collected id, whatever its kind, so 10 ids
            // give 10 calls. A route without {} is called once, with an empty id.
            const QStringList valeurs = motif.contains(QStringLiteral("{}")) ? idsA : QStringList{QString()};
            for (const QString &id : valeurs) {
                QString chemin = motif;
                // Encoding keeps an id with special characters inside its own path segment. If a
                // route has several {}, they all receive the same id.
                chemin.replace(QStringLiteral("{}"), QString::fromUtf8(QUrl::toPercentEncoding(id)));
                const Echange e = methode == "GET" ? b.lire(chemin) : b.envoyer(methode, chemin, corps);
                ++essais;
                // Checked on every route: an id of the wrong kind may be refused but must not
                // cause an internal error or a dropped connection.
                QVERIFY2(e.status < 500 && !e.sansReponse, qPrintable(QStringLiteral("%1 %2 → %3").arg(QString::fromLatin1(methode), chemin).arg(e.status)));
                // With another pharmacy's id in the path, only a refusal is right. Without one,
                // success is allowed, since the route may simply act on the second pharmacy's own
                // data.
                if (!id.isEmpty())
                    QVERIFY2(e.status >= 400, qPrintable(QStringLiteral("%1 %2 → %3 %4").arg(QString::fromLatin1(methode), chemin).arg(e.status).arg(QString::fromUtf8(e.corps.left(200)))));
                for (const QString &t : privesA)
                    QVERIFY2(!QString::fromUtf8(e.corps).contains(t),
                             qPrintable(QStringLiteral("%1 %2 montre « %3 »").arg(QString::fromLatin1(methode), chemin, t)));
            }
        }
        qInfo("%d essais sur %lld routes", essais, static_cast<long long>(routes.size()));
        // Catches writes that the statuses did not reveal, such as a 4xx sent after a change. The
        // comparison is exact, so these reads must give the same bytes whenever nothing has
        // changed.
        for (const QString &c : lecturesA)
            QVERIFY2(m_client->lire(c).corps == vuA.value(c), qPrintable(QStringLiteral("changé pour la première : ") + c));
    }

    // Chemins piégés envoyés tels quels (un client Qt les normaliserait avant l'envoi) : aucun
    // ne remonte vers une autre ressource.
    void cheminPiegeBrut_data()
    {
        QTest::addColumn<QByteArray>("ligne");
        QTest::addColumn<QByteArray>("corps");
        // %2e%2e decodes to "..": if the server resolved it, /api/pharmacies/me/clients/.. would
        // become /api/pharmacies/me, and a change meant for a client would rename the pharmacy
        // itself. The next row sends the same path unencoded.
        QTest::newRow("point-point encodé vers le profil") << QByteArray("PATCH /api/pharmacies/me/clients/%2e%2e") << QByteArray("{\"nom\":\"x\"}");
        QTest::newRow("point-point nu vers le profil") << QByteArray("PATCH /api/pharmacies/me/clients/..") << QByteArray("{\"nom\":\"x\"}");
        QTest::newRow("remontée hors de l’API") << QByteArray("GET /api/../../etc/passwd") << QByteArray();
        QTest::newRow("barre oblique encodée") << QByteArray("GET /api/officine/ventes/a%2F..%2F..") << QByteArray();
        QTest::newRow("octet nul brut encodé") << QByteArray("GET /api/officine/ventes/%00%ff%fe") << QByteArray();
        // %zz is not hexadecimal and the final % has no digits after it, so neither can be
        // decoded.
        QTest::newRow("pourcent incomplet") << QByteArray("GET /api/officine/ventes/%zz%") << QByteArray();
    }

    void cheminPiegeBrut()
    {
        QFETCH(QByteArray, ligne);
        QFETCH(QByteArray, corps);
        const QByteArray avant = empreinteBase(m_base);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_serveur->port());
        QVERIFY(s.waitForConnected(5000));
        // The token is valid, so a refusal is due to the path and not to a missing login. ligne
        // holds only the method and the path; the HTTP version and headers are added here, with
        // the length computed from corps.
        s.write(ligne + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\nAuthorization: Bearer "
                + m_client->jeton().toUtf8() + "\r\nContent-Length: " + QByteArray::number(corps.size()) + "\r\n\r\n" + corps);
        QByteArray recu;
        QDeadlineTimer limite(5000);
        // The blank line followed by "{" shows that the JSON body has begun to arrive; stopping at
        // the headers alone could miss the "message" checked below. A closed connection or 5 s
        // also ends the wait.
        while (!limite.hasExpired() && !recu.contains("\r\n\r\n{") && s.state() == QAbstractSocket::ConnectedState) {
            s.waitForReadyRead(50);
            recu += s.readAll();
        }
        recu += s.readAll();
        // In "HTTP/1.1 404" the version and the space take 9 characters and the next 3 are the
        // status. With no answer this gives 0, which fails the range check.
        const int status = recu.mid(9, 3).toInt();
        QVERIFY2(status >= 400 && status < 500, recu.left(300).constData());
        QVERIFY(recu.contains("\"message\""));
        QCOMPARE(empreinteBase(m_base), avant);
        QVERIFY(m_serveur->actif());
    }

    // Corps de 11 Mio, longueur annoncée : refusé, et le serveur répond ensuite normalement.
    void corpsTropGrand()
    {
        const QByteArray avant = empreinteBase(m_base);
        // Apart from its size the sale is valid: the padding, 11534336 bytes, is all in the
        // client's name.
        const QByteArray enorme = venteJson(m_produit, "1", ",\"clientNom\":\"" + QByteArray(11 * 1024 * 1024, 'a') + "\"");
        const Echange e = m_client->envoyerBrut("POST", QStringLiteral("/officine/ventes"), enorme, {});
        // No answer is accepted too: a server that refuses early may close the connection while
        // the client is still sending, and the 413 can then be lost on the way.
        QVERIFY2(e.status == 413 || e.sansReponse, qPrintable(QString::number(e.status)));
        QCOMPARE(empreinteBase(m_base), avant);
        QCOMPARE(m_client->lire(QStringLiteral("/officine/caisse/courante")).status, 200);
    }

    // Une longueur annoncée de 200 Mio est refusée dès les en-têtes : le serveur n'attend ni
    // ne garde le corps, sa mémoire ne suit pas ce que le client envoie.
    void longueurAnnonceeRefuseeAvantLecture_data()
    {
        QTest::addColumn<QByteArray>("entetes");
        QTest::newRow("annoncée") << QByteArray("Content-Length: 209715200\r\n");
        // This number does not fit in 64 bits. Were the failed conversion taken for 0 or for no
        // length, the limit would be bypassed, so it must be refused like a length that is too
        // large.
        QTest::newRow("illisible") << QByteArray("Content-Length: 99999999999999999999999\r\n");
        QTest::newRow("par morceaux, sans longueur") << QByteArray("Transfer-Encoding: chunked\r\n");
    }

    void longueurAnnonceeRefuseeAvantLecture()
    {
        QFETCH(QByteArray, entetes);
        // Plafond de 1 Mio : ce qui est lu avant le refus reste petit devant les 40 Mio envoyés,
        // même avec la quarantaine d'ASan qui garde les tampons libérés.
        ServeurDisque petit(m_dossier.filePath(QStringLiteral("petit-%1.sqlite").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))),
                            {QStringLiteral("--taille-max-mo"), QStringLiteral("1")});
        QVERIFY(petit.demarrer());
        // The reference is taken once the server is ready, so that its start-up memory is not
        // counted as growth.
        const qint64 memoireAvant = petit.memoireKio();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, petit.port());
        QVERIFY(s.waitForConnected(5000));
        const bool morceaux = entetes.contains("chunked");
        // Only the headers are sent here, ending with the blank line. The body follows block by
        // block, so that a refusal can be seen while it is still being sent.
        s.write("POST /api/officine/ventes HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: Bearer "
                + m_client->jeton().toUtf8() + "\r\n" + entetes + "\r\n");
        // 40 Mio envoyés au plus (en blocs de 1 Mio), tant que le serveur lit encore.
        const QByteArray bloc(1024 * 1024, 'a');
        QByteArray recu;
        for (int i = 0; i < 40 && s.state() == QAbstractSocket::ConnectedState && !recu.contains("\r\n\r\n"); ++i) {
            // In chunked form each block is preceded by its size in hexadecimal, 100000 for
            // 1048576 bytes, and followed by a line break. The closing zero-size chunk is never
            // sent, so a server waiting for the end of the body would not answer.
            if (morceaux)
                s.write(QByteArray::number(bloc.size(), 16) + "\r\n" + bloc + "\r\n");
            else
                s.write(bloc);
            // The wait is bounded because a server that has stopped reading leaves the data
            // unsent; the short read that follows gives its answer a chance to end the loop.
            s.waitForBytesWritten(2000);
            s.waitForReadyRead(20);
            recu += s.readAll();
        }
        recu += lireJusquaFermeture(s, 4000);
        QVERIFY2(recu.startsWith("HTTP/1.1 413"), recu.left(200).constData());
        QVERIFY(recu.contains("\"message\""));
        const qint64 memoireApres = petit.memoireKio();
        // Sans garde, les 40 Mio envoyés seraient gardés deux fois (tampon et requête) : au plus
        // le plafond est lu ici.
        QVERIFY2(memoireApres - memoireAvant < 24 * 1024,
                 qPrintable(QStringLiteral("%1 Kio → %2 Kio").arg(memoireAvant).arg(memoireApres)));
        // Uses a new client, without logging in, to show that the server still answers after the
        // refusal.
        QCOMPARE(ClientApi(petit.api()).lire(QStringLiteral("/health")).status, 200);
        QCOMPARE(petit.arreter(), 0);
    }

    // SIGTERM pendant une requête retardée : elle reçoit sa réponse, le processus finit par 0
    // et la base est fermée (journal WAL fusionné), la vente est là au redémarrage.
    void arretPropreSurSigterm()
    {
        // This test stops and restarts its server, so it works on its own database and leaves the
        // shared one alone.
        const QString base = m_dossier.filePath(QStringLiteral("arret.sqlite"));
        // The 600 ms delay opens a gap between the recording of the sale and its answer; the
        // signal has to arrive within that gap.
        auto serveur = std::make_unique<ServeurDisque>(base, QStringList{QStringLiteral("--donnees-demo"),
                                                                         QStringLiteral("--latence-ms"), QStringLiteral("600")});
        QVERIFY(serveur->demarrer());
        ClientApi client(serveur->api());
        QVERIFY(client.connecter(QStringLiteral("+224620000001"), QStringLiteral("demo1234")));
        // The demo data may already contain sales, so the checks below compare against this count
        // rather than expecting exactly one.
        const qint64 ventesAvant = lignesTable(base, QStringLiteral("ventes"));

        // The request is sent asynchronously, because the test has to watch the database and send
        // the signal while the answer is still pending. m_produit was read from the shared server:
        // the sale relies on the demo data giving the product the same id here.
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(serveur->api() + QStringLiteral("/officine/ventes"))};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        req.setRawHeader("Authorization", "Bearer " + client.jeton().toUtf8());
        req.setRawHeader("Idempotency-Key", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        QNetworkReply *rep = nam.post(req, venteJson(m_produit, "1"));
        // Created before the event loop runs again, so the end of the request cannot slip by
        // unrecorded.
        QSignalSpy fini(rep, &QNetworkReply::finished);
        // Le serveur a reçu et traité la requête (la vente est en base) ; sa réponse attend.
        QTRY_COMPARE_WITH_TIMEOUT(lignesTable(base, QStringLiteral("ventes")), ventesAvant + 1, 5000);
        ::kill(pid_t(serveur->pid()), SIGTERM);
        // The answer must come after the signal: a server that exited at once would cut the
        // connection, and the status checked next would not be 201.
        QVERIFY(fini.wait(10000));
        QCOMPARE(rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        rep->deleteLater();
        // The signal has already been sent. If the exit has been noticed, arreter just returns the
        // code; otherwise it sends SIGTERM again, and the result must still be 0.
        QCOMPARE(serveur->arreter(), 0);
        // SQLite merges the WAL into the database and normally deletes it when the last connection
        // closes, so a journal with content left over means that the server did not close its
        // base.
        QVERIFY2(!QFile::exists(base + QStringLiteral("-wal")) || QFile(base + QStringLiteral("-wal")).size() == 0,
                 "base non fermée");

        // Restarted on the same file without the demo data option. An unchanged count shows that
        // the answered sale was kept, and kept only once.
        ServeurDisque relance(base);
        QVERIFY(relance.demarrer());
        QCOMPARE(lignesTable(base, QStringLiteral("ventes")), ventesAvant + 1);
        QCOMPARE(relance.arreter(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFiabiliteServeur)
#include "test_fiabilite_serveur.moc"
