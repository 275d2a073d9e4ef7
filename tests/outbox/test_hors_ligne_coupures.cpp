// Coupures brutales : un processus vend hors ligne en boucle et il est tué (SIGKILL) à des
// moments quelconques. Après chaque coupure, chaque vente dont l'appel était revenu est
// en file une fois, avec son effet en cache, et aucune vente n'est à moitié là.

#include "monde_hors_ligne.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace cerulia;
using namespace cerulia::tests;

class TestHorsLigneCoupures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ventesTueesAuHasard()
    {
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        const QString fichier = dossier.filePath(QStringLiteral("cerulia-local.sqlite"));
        const QString ecrivain = QStringLiteral(CERULIA_ECRIVAIN_HORS_LIGNE);
        QCOMPARE(QProcess::execute(ecrivain, {fichier, QStringLiteral("--amorcer")}), 0);

        const quint32 graine = QRandomGenerator::global()->generate();
        QRandomGenerator hasard(graine);
        qInfo("graine %u", graine);

        QStringList revenues; // ids imprimés : leur appel était revenu
        constexpr int coupures = 36;
        for (int coupure = 0; coupure < coupures; ++coupure) {
            QProcess processus;
            processus.setProgram(ecrivain);
            processus.setArguments({fichier});
            processus.start();
            QVERIFY(processus.waitForStarted());
            // Tantôt dès le démarrage, tantôt après quelques ventes, à un instant quelconque.
            if (hasard.bounded(4) != 0)
                processus.waitForReadyRead(5000);
            QThread::usleep(hasard.bounded(60000));
            processus.kill();
            QVERIFY(processus.waitForFinished(5000));
            const QList<QByteArray> lignes = processus.readAllStandardOutput().split('\n');
            // La dernière ligne, sans saut final, a pu être coupée en cours d'écriture.
            for (qsizetype i = 0; i + 1 < lignes.size(); ++i)
                revenues << QString::fromUtf8(lignes.at(i));

            verifier(fichier, revenues, coupure + 1);
            if (QTest::currentTestFailed()) {
                qWarning("coupure %d, graine %u", coupure + 1, graine);
                return;
            }
        }
        qInfo("%lld ventes revenues en %d coupures", static_cast<long long>(revenues.size()), coupures);
        QVERIFY2(revenues.size() >= coupures, "l'auxiliaire n'a presque rien vendu");
    }

private:
    void verifier(const QString &fichier, const QStringList &revenues, int coupures)
    {
        MondeHorsLigne monde(BaseLocale::ouvrirFichier(fichier));
        const QList<Operation> file = monde.outbox.operationsEnAttente();
        QStringList enFile;
        for (const Operation &op : file) {
            QVERIFY(op.localId);
            enFile << *op.localId;
        }
        const QSet<QString> distincts(enFile.begin(), enFile.end());
        QCOMPARE(distincts.size(), enFile.size()); // jamais deux fois

        for (const QString &id : revenues)
            QVERIFY2(distincts.contains(id), qPrintable(QStringLiteral("vente revenue perdue : ") + id));
        // Au plus une vente par coupure a pu être validée sans avoir été imprimée.
        QVERIFY(enFile.size() - revenues.size() <= coupures);

        // Chaque vente en file a son détail en cache, et chaque détail sa vente en file.
        QSet<QString> details;
        for (const QJsonObject &entree : monde.base->prefixe(Magasin::Cache, QStringLiteral("u1|/officine/ventes/")))
            details << entree[QLatin1String("data")][QLatin1String("id")].toString();
        QCOMPARE(details, distincts);

        // Les pages touchées par chaque vente ont vu toutes les ventes, ni plus ni moins.
        const auto n = enFile.size();
        QCOMPARE(monde.page("/pharmacies/me/catalogue")[0][QLatin1String("stock")].toDouble(), 1000000.0 - double(n));
        QCOMPARE(monde.page("/officine/dashboard")[QLatin1String("ventesDuJour")][QLatin1String("nombre")].toDouble(),
                 double(n));
        const QJsonArray ventes = monde.page("/officine/ventes").toArray();
        QCOMPARE(ventes.size(), qMin<qsizetype>(n, 100));
        for (qsizetype i = 0; i < ventes.size(); ++i)
            QCOMPARE(ventes.at(i)[QLatin1String("id")].toString(), enFile.at(n - 1 - i));
    }
};

QTEST_GUILESS_MAIN(TestHorsLigneCoupures)
#include "test_hors_ligne_coupures.moc"
