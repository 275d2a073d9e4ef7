// Après une séance complète (connexion, ventes en ligne et hors ligne, rejeu, déconnexion),
// aucun secret — mot de passe, jeton d'accès, jeton de renouvellement — n'est écrit dans un
// fichier du poste (base, réglages, journal, cache), et chaque fichier écrit est privé.
#include "serveur_disque.h"

#include "core/api/api.h"
#include "core/api/enregistrements.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "support/attente.h"
#include "support/info_reseau_factice.h"
#include "support/socle_coeur.h"
#include "support/temps_factice.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephone = QStringLiteral("+224620000001");
const QString motDePasse = QStringLiteral("demo1234");

// Adds the tokens the vault holds now to those already noted, so a token replaced later is still
// searched for. Empty values are skipped because every file "contains" an empty byte string, which
// would fail the search.
void noterJetons(const CoffreMemoire &coffre, QSet<QByteArray> &secrets)
{
    for (const char *cle : {cles::jetonAcces, cles::jetonRenouvellement}) {
        const QString v = coffre.contenu().value(QString::fromLatin1(cle));
        if (!v.isEmpty())
            secrets.insert(v.toUtf8());
    }
}

} // namespace

class TestFiabiliteSecrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aucunSecretSurLeDisque()
    {
        QTemporaryDir dossierServeur;
        QTemporaryDir poste;
        QVERIFY(dossierServeur.isValid() && poste.isValid());
        // The server's database has its own folder, outside the places searched at the end, so
        // what the server stores does not count as a file of the workstation.
        ServeurDisque serveur(dossierServeur.filePath(QStringLiteral("serveur.sqlite")), {QStringLiteral("--donnees-demo")});
        QVERIFY(serveur.demarrer());

        QSet<QByteArray> secrets{motDePasse.toUtf8()};
        {
            // Everything belonging to the client lives in this block and is destroyed before the
            // search, so the files are read after the session's objects are gone. coeur is
            // declared last and therefore destroyed first, before the objects config points to.
            ParametresIni parametres(poste.filePath(QStringLiteral("config/Cerulia.ini")));
            auto base = BaseLocale::ouvrirFichier(poste.filePath(QStringLiteral("donnees/cerulia-local.sqlite")));
            CoffreMemoire coffre;
            TempsFactice temps(QDateTime::currentDateTimeUtc());
            InfoReseauFactice info(true);
            ConfigurationCoeur config;
            config.parametres = &parametres;
            config.base = base.get();
            config.coffre = &coffre;
            config.temps = &temps;
            config.infoReseau = &info;
            config.adresseDefaut = serveur.api();
            auto coeur = attendre(Coeur::creer(config));
            attendre(coeur->session().login(telephone, motDePasse));
            QVERIFY(coeur->session().isAuthed());
            noterJetons(coffre, secrets);
            // The password and two tokens: a count of 3 proves that both tokens were found in the
            // vault and that they differ, so the search below is not looking for too little.
            QCOMPARE(secrets.size(), 3);
            // The catalogue must have reached the cache before the server is stopped, so the
            // searched files include a cache that was really written to.
            QTRY_VERIFY_WITH_TIMEOUT(coeur->cache().lire(QStringLiteral("/pharmacies/me/catalogue")).has_value(), 30000);

            QString produit;
            // The test sells one unit twice, once online and once offline, so a stock above 2
            // covers both. The sale carries no prescription, hence the last condition.
            for (const Medicament &m : attendre(coeur->api().catalogue()))
                if (m.stock > 2 && m.statut == QLatin1String("ACTIF") && !m.necessiteOrdonnance) {
                    produit = m.id;
                    break;
                }
            QVERIFY(!produit.isEmpty());
            const QJsonObject vente{{"lignes", QJsonArray{QJsonObject{{"medicamentId", produit}, {"quantite", 1}}}},
                                    {"modePaiement", "ESPECES"}};
            // The "off-" prefix marks an id made locally while offline; its absence shows that the
            // server answered this sale.
            QVERIFY(!attendre(coeur->api().creerVente(vente)).id.startsWith(QLatin1String("off-")));

            // Le serveur s'arrête : vente hors ligne ; il revient : rejeu.
            const quint16 port = serveur.port();
            QCOMPARE(serveur.arreter(), 0);
            QVERIFY(attendre(coeur->api().creerVente(vente)).id.startsWith(QLatin1String("off-")));
            QTRY_COMPARE(coeur->synchro().pending(), 1);
            // The same port is needed because the client was given its address once, in
            // config.adresseDefaut.
            QVERIFY(serveur.demarrer(port));
            // Moving the injected clock by one polling period makes the next check due without
            // really waiting for it.
            temps.avancer(periodeSondage);
            QTRY_VERIFY_WITH_TIMEOUT(coeur->synchro().online(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(coeur->synchro().pending(), 0, 30000);
            // Noted a second time in case the tokens were renewed since login; the set keeps the
            // old ones too.
            noterJetons(coffre, secrets);

            coeur->session().logout();
            QTRY_VERIFY(!coeur->session().isAuthed());
        }

        // Tout fichier écrit par le programme : le dossier du poste et ses dossiers XDG.
        QStringList racines{poste.path()};
        for (auto lieu : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation, QStandardPaths::CacheLocation})
            racines << QStandardPaths::writableLocation(lieu);
        int fichiers = 0;
        for (const QString &racine : racines) {
            QDirIterator it(racine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString chemin = it.next();
                QFile f(chemin);
                // A file that cannot be opened fails the test instead of being passed over
                // unsearched.
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray octets = f.readAll();
                ++fichiers;
                for (const QByteArray &s : secrets)
                    QVERIFY2(!octets.contains(s), qPrintable(QStringLiteral("secret trouvé dans ") + chemin));
                if (racine == poste.path()) {
                    struct stat etat {};
                    QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &etat), 0);
                    // 077 selects the group and other bits: mode 0600 gives 0 and passes, 0644
                    // gives 044 and fails. Files in the standard locations are searched for
                    // secrets, but their mode is not checked.
                    QVERIFY2((etat.st_mode & 077) == 0, qPrintable(chemin));
                }
            }
        }
        QVERIFY(fichiers >= 2); // au moins la base et les réglages
    }
};

QTEST_GUILESS_MAIN(TestFiabiliteSecrets)
#include "test_fiabilite_secrets.moc"
