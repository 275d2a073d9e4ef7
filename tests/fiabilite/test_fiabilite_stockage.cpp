// Les fichiers du poste : réservés à l'utilisateur (0600, dossiers 0700) ; une base locale
// endommagée au démarrage est mise de côté, remplacée, et sa file d'attente reprise.
#include "core/storage/base_locale.h"
#include "core/storage/droits_fichiers.h"
#include "core/storage/parametres.h"
#include "core/storage/reprise_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace cerulia;

namespace {

int droits(const QString &chemin)
{
    struct stat etat {};
    if (::stat(QFile::encodeName(chemin).constData(), &etat) != 0)
        return -1;
    return int(etat.st_mode & 0777);
}

constexpr int nombreOperations = 12;

// Base avec une file d'attente (écrite d'abord : ses pages sont au début du fichier) puis un
// gros cache, fermée (journal WAL fusionné) avant d'être abîmée.
void remplir(const QString &fichier)
{
    auto base = BaseLocale::ouvrirFichier(fichier);
    base->transaction([&] {
        for (int i = 0; i < nombreOperations; ++i)
            base->put(Magasin::Outbox, QJsonObject{{QStringLiteral("id"), QStringLiteral("op-%1").arg(i, 4, 10, QLatin1Char('0'))},
                                                   {QStringLiteral("methode"), QStringLiteral("POST")},
                                                   {QStringLiteral("chemin"), QStringLiteral("/officine/ventes")}});
        base->put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), QStringLiteral("remplacements")},
                                             {QStringLiteral("table"), QJsonObject{{QStringLiteral("local-1"), QStringLiteral("srv-1")}}}});
        for (int i = 0; i < 400; ++i)
            base->put(Magasin::Cache, QJsonObject{{QStringLiteral("cle"), QStringLiteral("moi|/produits/%1").arg(i)},
                                                  {QStringLiteral("data"), QString(600, QLatin1Char('a' + i % 26))}});
    });
}

} // namespace

