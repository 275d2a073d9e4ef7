// Une frappe dans la recherche du devis d'une ordonnance sur 10 000 produits, comme la page
// la vit : filtre plié et incrémental, remise à zéro du modèle, dessin des rangées visibles.
// Le rapport est pris sur une image de 16 ms : une frappe doit y tenir.

#include "sales/catalogue_banc.h"
#include "ui/widgets/theme.h"
#include "ui/orders/liste_devis.h"
#include "ui/orders/logique_commande.h"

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
constexpr double image = 16.0;
// Une recherche tapée puis effacée, une autre, des majuscules accentuées, un dosage.
const QStringList frappes = {"p", "pa", "par", "para", "parac", "paracé", "parac", "para", "par", "pa", "p", "",
                             "A", "AM", "AMO", "AMOX", "", "5", "50", "500", "500 ", "500 m", "500 mg", ""};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    appliquerTheme(app);

    LogiqueCommande logique;
    logique.definirProduits(bancs::catalogue(produits));
    ModeleProduitsDevis modele(logique);
    modele.actualiser();
    QWidget fenetre;
    fenetre.resize(900, 700);
    auto *v = new QVBoxLayout(&fenetre);
    auto *recherche = new QLineEdit(&fenetre);
    auto *liste = new ListeProduitsDevis(&fenetre);
    liste->setModel(&modele);
    liste->setFixedHeight(220); // comme sur la page
    v->addWidget(recherche);
    v->addWidget(liste);
    v->addStretch(1);
    QObject::connect(recherche, &QLineEdit::textChanged, recherche, [&](const QString &texte) {
        logique.definirRecherche(texte);
        modele.actualiser();
    });
    fenetre.show();
    QApplication::processEvents();

    std::vector<std::vector<double>> mesures(frappes.size());
    qsizetype garde = 0;
    for (int t = 0; t < tours; ++t) {
        for (qsizetype i = 0; i < frappes.size(); ++i) {
            QElapsedTimer chrono;
            chrono.start();
            recherche->setText(frappes[i]);
            QApplication::processEvents(); // disposition différée de la vue
            liste->viewport()->repaint(); // les rangées visibles, dessinées tout de suite
            mesures[i].push_back(chrono.nsecsElapsed() / 1e6);
            garde += modele.rowCount();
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
    std::printf("frappe la plus lourde « %s » : %.3f ms (image %.0f ms) [%lld]\n", qPrintable(laPlusLourde), pire, image,
                static_cast<long long>(garde % 7));
    std::printf("devis_frappe_10k: ratio=%.3f cible<=1\n", pire / image);
    return 0;
}
