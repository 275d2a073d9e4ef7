// Vérification minisign (forme à empreinte et ancienne forme, identifiant de clé, commentaire
// de confiance), règles du manifeste, ordre des versions, lignes de commande de l'installateur.
#include "host/lanceur.h"
#include "host/ligne_windows.h"
#include "host/manifeste_mise_a_jour.h"
#include "host/minisign.h"
#include "monde_maj.h"

#include <QTest>

using namespace cerulia;
using namespace cerulia::test;

namespace {

// Remplace une ligne du fichier de signature (0 à 3) et rend le Base64 du fichier.
QByteArray avecLigne(const QByteArray &signatureBase64, int ligne, const QByteArray &texte)
{
    // The decoded file holds four lines: untrusted comment, signature, trusted comment, global
    // signature. Splitting and joining on the same character keeps a final newline, so nothing but
    // the chosen line changes. The line index must exist in the file.
    QList<QByteArray> l = QByteArray::fromBase64(signatureBase64).split('\n');
    l[ligne] = texte;
    return l.join('\n').toBase64();
}

} // namespace

// Both key pairs are generated when the test object is built, so the tables below sign their rows
// with fresh keys on each run and hold no stored signatures.
class TestMinisign : public QObject
{
    Q_OBJECT

    PaireMinisign m_cles;
    // A second valid pair, for cases where key and signature are each well formed but do not
    // belong together.
    PaireMinisign m_autres;

private Q_SLOTS:
    void signatureAcceptee_data()
    {
        QTest::addColumn<bool>("ancienne");
        QTest::newRow("ED à empreinte BLAKE2b") << false;
        QTest::newRow("Ed ancienne forme") << true;
    }
    void signatureAcceptee()
    {
        // The content is 2 + 3,145,728 + 17 = 3,145,747 bytes: three full 1 MiB pieces and a
        // remainder of 19, so the last, partial piece counts too.
        QFETCH(bool, ancienne);
        // Plus d'un morceau d'empreinte (1 Mio) : le calcul par morceaux est éprouvé.
        const QByteArray contenu = QByteArray("MZ") + QByteArray(3 * 1024 * 1024 + 17, 'a');
        const auto cle = minisign::lireClePublique(m_cles.publiqueBase64());
        const auto sig = minisign::lireSignature(m_cles.signer(contenu, QStringLiteral("version:0.2.1"), ancienne));
        QCOMPARE(sig.prehachee, !ancienne);
        minisign::verifierContenu(cle, sig, contenu);
        QCOMPARE(minisign::champCommentaire(sig.commentaireConfiance, QStringLiteral("version")),
                 QStringLiteral("0.2.1"));

        QByteArray altere = contenu;
        // Writing detaches altere from contenu, which stays intact for the next check. That check
        // appends one byte, to show that content longer than what was signed is refused as well.
        altere[1000] = 'b';
        QVERIFY_THROWS_EXCEPTION(minisign::ErreurMinisign, minisign::verifierContenu(cle, sig, altere));
        QVERIFY_THROWS_EXCEPTION(minisign::ErreurMinisign, minisign::verifierContenu(cle, sig, contenu + "x"));
    }

    // Apart from the key and signature swaps, a row spoils one input and keeps the other good, so
    // the refusal can be traced to the fault in its name.
    void refus_data()
    {
        QTest::addColumn<QByteArray>("cle");
        QTest::addColumn<QByteArray>("signature");
        const QByteArray contenu("MZ contenu");
        const QByteArray bonne = m_cles.signer(contenu, QStringLiteral("version:0.2.1"));
        const QByteArray pub = m_cles.publiqueBase64();
        QTest::newRow("autre clé") << m_autres.publiqueBase64() << bonne;
        QTest::newRow("signée par une autre clé") << pub << m_autres.signer(contenu, QStringLiteral("version:0.2.1"));
        QTest::newRow("commentaire de confiance changé")
            << pub << avecLigne(bonne, 2, "trusted comment: version:9.9.9");
        // 64 bytes is the proper length of an Ed25519 signature, so this must fail on verification
        // and not on size.
        QTest::newRow("signature globale changée") << pub
                                                   << avecLigne(bonne, 3, QByteArray(64, '\x01').toBase64());
        QTest::newRow("Base64 invalide") << pub << QByteArray("pas*du*base64");
        // The signature line alone takes 100 Base64 characters for its 74 bytes, so the 80 bytes
        // kept cannot contain it whole.
        QTest::newRow("fichier tronqué") << pub << QByteArray::fromBase64(bonne).left(80).toBase64();
        // 2 + 72 = 74 bytes, the normal size of a signature line: two algorithm letters, an 8-byte
        // key identifier and a 64-byte signature. Length therefore cannot be the reason for
        // refusal.
        QTest::newRow("algorithme inconnu")
            << pub << avecLigne(bonne, 1, (QByteArray("Xx") + QByteArray(72, '\0')).toBase64());
        QTest::newRow("clé mal formée") << QByteArray("dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRPQo=") << bonne;
        QTest::newRow("clé vide") << QByteArray() << bonne;
    }
    void refus()
    {
        QFETCH(QByteArray, cle);
        QFETCH(QByteArray, signature);
        // The exception may come from any of the three steps: reading the key, reading the
        // signature or checking the content. The content must stay identical to the one signed in
        // refus_data(); if they differed, the rows would still pass, but for the wrong reason.
        QVERIFY_THROWS_EXCEPTION(minisign::ErreurMinisign, {
            const auto c = minisign::lireClePublique(cle);
            const auto s = minisign::lireSignature(signature);
            minisign::verifierContenu(c, s, QByteArray("MZ contenu"));
        });
    }