class TestFiabiliteStockage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Le masque le plus courant : sans correction, tout serait lisible par tous (0644).
        ::umask(022);
    }

    void fichiersReservesALUtilisateur()
    {
        QTemporaryDir racine;
        const QString dossier = racine.filePath(QStringLiteral("donnees/Cerulia"));
        const QString fichier = dossier + QStringLiteral("/cerulia-local.sqlite");
        {
            auto base = BaseLocale::ouvrirFichier(fichier);
            base->put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), QStringLiteral("x")}});
            QCOMPARE(droits(fichier), 0600);
            QCOMPARE(droits(fichier + QStringLiteral("-wal")), 0600);
            QCOMPARE(droits(fichier + QStringLiteral("-shm")), 0600);
            QCOMPARE(droits(dossier), 0700);
            // Le parent manquant (~/.local/share, par exemple) naît 0700, jamais 0755.
            QCOMPARE(droits(racine.filePath(QStringLiteral("donnees"))), 0700);
        }
        // Une base d'une version précédente, lisible par tous, est restreinte à l'ouverture.
        QVERIFY(QFile::setPermissions(fichier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                                   | QFileDevice::ReadGroup));
        QVERIFY(::chmod(QFile::encodeName(dossier).constData(), 0755) == 0);
        BaseLocale::ouvrirFichier(fichier)->get(Magasin::Meta, QStringLiteral("x"));
        QCOMPARE(droits(fichier), 0600);
        QCOMPARE(droits(dossier), 0700);

        const QString reglages = racine.filePath(QStringLiteral("reglages/cerulia.ini"));
        ParametresIni(reglages).ecrire(QStringLiteral("serveur"), QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(droits(reglages), 0600);
        // Un dossier donné par l'appelant n'est pas changé ; celui du programme l'est.
        QCOMPARE(droits(QFileInfo(reglages).absolutePath()), 0755);

        QVERIFY(creerDossierPrive(racine.filePath(QStringLiteral("cache/tuiles"))));
        QCOMPARE(droits(racine.filePath(QStringLiteral("cache/tuiles"))), 0700);
        QCOMPARE(droits(racine.filePath(QStringLiteral("cache"))), 0700);
        // Un dossier qui existe déjà au-dessus n'est pas touché.
        QVERIFY(::chmod(QFile::encodeName(racine.filePath(QStringLiteral("cache"))).constData(), 0755) == 0);
        QVERIFY(creerDossierPrive(racine.filePath(QStringLiteral("cache/images"))));
        QCOMPARE(droits(racine.filePath(QStringLiteral("cache/images"))), 0700);
        QCOMPARE(droits(racine.filePath(QStringLiteral("cache"))), 0755);
        QVERIFY(creerFichierPrive(racine.filePath(QStringLiteral("cache/tuiles/journal.log"))));
        QCOMPARE(droits(racine.filePath(QStringLiteral("cache/tuiles/journal.log"))), 0600);
    }

    void baseEndommageeAuDemarrage_data()
    {
        QTest::addColumn<QString>("dommage");
        QTest::addColumn<int>("reprises");
        QTest::newRow("en-tête écrasé") << "entete" << 0;
        QTest::newRow("pages du cache écrasées") << "milieu" << nombreOperations;
        QTest::newRow("fichier tronqué") << "tronque" << nombreOperations;
        QTest::newRow("intacte") << "aucun" << -1;
    }

    void baseEndommageeAuDemarrage()
    {
        QFETCH(QString, dommage);
        QFETCH(int, reprises);
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("cerulia-local.sqlite"));
        remplir(fichier);
        QVERIFY(!QFile::exists(fichier + QStringLiteral("-wal")));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 taille = f.size();
        QVERIFY(taille > 200000);
        if (dommage == QLatin1String("entete")) {
            f.write(QByteArray(100, '\x5a'));
        } else if (dommage == QLatin1String("milieu")) {
            // En-têtes des pages (4 Kio) du dernier tiers : la structure est touchée.
            for (qint64 pos = (taille * 2 / 3) / 4096 * 4096; pos < taille; pos += 4096) {
                f.seek(pos);
                f.write(QByteArray(64, '\xa5'));
            }
        } else if (dommage == QLatin1String("tronque")) {
            f.resize(taille / 2);
        }
        f.close();
        QFile ancien(fichier);
        QVERIFY(ancien.open(QIODevice::ReadOnly));
        const QByteArray octetsEndommages = ancien.readAll();
        ancien.close();

        RapportReprise rapport;
        auto base = ouvrirBaseAvecReprise(fichier, rapport);
        if (reprises < 0) {
            QVERIFY(!rapport.endommagee);
            QCOMPARE(base->tous(Magasin::Outbox).size(), nombreOperations);
            QCOMPARE(base->tous(Magasin::Cache).size(), 400);
            QCOMPARE(QDir(dossier.path()).entryList(QDir::Files).filter(QStringLiteral("endommagee")).size(), 0);
            return;
        }
        QVERIFY(rapport.endommagee);
        // L'original est gardé tel quel, à côté, sous un autre nom.
        QVERIFY(QFile::exists(rapport.cheminGarde));
        QCOMPARE(QFileInfo(rapport.cheminGarde).absolutePath(), QFileInfo(fichier).absolutePath());
        QFile garde(rapport.cheminGarde);
        QVERIFY(garde.open(QIODevice::ReadOnly));
        QCOMPARE(garde.readAll().left(100), octetsEndommages.left(100));
        QCOMPARE(garde.size(), qint64(octetsEndommages.size()));

        QCOMPARE(rapport.operationsReprises, reprises);
        QCOMPARE(base->tous(Magasin::Outbox).size(), reprises);
        if (reprises > 0) {
            QCOMPARE(base->tous(Magasin::Outbox).first().value(QStringLiteral("id")).toString(), QStringLiteral("op-0000"));
            QVERIFY(base->get(Magasin::Meta, QStringLiteral("remplacements")));
        }
        QVERIFY(base->tous(Magasin::Cache).isEmpty());
        // La base neuve fonctionne et passe le contrôle au démarrage suivant.
        base->put(Magasin::Outbox, QJsonObject{{QStringLiteral("id"), QStringLiteral("op-9999")}});
        base.reset();
        RapportReprise suivant;
        auto relue = ouvrirBaseAvecReprise(fichier, suivant);
        QVERIFY(!suivant.endommagee);
        QCOMPARE(relue->tous(Magasin::Outbox).size(), reprises + 1);

        const QString texte = rapport.message();
        QVERIFY(texte.contains(QStringLiteral("endommagée")));
        QVERIFY(texte.contains(QFileInfo(rapport.cheminGarde).fileName()));
    }
};

QTEST_GUILESS_MAIN(TestFiabiliteStockage)
#include "test_fiabilite_stockage.moc"
