// Les fichiers du poste : réservés à l'utilisateur (0600, dossiers 0700) ; une base locale
// endommagée au démarrage est mise de côté, remplacée, et sa file d'attente reprise.
#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/droits_fichiers.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/storage/reprise_base.h"
#include "core/transport/connectivite.h"
#include "core/transport/transport.h"
#include "support/attente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace cerulia;
using namespace cerulia::tests;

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

constexpr int nombreVentes = 200;

// Un poste qui a vendu hors ligne : catalogue en cache, 200 ventes appliquées et en file par
// le vrai chemin (correctifs du cache et file dans une transaction), une sur dix longue
// (ses lignes débordent de la page). Rend la file telle qu'enregistrée.
// copie : le fichier et son journal WAL sont copiés là avant la fermeture, comme après une
// coupure de courant (les dernières pages ne sont que dans le journal).
QList<Operation> vendreHorsLigne(const QString &fichier, const QString &copie = QString())
{
    auto base = BaseLocale::ouvrirFichier(fichier);
    ParametresMemoire parametres;
    parametres.ecrire(QStringLiteral("orvx.proprietaire"), QStringLiteral("u1"));
    Proprietaire proprietaire(parametres);
    Connectivite connectivite;
    CacheLecture cache(*base, proprietaire);
    Outbox outbox(*base, proprietaire, connectivite);
    EcritureHorsLigne ecriture(*base, cache, outbox);
    QJsonArray catalogue;
    for (int i = 0; i < 300; ++i)
        catalogue.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"libelle", QStringLiteral("Produit %1").arg(i)},
                                     {"prix", QStringLiteral("%1").arg(500 + i * 25)}, {"stock", 100000}, {"statut", "ACTIF"}});
    cache.ecrire(QStringLiteral("/pharmacies/me/catalogue"), catalogue);
    cache.ecrire(QStringLiteral("/officine/ventes"), QJsonArray());
    for (int v = 0; v < nombreVentes; ++v) {
        QJsonArray lignes;
        for (int l = 0; l < (v % 10 == 9 ? 40 : 1 + v % 4); ++l)
            lignes.append(QJsonObject{{"medicamentId", QStringLiteral("p%1").arg((v * 7 + l) % 300)}, {"quantite", 1 + l % 3}});
        ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                 QJsonObject{{"lignes", lignes}, {"modePaiement", "ESPECES"}}, nouvelUuid());
    }
    if (!copie.isEmpty())
        for (const QString &suffixe : {QString(), QStringLiteral("-wal")})
            QFile::copy(fichier + suffixe, copie + suffixe);
    return outbox.operationsEnAttente();
}

