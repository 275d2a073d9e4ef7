// Paire de jetons : au coffre, jamais en clair sur le disque ; reprise d'une paire ancienne.
#include "core/storage/base_locale.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "support/attente.h"
#include "support/faux_serveur.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Fichiers des dossiers de réglages et de données qui contiennent le texte.
QStringList fichiersContenant(const QByteArray &texte)
{
    QStringList trouves;
    for (const auto emplacement : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation}) {
        // Hidden files and subfolders are included, so a token cannot escape the search by the
        // place or the name of its file.
        QDirIterator it(QStandardPaths::writableLocation(emplacement), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // The search works on raw bytes, so it also finds text inside a binary database file.
            // A file that cannot be opened is left out of the result.
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texte))
                trouves << f.fileName();
        }
    }
    return trouves;
}

} // namespace

// Checks two views of the token pair: the one in memory, readable right after set(), and the one
// in the vault, readable once attendreEnregistrement() has been awaited. Vault and settings are
// passed in, so a test can inspect them directly or hand them to a second Jetons.
class TestJetons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The calls are chained without waiting in between, so the saves have to be applied in call
    // order. If the clear() or the a2 pair landed last, the vault would not end with a3 and r3.
    void auCoffreDansLOrdre()
    {
        ParametresMemoire p;
        CoffreMemoire coffre;
        Jetons jetons(coffre, p);
        attendre(jetons.chargerJetons());
        QVERIFY(!jetons.access());
        jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
        QCOMPARE(jetons.access(), std::optional<QString>(QStringLiteral("a1"))); // tout de suite
        jetons.set(QStringLiteral("a2"), QStringLiteral("r2"));
        jetons.clear();
        jetons.set(QStringLiteral("a3"), QStringLiteral("r3"));
        // Saving continues after set() returns; reading the vault before this wait could show an
        // intermediate state.
        attendre(jetons.attendreEnregistrement());
        QCOMPARE(coffre.contenu().value(QStringLiteral("orvx.access")), QStringLiteral("a3"));
        QCOMPARE(coffre.contenu().value(QStringLiteral("orvx.refresh")), QStringLiteral("r3"));
        QVERIFY(jetons.sessionMemorisee());
        // With a working vault, no part of the pair goes to the settings.
        QVERIFY(p.contenu().isEmpty());

        // Au démarrage suivant : la paire revient du coffre.
        Jetons suivant(coffre, p);
        attendre(suivant.chargerJetons());
        QCOMPARE(suivant.access(), std::optional<QString>(QStringLiteral("a3")));
        QCOMPARE(suivant.refresh(), std::optional<QString>(QStringLiteral("r3")));
        // Clearing removes both entries from the vault, not just the pair in memory.
        suivant.clear();
        attendre(suivant.attendreEnregistrement());
        QVERIFY(coffre.contenu().isEmpty());
    }

    // A pair left in the settings is taken over by loading: it becomes readable, moves to the
    // vault and disappears from the settings.
    void paireAncienneDesReglages()
    {
        ParametresMemoire p;
        p.ecrire(QString::fromLatin1(cles::jetonAcces), QStringLiteral("ancien-a"));
        p.ecrire(QString::fromLatin1(cles::jetonRenouvellement), QStringLiteral("ancien-r"));
        // A neighbouring setting that must survive, showing that the move removes the two token
        // keys and not the whole store.
        p.ecrire(QString::fromLatin1(cles::adresseServeur), QStringLiteral("https://h/api"));
        CoffreMemoire coffre;
        Jetons jetons(coffre, p);
        attendre(jetons.chargerJetons());
        attendre(jetons.attendreEnregistrement());
        QCOMPARE(jetons.access(), std::optional<QString>(QStringLiteral("ancien-a")));
        QCOMPARE(coffre.contenu().value(QStringLiteral("orvx.refresh")), QStringLiteral("ancien-r"));
        QVERIFY(!p.contient(QString::fromLatin1(cles::jetonAcces)));
        QVERIFY(!p.contient(QString::fromLatin1(cles::jetonRenouvellement)));
        QVERIFY(p.contient(QString::fromLatin1(cles::adresseServeur)));
    }

    void sansCoffreLaSessionNeVitQueLeTempsDeLExecution()
    {
        ParametresMemoire p;
        CoffreMemoire coffre;
        // Set before loading, so that the very first use of the vault already fails.
        coffre.definirIndisponible(true);
        Jetons jetons(coffre, p);
        // The spy has to exist before the load, or a notice emitted during it would go uncounted.
        QSignalSpy avis(&jetons, &Jetons::coffreIndisponible);
        attendre(jetons.chargerJetons());
        QVERIFY(!jetons.sessionMemorisee());
        jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
        jetons.set(QStringLiteral("a2"), QStringLiteral("r2"));
        attendre(jetons.attendreEnregistrement());
        QCOMPARE(avis.size(), 1); // un seul avis discret
        QCOMPARE(jetons.access(), std::optional<QString>(QStringLiteral("a2")));
        // An unavailable vault must not cause a fallback to the settings: the pair stays in memory
        // alone.
        QVERIFY(p.contenu().isEmpty());
        QVERIFY(coffre.contenu().isEmpty());
    }

    // Après une connexion, un renouvellement et une déconnexion, aucun fichier des
    // dossiers de réglages et de données (réglages, base, journal WAL) ne contient un jeton.
    void aucunJetonEnClairSurLeDisque_data()
    {
        QTest::addColumn<bool>("coffreDisponible");
        QTest::newRow("coffre disponible") << true;
        QTest::newRow("sans coffre") << false;
    }
    void aucunJetonEnClairSurLeDisque()
    {
        QFETCH(bool, coffreDisponible);
        ParametresIni p;
        p.ecrire(QString::fromLatin1(cles::jetonAcces), QStringLiteral("JETON-ANCIEN-ACCES"));
        p.ecrire(QString::fromLatin1(cles::jetonRenouvellement), QStringLiteral("JETON-ANCIEN-RENOUV"));
        QVERIFY(!fichiersContenant("JETON-ANCIEN-ACCES").isEmpty()); // le contrôle voit bien le fichier
        // A real database at its default path, so the final scan covers its files as well as the
        // settings.
        auto base = BaseLocale::ouvrirFichier(BaseLocale::cheminParDefaut());
        base->put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), QStringLiteral("lastSync")}});

        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        p.ecrire(QString::fromLatin1(cles::adresseServeur), serveur.adresse(QStringLiteral("/api")));
        CoffreMemoire coffre;
        coffre.definirIndisponible(!coffreDisponible);
        Jetons jetons(coffre, p);
        Connectivite connectivite;
        AdresseServeur adresse(p);
        // Declared after the objects it is given, hence destroyed before them.
        Transport transport(adresse, jetons, connectivite);

        attendre(jetons.chargerJetons());
        // This holds in both rows: even without a vault, the old pair read from the settings
        // remains usable for the session.
        QCOMPARE(jetons.access(), std::optional<QString>(QStringLiteral("JETON-ANCIEN-ACCES")));
        jetons.set(QStringLiteral("JETON-ACCES-1"), QStringLiteral("JETON-RENOUV-1"));
        serveur.programmer("POST", QStringLiteral("/api/auth/refresh"),
                           ReponseScriptee::json(200, R"({"accessToken":"JETON-ACCES-2","refreshToken":"JETON-RENOUV-2"})"));
        QVERIFY(attendre(transport.renouvelerSession()));
        // A write made after the renewal, so that the database files have been touched while the
        // new tokens were in use.
        base->put(Magasin::Cache, QJsonObject{{QStringLiteral("cle"), QStringLiteral("u|/a")}});
        attendre(jetons.attendreEnregistrement());
        // Without a vault the key is absent, and value() then returns an empty QString.
        QCOMPARE(coffre.contenu().value(QStringLiteral("orvx.access")),
                 coffreDisponible ? QStringLiteral("JETON-ACCES-2") : QString());
        jetons.clear();
        attendre(jetons.attendreEnregistrement());

        // Prefixes cover whole families: JETON-ACCES matches both the first access token and the
        // renewed one, and JETON-ANCIEN matches both halves of the old pair.
        for (const QByteArray &jeton : {QByteArray("JETON-ANCIEN"), QByteArray("JETON-ACCES"), QByteArray("JETON-RENOUV")})
            QVERIFY2(fichiersContenant(jeton).isEmpty(), qPrintable(fichiersContenant(jeton).join(QLatin1Char(' '))));
        // Both files must exist, otherwise the empty search results above would prove nothing.
        QVERIFY(QFile::exists(p.fichier()));
        QVERIFY(QFile::exists(BaseLocale::cheminParDefaut()));
    }
};

QTEST_GUILESS_MAIN(TestJetons)
#include "test_jetons.moc"
