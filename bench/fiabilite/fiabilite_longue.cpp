// Cas longs de fiabilité, une ligne par cas : essais, fautes injectées, perdues, doublées,
// plantages (tous trois à 0 attendus). Statut 0 quand chaque cas est sain.
//   fiabilite_longue [--coupures <n>] [--graine <g>]
#include "campagne_coupures.h"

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

    {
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
    return sain ? 0 : 1;
}