// Réponse du faux envoyeur : acceptée.
QCoro::Task<ReponseBrute> accepter(QStringList *cles, Operation op)
{
    cles->append(op.cle);
    co_return ReponseBrute{201, QJsonObject{{"id", QStringLiteral("srv-") + op.id}}, false, std::nullopt};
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
        QTest::newRow("en-tête écrasé") << "entete" << nombreOperations;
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

    // 200 ventes en file, le fichier abîmé de chaque façon : tout ce qui s'y lit encore revient
    // en file, dans l'ordre, avec sa clé ; le message dit combien ; le rejeu envoie chacune une fois.
    void fileRepriseDeLaBaseAbimee_data()
    {
        QTest::addColumn<QString>("dommage");
        QTest::newRow("en-tête") << "entete";
        QTest::newRow("page du schéma") << "page1";
        QTest::newRow("page 2") << "page2";
        QTest::newRow("page du milieu") << "milieu";
        QTest::newRow("blocs épars") << "epars";
        QTest::newRow("dernière page") << "derniere";
        QTest::newRow("tronqué de moitié") << "tronque";
        QTest::newRow("coupure : fichier perdu, journal WAL seul") << "wal";
    }

    void fileRepriseDeLaBaseAbimee()
    {
        QFETCH(QString, dommage);
        QTemporaryDir dossier;
        const bool coupure = dommage == QLatin1String("wal");
        const QString fichier = dossier.filePath(QStringLiteral("cerulia-local.sqlite"));
        const QList<Operation> originales =
            coupure ? vendreHorsLigne(dossier.filePath(QStringLiteral("avant-coupure.sqlite")), fichier)
                    : vendreHorsLigne(fichier);
        QCOMPARE(originales.size(), nombreVentes);
        QCOMPARE(QFile::exists(fichier + QStringLiteral("-wal")), coupure);

        QFile f(fichier);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 taille = f.size();
        const qint64 page = 4096;
        QRandomGenerator hasard(26);
        const auto ecraser = [&](qint64 debut, qint64 longueur) {
            QByteArray bruit(int(longueur), Qt::Uninitialized);
            for (char &c : bruit)
                c = char(hasard.bounded(256));
            f.seek(debut);
            f.write(bruit);
        };
        if (dommage == QLatin1String("entete"))
            ecraser(0, 100);
        else if (coupure)
            ecraser(0, taille); // le fichier entier : seul le journal reste
        else if (dommage == QLatin1String("page1"))
            ecraser(0, page);
        else if (dommage == QLatin1String("page2"))
            ecraser(page, page);
        else if (dommage == QLatin1String("milieu"))
            ecraser(taille / page / 2 * page, page);
        else if (dommage == QLatin1String("derniere"))
            ecraser(taille - page, page);
        else if (dommage == QLatin1String("tronque"))
            f.resize(taille / 2);
        else
            for (int i = 0; i < 24; ++i)
                ecraser(hasard.bounded(taille - 64), 64);
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray abime = f.readAll();
        f.close();
        if (coupure) {
            // Les trames de la génération courante du journal (même sel que son en-tête) ; les
            // plus anciennes ont été recopiées dans le fichier, perdu ici.
            QFile journal(fichier + QStringLiteral("-wal"));
            QVERIFY(journal.open(QIODevice::ReadOnly));
            const QByteArray wal = journal.readAll();
            QVERIFY(wal.size() > 100000);
            abime.clear();
            for (qsizetype pos = 32; pos + 24 + page <= wal.size(); pos += 24 + page)
                if (wal.mid(pos + 8, 8) == wal.mid(16, 8))
                    abime += wal.mid(pos + 24, page);
            QVERIFY(!abime.isEmpty());
        }
        // Ce qui se lit encore en clair : l'enregistrement entier, tel qu'écrit.
        int lisibles = 0;
        for (const Operation &op : originales)
            lisibles += abime.contains(QJsonDocument(op.versJson()).toJson(QJsonDocument::Compact)) ? 1 : 0;

        RapportReprise rapport;
        auto base = ouvrirBaseAvecReprise(fichier, rapport);
        QVERIFY(rapport.endommagee);
        ParametresMemoire parametres;
        parametres.ecrire(QStringLiteral("orvx.proprietaire"), QStringLiteral("u1"));
        Proprietaire proprietaire(parametres);
        Connectivite connectivite;
        Outbox outbox(*base, proprietaire, connectivite);
        const QList<Operation> reprises = outbox.operationsEnAttente();
        QVERIFY2(reprises.size() >= lisibles, qPrintable(QStringLiteral("%1 reprises, %2 lisibles").arg(reprises.size()).arg(lisibles)));
        QCOMPARE(rapport.operationsReprises, int(reprises.size()));
        qInfo() << dommage << ":" << reprises.size() << "reprises," << lisibles << "lisibles en clair,"
                << rapport.operationsPerdues.size() << "nommées perdues";

        // Rien d'inventé : chacune est une des ventes, entière, et l'ordre de la file est gardé.
        qsizetype suivante = 0;
        for (const Operation &op : reprises) {
            while (suivante < originales.size() && originales.at(suivante).id != op.id)
                ++suivante;
            QVERIFY2(suivante < originales.size(), qPrintable(op.id));
            QCOMPARE(op.versJson(), originales.at(suivante).versJson());
        }
        QVERIFY(int(reprises.size()) + int(rapport.operationsPerdues.size()) <= nombreVentes);

        const QString texte = rapport.message();
        QVERIFY2(texte.contains(QStringLiteral(" %1 opération(s) en attente ont été reprises").arg(reprises.size())), qPrintable(texte));
        if (!rapport.operationsPerdues.isEmpty())
            QVERIFY2(texte.contains(QStringLiteral(" %1 opération(s) en attente n’ont pas pu être relues").arg(rapport.operationsPerdues.size())),
                     qPrintable(texte));
        // Une file incomplète ne se tait jamais : ce qui n'est ni repris ni nommé est dit
        // perdu dans des parties illisibles du fichier gardé.
        if (reprises.size() + rapport.operationsPerdues.size() < nombreVentes)
            QVERIFY2(rapport.pagesIllisibles && texte.contains(QStringLiteral("illisibles")), qPrintable(texte));

        // Le rejeu envoie chaque vente reprise une fois, dans l'ordre, avec sa clé.
        QStringList envoyees;
        outbox.definirEnvoyeur([&envoyees](Operation op) { return accepter(&envoyees, std::move(op)); });
        QCOMPARE(attendre(outbox.rejouerOutbox()).envoyees, int(reprises.size()));
        QCOMPARE(attendre(outbox.rejouerOutbox()).envoyees, 0);
        QStringList attendues;
        for (const Operation &op : reprises)
            attendues.append(op.cle);
        QCOMPARE(envoyees, attendues);
    }
};

QTEST_GUILESS_MAIN(TestFiabiliteStockage)
#include "test_fiabilite_stockage.moc"
