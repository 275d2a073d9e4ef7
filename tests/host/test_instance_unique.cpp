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

using namespace cerulia;

class TestInstanceUnique : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // La seconde copie ne prend pas la main : la première reçoit la demande de se montrer.
    void secondeInstanceMontreLaPremiere()
    {
        QTemporaryDir dossier;
        const QString nom = dossier.filePath(QStringLiteral("instance"));
        InstanceUnique premiere(nom);
        QVERIFY(premiere.prendre());
        QSignalSpy activations(&premiere, &InstanceUnique::activationDemandee);

        InstanceUnique seconde(nom);
        QVERIFY(!seconde.prendre());
        QVERIFY(activations.wait(5000));
        QCOMPARE(activations.size(), 1);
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
        QSignalSpy activations(&apresPanne, &InstanceUnique::activationDemandee);
        InstanceUnique seconde(nom);
        QVERIFY(!seconde.prendre());
        QVERIFY(activations.wait(5000));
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
