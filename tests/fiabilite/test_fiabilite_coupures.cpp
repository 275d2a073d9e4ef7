// Coupures du client pendant le rejeu, version courte (la longue, 30 coupures au moins, est
// dans scripts/fiabilite) : chaque vente en file a exactement un effet sur le serveur.
#include "campagne_coupures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia::tests;

class TestFiabiliteCoupures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rejeuTueAuHasard()
    {
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        ReglageCoupures r;
        r.dossier = dossier.path();
        r.rejoueur = QStringLiteral(REJOUEUR_COUPE);
        r.serveur = QStringLiteral(SERVEUR_DEMO);
        r.coupures = 6;
        r.ventesParLot = 25;
        r.graine = QRandomGenerator::global()->generate();
        r.dureeMaxS = 150;
        const BilanFautes b = campagneCoupuresRejeu(r);
        qInfo("%s (graine %u)", qPrintable(b.ligne(QStringLiteral("coupures du rejeu"))), r.graine);
        QVERIFY2(b.sain(), qPrintable(b.ligne(QStringLiteral("coupures du rejeu"))));
        QVERIFY(b.fautes > 0);
        QVERIFY(b.essais >= r.ventesParLot);
    }
};

QTEST_GUILESS_MAIN(TestFiabiliteCoupures)
#include "test_fiabilite_coupures.moc"
