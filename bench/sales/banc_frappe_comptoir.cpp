// Une frappe dans la recherche du comptoir sur 10 000 produits, comme l'écran la vit :
// filtre, remise à zéro du modèle, disposition et dessin de la liste, thème appliqué.
// Le rapport est pris sur la durée d'une image à 60 Hz (16,7 ms) : une frappe doit y tenir.

#include "catalogue_banc.h"
#include "ui/widgets/theme.h"
#include "ui/sales/liste_produits.h"
#include "ui/sales/logique_point_de_vente.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

using namespace cerulia;

namespace {

constexpr int produits = 10000;
constexpr int tours = 20;
constexpr double image = 1000.0 / 60.0;
// On tape « paracét » puis on efface jusqu'au vide : le retour à la liste entière compte.
const QStringList frappes = {"p", "pa", "par", "para", "parac", "parace", "paracé", "paracét",
                             "paracé", "parace", "parac", "para", "par", "pa", "p", ""};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    appliquerTheme(app);

    LogiquePointDeVente logique;
    logique.definirProduits(bancs::catalogue(produits));
    QWidget fenetre;
    fenetre.resize(1280, 900);
    auto *v = new QVBoxLayout(&fenetre);
    auto *recherche = new QLineEdit(&fenetre);
    auto *modele = new ModeleProduits(logique, &fenetre);
    auto *liste = new ListeProduits(&fenetre);
    liste->setModel(modele);
    liste->setFixedHeight(900 * 65 / 100);
    v->addWidget(recherche);
    v->addWidget(liste);
    // Le même branchement que la page : chaque frappe filtre et relit le modèle.
    QObject::connect(recherche, &QLineEdit::textChanged, recherche, [&](const QString &texte) {
        logique.definirRecherche(texte);
        modele->actualiser();
    });
    modele->actualiser();
    fenetre.show();
    QApplication::processEvents();

    // Par frappe, la médiane des tours ; la frappe la plus lourde fait le rapport.
    std::vector<std::vector<double>> mesures(frappes.size());
    qsizetype garde = 0;
    for (int t = 0; t < tours; ++t) {
        for (qsizetype i = 0; i < frappes.size(); ++i) {
            QElapsedTimer chrono;
            chrono.start();
            recherche->setText(frappes[i]);
            QApplication::processEvents(); // disposition différée de la vue
            liste->viewport()->repaint(); // l'image de la liste, dessinée tout de suite
            mesures[i].push_back(chrono.nsecsElapsed() / 1e6);
            garde += modele->rowCount();
        }
    }
    double pire = 0;
    QString laPlusLourde;
    for (qsizetype i = 0; i < frappes.size(); ++i) {
        const double m = bancs::mediane(mesures[i]);
        if (m > pire) {
            pire = m;
            laPlusLourde = frappes[i];
        }
    }
    std::printf("frappe la plus lourde « %s » : %.3f ms (image %.1f ms) [%lld]\n", qPrintable(laPlusLourde), pire,
                image, static_cast<long long>(garde % 7));
    std::printf("frappe_comptoir: ratio=%.3f cible<=0.1\n", pire / image);
    return 0;
}
