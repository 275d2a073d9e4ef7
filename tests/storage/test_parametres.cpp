// Réglages INI : clés écrites telles quelles dans [General], lisibles par un autre QSettings.
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia;

// Checks the settings stores: ParametresIni through the file it leaves on disk, and
// ParametresMemoire through its simulated failure mode. The INI test writes with one object, then
// reads the result as raw bytes, through a plain QSettings and through a second ParametresIni, so
// that both the layout and the values are pinned.
class TestParametres : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clesLisiblesParUnAutreQSettings()
    {
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("reglages.ini"));
        // Commas and double quotes have a meaning in INI values: an unquoted comma would make
        // QSettings read a list instead of one string.
        const QString json = QStringLiteral(R"([{"clientNom":"A, B","montantPaye":"@1"}])");
        {
            // The inner scope destroys p before the file is opened, so the checks below depend on
            // what reached the disk.
            ParametresIni p(fichier);
            p.ecrire(QString::fromLatin1(cles::adresseServeur), QStringLiteral("https://h/api"));
            p.ecrire(QString::fromLatin1(cles::ventesHorsLigneAnciennes), json);
            p.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("é/ü"));
            QVERIFY(p.contient(QString::fromLatin1(cles::adresseServeur)));
            p.supprimer(QString::fromLatin1(cles::proprietaire));
            QVERIFY(!p.lire(QString::fromLatin1(cles::proprietaire)).has_value());
        }
        QFile brut(fichier);
        QVERIFY(brut.open(QIODevice::ReadOnly));
        const QByteArray texte = brut.readAll();
        QVERIFY2(texte.startsWith("[General]\n"), texte.constData());
        // The leading newline ties the match to the start of a line, so the key must appear whole,
        // with its dot unescaped and no prefix.
        QVERIFY2(texte.contains("\npharma.apiUrl=https://h/api\n"), texte.constData());

        QSettings autre(fichier, QSettings::IniFormat);
        QCOMPARE(autre.value(QStringLiteral("pharma.apiUrl")).toString(), QStringLiteral("https://h/api"));
        QCOMPARE(autre.value(QStringLiteral("orvx.offline.ventes")).toString(), json);

        ParametresIni relu(fichier);
        QCOMPARE(relu.lire(QString::fromLatin1(cles::ventesHorsLigneAnciennes)), std::optional<QString>(json));
        QVERIFY(!relu.lire(QStringLiteral("absente")).has_value());
    }

    void fichierParDefautDansLaConfigurationUtilisateur()
    {
        // Only the computed path is inspected; the test writes nothing to the user's
        // configuration.
        ParametresIni p;
        QVERIFY2(p.fichier().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
                 qPrintable(p.fichier()));
        QVERIFY(p.fichier().endsWith(QStringLiteral(".ini")));
    }

    // In failure mode both reading and writing throw. The refused write must leave no trace: once
    // the failure is lifted, "k" is still "v", not "w".
    void memoireEnPanne()
    {
        ParametresMemoire p;
        p.ecrire(QStringLiteral("k"), QStringLiteral("v"));
        p.definirEnPanne(true);
        QVERIFY_THROWS_EXCEPTION(ErreurParametres, p.lire(QStringLiteral("k")));
        QVERIFY_THROWS_EXCEPTION(ErreurParametres, p.ecrire(QStringLiteral("k"), QStringLiteral("w")));
        p.definirEnPanne(false);
        QCOMPARE(p.lire(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
    }
};

QTEST_GUILESS_MAIN(TestParametres)
#include "test_parametres.moc"
