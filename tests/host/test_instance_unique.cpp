// Une seule instance par utilisateur, et le journal de diagnostic qu'elle écrit.
#include "core/journal.h"
#include "host/instance_unique.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace cerulia;

namespace {

// Une première instance dans son propre fil, avec sa boucle d'événements : la seconde,
// qui attend sa réponse sans boucle, la trouve comme si elle était un autre processus.
// muette : elle accepte la connexion mais ne répond pas (elle est en train de s'arrêter).
struct PremiereAilleurs
{
    explicit PremiereAilleurs(const QString &nom, bool muette = false)
    {
        fil.start();
        contexte.moveToThread(&fil);
        instance = new InstanceUnique(nom);
        instance->moveToThread(&fil);
        QObject::connect(instance, &InstanceUnique::activationDemandee, instance,
                         [this] { activations.fetchAndAddRelaxed(1); }, Qt::DirectConnection);
        QMetaObject::invokeMethod(
            &contexte,
            [this, muette, nom] {
                prise = instance->prendre();
                if (muette) {
                    // Une écoute qui accepte sans rien lire ni répondre.
                    delete instance;
                    instance = nullptr;
                    silencieux = new QLocalServer;
                    silencieux->listen(nom);
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~PremiereAilleurs()
    {
        QMetaObject::invokeMethod(
            &contexte,
            [this] {
                delete instance;
                delete silencieux;
                contexte.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        fil.quit();
        fil.wait();
    }

    QThread fil;
    QObject contexte; // vit dans le fil : ce qu'on y lance passe par lui
    InstanceUnique *instance = nullptr;
    QLocalServer *silencieux = nullptr;
    bool prise = false;
    QAtomicInt activations;
};

} // namespace

class TestInstanceUnique : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // La seconde copie ne prend pas la main : la première (dans son propre fil, comme un
    // autre processus) confirme et reçoit la demande de se montrer.
    void secondeInstanceMontreLaPremiere()
    {
        QTemporaryDir dossier;
        const QString nom = dossier.filePath(QStringLiteral("instance"));
        PremiereAilleurs premiere(nom);
        QVERIFY(premiere.prise);

        InstanceUnique seconde(nom);
        QVERIFY(!seconde.prendre());
        QTRY_COMPARE_WITH_TIMEOUT(premiere.activations.loadRelaxed(), 1, 5000);
    }

    // Une prise laissée par une instance tombée (fichier resté, personne derrière) ne
    // bloque pas le démarrage suivant.
    void priseAbandonneeReprise()
    {
        QTemporaryDir dossier;
        const QString nom = dossier.filePath(QStringLiteral("instance"));
        QFile reste(nom);
        QVERIFY(reste.open(QIODevice::WriteOnly));
        reste.close();

        InstanceUnique apresPanne(nom);
        QVERIFY(apresPanne.prendre());
    }

    // Le programme se relance lui-même (changement, mise à jour) : l'ancienne instance,
    // qui s'arrête, ne répond plus. La nouvelle attend son départ et prend la main au lieu
    // de s'effacer devant elle.
    void instanceQuiSArreteNeRetientPas()
    {
        QTemporaryDir dossier;
        const QString nom = dossier.filePath(QStringLiteral("instance"));
        auto partante = std::make_unique<PremiereAilleurs>(nom, true);
        QVERIFY(partante->prise);
        const std::unique_ptr<QThread> arret(QThread::create([&] {
            QThread::msleep(600);
            partante.reset();
        }));
        arret->start();

        InstanceUnique nouvelle(nom);
        QVERIFY(nouvelle.prendre());
        arret->wait();
        QVERIFY(!partante);
    }

    // Le nom dépend du dossier de données : un profil séparé (démonstration) a le sien.
    void nomParProfil()
    {
        const QString avant = InstanceUnique::nomParDefaut();
        QApplication::setApplicationName(QStringLiteral("Autre profil"));
        const QString apres = InstanceUnique::nomParDefaut();
        QApplication::setApplicationName(QStringLiteral("test_instance_unique"));
        QVERIFY(avant != apres);
    }

    // Le journal écrit chaque catégorie dans son fichier, tourne au-delà de la taille
    // donnée et ne garde que le nombre de fichiers voulu.
    void journalTournant()
    {
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("journaux/cerulia.log"));
        QVERIFY(journal::installer(chemin, 400, 3));
        qCWarning(journalFile) << "opération refusée 422 POST /officine/ventes";
        qCInfo(journalSession) << "connexion";
        QFile courant(chemin);
        QVERIFY(courant.open(QIODevice::ReadOnly));
        const QByteArray debut = courant.readAll();
        courant.close();
        QVERIFY(debut.contains("[W] cerulia.outbox: opération refusée 422 POST /officine/ventes"));
        QVERIFY(debut.contains("[I] cerulia.session: connexion"));

        for (int i = 0; i < 40; ++i)
            qCInfo(journalTransport) << "GET /officine/ventes : pas de réponse" << i;
        journal::desinstaller();
        const QStringList fichiers = QDir(dossier.filePath(QStringLiteral("journaux"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(fichiers, QStringList({QStringLiteral("cerulia.1.log"), QStringLiteral("cerulia.2.log"),
                                        QStringLiteral("cerulia.log")}));
        for (const QString &f : fichiers)
            QVERIFY(QFileInfo(dossier.filePath(QStringLiteral("journaux/") + f)).size() <= 400);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestInstanceUnique test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instance_unique.moc"
