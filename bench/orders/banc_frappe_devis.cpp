// Une frappe dans la recherche du devis d'une ordonnance sur 10 000 produits, comme la page
// la vit : filtre plié et incrémental, remise à zéro du modèle, dessin des rangées visibles.
// Le rapport est pris sur une image de 16 ms : une frappe doit y tenir.

#include "commun/banc_ecran.h"
#include "ui/orders/liste_devis.h"
#include "ui/orders/logique_commande.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace cerulia;

namespace {

constexpr int produits = 10000;
constexpr double image = 16.0;
// Une recherche tapée puis effacée, une autre, des majuscules accentuées, un dosage.
const QStringList frappes = {"p", "pa", "par", "para", "parac", "paracé", "parac", "para", "par", "pa", "p", "",
                             "A", "AM", "AMO", "AMOX", "", "5", "50", "500", "500 ", "500 m", "500 mg", ""};

} // namespace

int main(int argc, char **argv)
{
    bancs::ApplicationBanc app(argc, argv);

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

    bancs::rapporterFrappe("devis_frappe_10k", bancs::mesurerFrappes(*recherche, *liste, frappes), image, 1);
    return 0;
}
