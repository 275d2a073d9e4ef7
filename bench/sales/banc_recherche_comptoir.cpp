// La liste du comptoir recalculée à chaque frappe sur 10 000 produits, face au parcours nu
// des mêmes libellés (la comparaison seule, sans filtre ni copie) mesuré dans la même passe.
// Une frappe doit tenir dans une image (16,7 ms) : le temps absolu est affiché en plus.
// La recherche plie accents et casse : on tape sans accent « paracet… » pour trouver
// « Paracétamol », la requête pliée à chaque frappe comprise dans la mesure.

#include "catalogue_banc.h"
#include "ui/sales/logique_point_de_vente.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace cerulia;

namespace {

constexpr int produits = 10000;
constexpr int tours = 30;
const QStringList frappes = {"p", "pa", "par", "para", "parac", "parace", "paracet", "paraceta"};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LogiquePointDeVente logique;
    logique.definirProduits(bancs::catalogue(produits));

    std::vector<double> mesures, bases;
    qsizetype garde = 0;
    for (int t = 0; t < tours; ++t) {
        QElapsedTimer chrono;
        chrono.start();
        for (const QString &f : frappes) {
            logique.definirRecherche(f);
            garde += logique.indicesListes().size();
        }
        mesures.push_back(chrono.nsecsElapsed() / 1e6 / frappes.size());

        chrono.restart();
        for (const QString &f : frappes) {
            for (const Medicament &m : logique.produits())
                garde += m.libelle.contains(f, Qt::CaseInsensitive) ? 1 : 0;
        }
        bases.push_back(chrono.nsecsElapsed() / 1e6 / frappes.size());
    }
    const double frappe = bancs::mediane(mesures), base = bancs::mediane(bases);
    std::printf("frappe : %.3f ms (parcours nu %.3f ms, image 16,7 ms) [%lld]\n", frappe, base,
                static_cast<long long>(garde % 7));
    std::printf("recherche_comptoir: ratio=%.2f cible<=2\n", frappe / base);
    return 0;
}
