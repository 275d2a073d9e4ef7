// Cas longs de fiabilité, une ligne par cas : essais, fautes injectées, perdues, doublées,
// plantages (tous trois à 0 attendus). Statut 0 quand chaque cas est sain.
//   fiabilite_longue [--seulement coupures|charge|pannes-stockage|deux-comptoirs] [--tours <n>] [--coupures <n>] [--graine <g>] [--sessions <n>] [--ventes <n>]
#include "campagne_coupures.h"
#include "charge.h"
#include "deux_comptoirs.h"
#include "pannes_stockage.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace cerulia::tests;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const auto option = [&](const QString &nom, qint64 defaut) {
        const qsizetype i = a.indexOf(nom);
        return i >= 0 && i + 1 < a.size() ? a.at(i + 1).toLongLong() : defaut;
    };
    const auto graine = quint32(option(QStringLiteral("--graine"), QRandomGenerator::global()->generate()));
    std::printf("graine %u\n", graine);
    bool sain = true;
    const qsizetype seul = a.indexOf(QStringLiteral("--seulement"));
    const auto lance = [&](const char *cas) { return seul < 0 || a.value(seul + 1) == QLatin1String(cas); };

    if (lance("coupures")) {
        QTemporaryDir dossier;
        ReglageCoupures r;
        r.dossier = dossier.path();
        r.rejoueur = QStringLiteral(REJOUEUR_COUPE);
        r.serveur = QStringLiteral(SERVEUR_DEMO);
        r.coupures = int(option(QStringLiteral("--coupures"), 30));
        r.ventesParLot = 80;
        r.graine = graine;
        r.dureeMaxS = 900;
        const BilanFautes b = campagneCoupuresRejeu(r);
        std::printf("%s\n", qPrintable(b.ligne(QStringLiteral("coupures-rejeu"))));
        std::fflush(stdout);
        sain = sain && b.sain() && b.fautes >= r.coupures;
    }
    if (lance("deux-comptoirs")) {
        QTemporaryDir dossier;
        const BilanFautes b = campagneDeuxComptoirs(dossier.path(), QStringLiteral(SERVEUR_DEMO),
                                                    int(option(QStringLiteral("--tours"), 10)));
        std::printf("%s\n", qPrintable(b.ligne(QStringLiteral("deux-comptoirs"))));
        std::fflush(stdout);
        sain = sain && b.sain() && b.fautes > 0;
    }
    if (lance("pannes-stockage")) {
        QTemporaryDir dossier;
        const BilanFautes b = campagnePannesStockage(dossier.path());
        std::printf("%s\n", qPrintable(b.ligne(QStringLiteral("pannes-stockage"))));
        std::fflush(stdout);
        sain = sain && b.sain() && b.fautes > 0;
    }
    if (lance("charge")) {
        QTemporaryDir dossier;
        ReglageCharge r;
        r.dossier = dossier.path();
        r.sessions = int(option(QStringLiteral("--sessions"), 50));
        r.ventesParSession = int(option(QStringLiteral("--ventes"), 200));
        const BilanCharge b = campagneCharge(r);
        std::printf("%s\n", qPrintable(b.fautes.ligne(QStringLiteral("charge"))));
        // Un serveur qui traite une requête à la fois : le débit tient, la latence croît avec la file.
        // Nombres écrits à la C (point décimal), quelle que soit la langue du poste.
        std::printf("charge-debit: ratio=%s cible>=0.8\n", qPrintable(QString::number(b.rapportDebit, 'f', 2)));
        std::printf("charge-p99: ratio=%s cible<=%d\n", qPrintable(QString::number(b.rapportP99, 'f', 2)), 2 * r.sessions);
        std::fflush(stdout);
        sain = sain && b.fautes.sain() && b.rapportDebit >= 0.8 && b.rapportP99 <= 2.0 * r.sessions;
    }
    return sain ? 0 : 1;
}
