// La page des rapports avec une série de 1 000 jours : le temps de dessin du graphique
// (repaint immédiat, thème appliqué), rapporté à une image à 60 Hz (16,7 ms).

#include "commun/banc_ecran.h"
#include "ui/admin/graphique_ventes.h"

#include <QDate>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cerulia;

namespace {

constexpr int jours = 1000;
constexpr int tours = 60;
constexpr double image = 1000.0 / 60.0;

} // namespace

int main(int argc, char **argv)
{
    bancs::ApplicationBanc app(argc, argv);

    QList<Rapport::PointSerie> serie;
    const QDate debut(2023, 1, 1);
    // Repeatable amounts of uneven size: i = 1 gives 7919 + 25000 = 32919 francs, while multiples
    // of 11 skip the 25000, so i = 0 gives 0 and i = 11 gives 87109. The largest product, 999 ×
    // 7919, still fits an int.
    for (int i = 0; i < jours; ++i)
        serie.append({debut.addDays(i).toString(Qt::ISODate), Montant::francs((i * 7919) % 1000003 + (i % 11 == 0 ? 0 : 25000))});
    QWidget fenetre;
    fenetre.resize(1100, 500);
    auto *v = new QVBoxLayout(&fenetre);
    auto *graphique = new GraphiqueVentes(&fenetre);
    v->addWidget(graphique);
    graphique->definirSerie(serie);
    fenetre.show();
    // Pending show and layout events are handled here, before the clock starts, so they don't
    // weigh on the first measure.
    QApplication::processEvents();

    std::vector<double> mesures;
    for (int t = 0; t < tours; ++t) {
        QElapsedTimer chrono;
        chrono.start();
        // repaint() draws before it returns; update() would only queue the paint and the clock
        // would miss it.
        graphique->repaint();
        mesures.push_back(chrono.nsecsElapsed() / 1e6);
    }
    std::sort(mesures.begin(), mesures.end());
    // With 60 sorted measures this is index 30, the upper of the two middle values.
    const double mediane = mesures[mesures.size() / 2];
    std::printf("dessin de %d barres (%dx%d) : %.3f ms (image %.1f ms)\n", jours, graphique->width(), graphique->height(),
                mediane, image);
    std::printf("graphique_rapports: ratio=%.3f cible<=1\n", mediane / image);
    return 0;
}