    // 152 Base64 characters stand for 112 to 114 bytes, which is the whole two-line file. The key
    // alone, 42 bytes with its algorithm and identifier, would take 56.
    void clePublique152Caracteres() { QCOMPARE(m_cles.publiqueBase64().size(), 152); }

    void ordreDesVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("attendu");
        QTest::newRow("correctif") << QString("0.2.1") << QString("0.2.0") << 1;
        QTest::newRow("égales") << QString("0.2.0") << QString("0.2.0") << 0;
        // Compared as text, "0.9.9" would come out ahead because '9' sorts after '1'; as numbers,
        // 10 beats 9. The rc.2 and rc.10 row makes the same point for prerelease parts.
        QTest::newRow("numérique, pas lexical") << QString("0.10.0") << QString("0.9.9") << 1;
        QTest::newRow("préversion avant finale") << QString("0.3.0-beta.1") << QString("0.3.0") << -1;
        QTest::newRow("préversions numériques") << QString("1.0.0-rc.2") << QString("1.0.0-rc.10") << -1;
        QTest::newRow("numérique avant alphanumérique") << QString("1.0.0-1") << QString("1.0.0-alpha") << -1;
        QTest::newRow("construction ignorée") << QString("0.2.0+abc") << QString("0.2.0") << 0;
        QTest::newRow("plus ancienne") << QString("0.1.9") << QString("0.2.0") << -1;
    }
    void ordreDesVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, attendu);
        // Both results are dereferenced unchecked, so rows in this table must be valid versions;
        // malformed ones belong in versionsInvalides().
        QCOMPARE(VersionSemantique::lire(a)->comparer(*VersionSemantique::lire(b)), attendu);
    }

    void versionsInvalides()
    {
        // In order: a part missing, a leading v, a leading zero, an empty prerelease, a numeric
        // prerelease with a leading zero, empty text, a part too many, and letters instead of
        // numbers.
        for (const char *t : {"0.2", "v0.2.1", "01.2.3", "0.2.1-", "0.2.1-01", "", "1.2.3.4", "a.b.c"})
            QVERIFY2(!VersionSemantique::lire(QString::fromLatin1(t)), t);
    }

    void manifeste_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("url"); // vide : refusé
        // The signature is a real one, over the content "x", so it has the right shape. It does
        // not match any package, which does not matter because this test reads the manifest and
        // never verifies content.
        auto paquet = [&](const char *u) {
            return QByteArray("{\"url\":\"") + u + "\",\"signature\":\"" + m_cles.signer("x", "v") + "\"}";
        };
        const QByteArray w = paquet("https://d.example/w.exe"), n = paquet("https://d.example/n.exe");
        QTest::newRow("windows-x86_64") << "{\"version\":\"0.2.1\",\"platforms\":{\"windows-x86_64\":" + w + "}}"
                                        << QStringLiteral("https://d.example/w.exe");
        // The nsis entry is written first and still loses, so the choice goes by key name and not
        // by position in the JSON.
        QTest::newRow("windows-x86_64 avant nsis")
            << "{\"version\":\"0.2.1\",\"platforms\":{\"windows-x86_64-nsis\":" + n + ",\"windows-x86_64\":" + w + "}}"
            << QStringLiteral("https://d.example/w.exe");
        QTest::newRow("nsis seul") << "{\"version\":\"0.2.1\",\"platforms\":{\"windows-x86_64-nsis\":" + n + "}}"
                                   << QStringLiteral("https://d.example/n.exe");
        // The form without platforms: URL and signature sit at the top level of the object.
        QTest::newRow("paquet unique")
            << "{\"version\":\"0.2.1\",\"url\":\"https://d.example/u.exe\",\"signature\":\"" + m_cles.signer("x", "v")
                   + "\"}"
            << QStringLiteral("https://d.example/u.exe");
        QTest::newRow("pub_date avec fuseau")
            << "{\"version\":\"0.2.1\",\"pub_date\":\"2026-12-01T10:00:00.123+01:00\",\"platforms\":{\"windows-x86_64\":"
                   + w + "}}"
            << QStringLiteral("https://d.example/w.exe");
        QTest::newRow("Linux seulement")
            << "{\"version\":\"0.2.1\",\"platforms\":{\"linux-x86_64\":" + w + "}}" << QString();
        QTest::newRow("pub_date invalide")
            << "{\"version\":\"0.2.1\",\"pub_date\":\"hier\",\"platforms\":{\"windows-x86_64\":" + w + "}}" << QString();
        QTest::newRow("pub_date sans fuseau")
            << "{\"version\":\"0.2.1\",\"pub_date\":\"2026-12-01T10:00:00\",\"platforms\":{\"windows-x86_64\":" + w + "}}"
            << QString();
        // The text has the right shape, but February has no 30th day, so checking the format alone
        // would let it through.
        QTest::newRow("pub_date impossible")
            << "{\"version\":\"0.2.1\",\"pub_date\":\"2026-02-30T10:00:00Z\",\"platforms\":{\"windows-x86_64\":" + w
                   + "}}"
            << QString();
        QTest::newRow("paquet en http")
            << "{\"version\":\"0.2.1\",\"platforms\":{\"windows-x86_64\":" + paquet("http://d.example/w.exe") + "}}"
            << QString();
        QTest::newRow("signature hors Base64")
            << QByteArray("{\"version\":\"0.2.1\",\"url\":\"https://d.example/u.exe\",\"signature\":\"@@@\"}")
            << QString();
        QTest::newRow("version absente") << "{\"platforms\":{\"windows-x86_64\":" + w + "}}" << QString();
        QTest::newRow("version non sémantique")
            << "{\"version\":\"2\",\"platforms\":{\"windows-x86_64\":" + w + "}}" << QString();
        QTest::newRow("sans paquet") << QByteArray("{\"version\":\"0.2.1\"}") << QString();
        QTest::newRow("pas du JSON") << QByteArray("<html>") << QString();
    }
    void manifeste()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, url);
        // An empty expected URL marks a row that must be refused; the other rows carry the URL
        // that has to be chosen.
        if (url.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ErreurManifeste, lireManifeste(json));
            return;
        }
        const ManifesteMiseAJour m = lireManifeste(json);
        QCOMPARE(m.version, QStringLiteral("0.2.1"));
        QCOMPARE(m.paquet.url.toString(), url);
        // The input is kept byte for byte, not rebuilt from the parsed values.
        QCOMPARE(m.brut, json);
    }

    void citationWindows_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("cite");
        QTest::newRow("simple") << QString("/P") << QString("/P");
        // Without the quotes an empty argument would vanish from the command line and the
        // following ones would shift by one place.
        QTest::newRow("vide") << QString("") << QString("\"\"");
        QTest::newRow("espace") << QString("C:\\Program Files\\x") << QString("\"C:\\Program Files\\x\"");
        QTest::newRow("guillemet") << QString("a\"b") << QString("\"a\\\"b\"");
        // The backslash before the quote is doubled and the quote gets one of its own, so one
        // backslash becomes three. Backslashes not followed by a quote stay single, as in the
        // Program Files row.
        QTest::newRow("barre avant guillemet") << QString("a\\\"b") << QString("\"a\\\\\\\"b\"");
        // The last backslash is doubled because the closing quote follows it; left single, it
        // would turn that quote into a literal character.
        QTest::newRow("barre finale") << QString("C:\\dossier avec espace\\") << QString("\"C:\\dossier avec espace\\\\\"");
    }
    void citationWindows()
    {
        QFETCH(QString, argument);
        QFETCH(QString, cite);
        QCOMPARE(QString::fromStdWString(windows::citerArgument(argument.toStdWString())), cite);
    }

    void commandesInstallateur()
    {
        const auto exe = commandeInstallation(TypePaquet::Executable, QStringLiteral("/tmp/d/setup.exe"), {});
        // The expected path goes through the same separator conversion, so the test holds on
        // Windows, where slashes become backslashes, and elsewhere, where the path is unchanged.
        QCOMPARE(exe.programme, QDir::toNativeSeparators(QStringLiteral("/tmp/d/setup.exe")));
        QCOMPARE(exe.arguments, (QStringList{QStringLiteral("/P"), QStringLiteral("/R")}));
        const auto avecArgs =
            commandeInstallation(TypePaquet::Executable, QStringLiteral("/tmp/d/setup.exe"), {QStringLiteral("-x")});
        // /ARGS appears when there are arguments to hand on, and they follow it; with an empty
        // list, as above, it is left out.
        QCOMPARE(avecArgs.arguments,
                 (QStringList{QStringLiteral("/P"), QStringLiteral("/R"), QStringLiteral("/ARGS"), QStringLiteral("-x")}));
        // An MSI package is not a program, so msiexec runs it and the package path becomes an
        // argument. The comparison stops after the first three arguments and says nothing about
        // later ones.
        const auto msi = commandeInstallation(TypePaquet::WindowsInstaller, QStringLiteral("/tmp/d/setup.msi"), {});
        QCOMPARE(msi.programme, QStringLiteral("msiexec.exe"));
        QCOMPARE(msi.arguments.mid(0, 3), (QStringList{QStringLiteral("/i"),
                                                       QDir::toNativeSeparators(QStringLiteral("/tmp/d/setup.msi")),
                                                       QStringLiteral("/passive")}));
    }
};

// No widgets are used, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestMinisign)
#include "test_minisign.moc"
