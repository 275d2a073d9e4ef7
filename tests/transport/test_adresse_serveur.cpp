// Adresse du serveur : normalisation, enregistrement, test de santé et ping.
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/transport/adresse_serveur.h"
#include "identite.h"
#include "support/attente.h"
#include "support/faux_serveur.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Every test builds its own settings, network manager or fake server, so none depends on what
// another left behind.
class TestAdresseServeur : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalisation_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("attendu");
        // Without a scheme the address becomes https, and without a path it receives /api.
        QTest::newRow("hôte nu") << "pharma.example.com" << "https://pharma.example.com/api";
        QTest::newRow("http, port 3000, / final") << "http://localhost:3000/" << "http://localhost:3000/api";
        // A real path is kept as typed apart from its trailing slashes, and /api is not added to
        // it.
        QTest::newRow("sous-chemin et plusieurs /") << "https://h.example/sous/chemin///" << "https://h.example/sous/chemin";
        // Nothing usable gives an empty string rather than a bare scheme; enregistrerAdresse() is
        // expected to refuse such an entry further down.
        QTest::newRow("blancs seuls") << "  \t " << "";
        QTest::newRow("vide") << "" << "";
        QTest::newRow("seulement des /") << " /// " << "";
        QTest::newRow("blancs autour et / final") << "  https://h.example/api/  " << "https://h.example/api";
        // Scheme and host are lowercased. The path is already lowercase here, so this row says
        // nothing about its case.
        QTest::newRow("schéma en capitales") << "HTTPS://H.Example.COM/api" << "https://h.example.com/api";
        QTest::newRow("HTTP en capitales, sans chemin") << "HTTP://h.example" << "http://h.example/api";
        // The empty query hides the slash from any trimming at the end of the text: the path is
        // still "/" once "?" is gone, and must count as no path.
        QTest::newRow("chemin /") << "https://h.example/?" << "https://h.example/api";
        QTest::newRow("autre chemin gardé") << "https://h.example/v2" << "https://h.example/v2";
        QTest::newRow("requête et fragment retirés") << "https://h.example/api?x=1#f" << "https://h.example/api";
        QTest::newRow("requête sur la racine") << "https://h.example/?x=1" << "https://h.example/api";
        QTest::newRow("identifiants retirés") << "https://u:p@h.example:8443/api" << "https://h.example:8443/api";
        // A port goes only when it is the default of its own scheme: 443 under https, 80 under
        // http. The same 80 under https must stay, as two rows below.
        QTest::newRow("port par défaut https") << "https://h.example:443/api" << "https://h.example/api";
        QTest::newRow("port par défaut http") << "http://h.example:80" << "http://h.example/api";
        QTest::newRow("port 80 en https gardé") << "https://h.example:80" << "https://h.example:80/api";
        // The colon introduces a port here, not the end of a scheme, so https is still put in
        // front.
        QTest::newRow("IPv4 et port sans schéma") << "127.0.0.1:3000" << "https://127.0.0.1:3000/api";
        QTest::newRow("IPv6") << "http://[::1]:8080/" << "http://[::1]:8080/api";
        // An entry that cannot be parsed as a URL still gets its scheme and loses trailing
        // slashes, as the next row shows, but receives no /api.
        QTest::newRow("illisible : texte de l’étape 3") << "exa mple.com" << "https://exa mple.com";
        QTest::newRow("port illisible") << "https://h.example:abc/" << "https://h.example:abc";
        // Trouvés par le fuzzing : une adresse normalisée se normalise en elle-même.
        QTest::newRow("chemin fait de /") << "https://h.example//" << "https://h.example/api";
        // Trimming blanks once and then slashes once would leave "/v2/ "; both must be removed
        // until neither remains at the end.
        QTest::newRow("barres et blancs de fin mêlés") << "https://h.example/v2/ / " << "https://h.example/v2";
    }
    void normalisation()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, attendu);
        QCOMPARE(normaliserAdresse(saisie), attendu);
    }

    void enregistrerEtRetablir()
    {
        ParametresMemoire p;
        AdresseServeur adresse(p, QStringLiteral("https://defaut.example/api"));
        QCOMPARE(adresse.adresseServeur(), QStringLiteral("https://defaut.example/api"));
        QVERIFY(!adresse.adressePersonnalisee());

        // The returned, stored and reported addresses must be the same normalised text, hence the
        // three comparisons with one value.
        QCOMPARE(adresse.enregistrerAdresse(QStringLiteral(" HTTP://Poste.local:3000/ ")), QStringLiteral("http://poste.local:3000/api"));
        QCOMPARE(p.lire(QString::fromLatin1(cles::adresseServeur)), std::optional<QString>(QStringLiteral("http://poste.local:3000/api")));
        QCOMPARE(adresse.adresseServeur(), QStringLiteral("http://poste.local:3000/api"));
        QVERIFY(adresse.adressePersonnalisee());

        // Une saisie vide échoue avec le texte exact et laisse l'ancienne adresse.
        try {
            adresse.enregistrerAdresse(QStringLiteral("   "));
            // QFAIL leaves the test function at once, so the checks below run only after the
            // expected exception.
            QFAIL("une adresse vide a été acceptée");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Adresse du serveur vide."));
        }
        QCOMPARE(adresse.adresseServeur(), QStringLiteral("http://poste.local:3000/api"));

        // Clé présente mais vide : adresse intégrée, et pourtant « personnalisée ».
        p.ecrire(QString::fromLatin1(cles::adresseServeur), QString());
        // The key was written straight into p, behind the object's back: this passes only if the
        // address is read from the settings again rather than kept from the last save.
        QCOMPARE(adresse.adresseServeur(), QStringLiteral("https://defaut.example/api"));
        QVERIFY(adresse.adressePersonnalisee());

        // Since an empty key still counts as customised, restoring has to remove the key, not
        // blank it.
        adresse.retablirAdresse();
        QVERIFY(!adresse.adressePersonnalisee());
        QCOMPARE(adresse.adresseServeur(), QStringLiteral("https://defaut.example/api"));
        // Par défaut : l'adresse de la construction.
        QCOMPARE(AdresseServeur(p).adresseServeur(), QString::fromUtf8(identite::adresseDefaut));
    }

    void testDeSante_data()
    {
        // The number selects the scripted reply in testDeSante(), so the rows and its if chain
        // must change together. Case 0 matches no branch and keeps the 200 reply.
        QTest::addColumn<int>("cas");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("200") << 0 << true;
        QTest::newRow("204") << 1 << true;
        QTest::newRow("503") << 2 << false;
        QTest::newRow("fermeture") << 3 << false;
        QTest::newRow("délai dépassé") << 4 << false;
        QTest::newRow("corps trop lent") << 5 << false;
    }
    void testDeSante()
    {
        QFETCH(int, cas);
        QFETCH(bool, attendu);
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        // Case 5 also starts from this good 200 and delays only its body: a success status alone
        // must not pass.
        ReponseScriptee r = ReponseScriptee::json(200, R"({"ok":true})");
        if (cas == 1)
            r = ReponseScriptee::vide(204);
        else if (cas == 2)
            r = ReponseScriptee::json(503, R"({"message":"veille"})");
        else if (cas == 3)
            r = ReponseScriptee::fermeture();
        else if (cas == 4)
            r = ReponseScriptee::blocage();
        else if (cas == 5)
            r.delaiCorpsMs = 3000;
        // The reply is permanent because testerAdresse() and then pingServeur() both query the
        // same path.
        serveur.programmerToujours("GET", QStringLiteral("/api/health"), r);
        QNetworkAccessManager reseau;
        QElapsedTimer chrono;
        chrono.start();
        // The leading blank and the trailing slash make this a raw entry, which testerAdresse()
        // must normalise before it queries /health.
        QCOMPARE(attendre(testerAdresse(reseau, QStringLiteral(" ") + serveur.adresse(QStringLiteral("/api/")), 400)), attendu);
        // The bound lies under the 3000 ms body delay of case 5, so waiting for the whole body
        // would fail here, while a slow machine keeps some margin over the 400 passed above.
        QVERIFY(chrono.elapsed() < 2500);
        // At least one rather than exactly one, so a repeated request does not fail the test.
        QVERIFY(serveur.nombre("GET", QStringLiteral("/api/health")) >= 1);
        const RequeteRecue &recue = serveur.requetes().constFirst();
        // The health check must carry neither an access token nor a body.
        QVERIFY(!recue.aEntete("authorization"));
        QVERIFY(recue.corps.isEmpty());
        // The ping receives an address already in normal form and must reach the same verdict in
        // all six cases.
        QCOMPARE(attendre(pingServeur(reseau, serveur.adresse(QStringLiteral("/api")), 400)), attendu);
    }

    void testSansAdresseNEnvoieRien()
    {
        QNetworkAccessManager reseau;
        // Blanks around a lone slash normalise to an empty string, so there is no address to query
        // and the answer must be false, not an exception.
        QCOMPARE(attendre(testerAdresse(reseau, QStringLiteral("  / "))), false);
    }

    void serveurArrete()
    {
        FauxServeur serveur;
        // Starting the server first yields a well-formed address with a real port; once stopped,
        // nothing listens there and the ping must report false.
        QVERIFY(serveur.demarrer());
        const QString adresse = serveur.adresse(QStringLiteral("/api"));
        serveur.arreter();
        QNetworkAccessManager reseau;
        QCOMPARE(attendre(pingServeur(reseau, adresse)), false);
    }
};

// No window is needed, but QNetworkAccessManager needs the application object that this main
// creates.
QTEST_GUILESS_MAIN(TestAdresseServeur)
#include "test_adresse_serveur.moc"
