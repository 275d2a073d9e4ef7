// Une frappe dans la recherche du catalogue, comme l'écran la vit (10 000 produits ; la
// grille d'une grande officine, 50 000, est le même banc construit avec d'autres valeurs) :
// filtre, remise à zéro du modèle, disposition de la grille et dessin des cartes visibles.
// Le rapport est pris sur la durée d'une image à 60 Hz (16,7 ms) : une frappe doit y tenir.

#include "commun/banc_ecran.h"
#include "ui/widgets/chargeur_images.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/vue_cartes.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QVBoxLayout>

using namespace cerulia;

namespace {

// Le nombre de produits et le nom du banc viennent de la construction.
#ifndef CERULIA_BANC_PRODUITS
#define CERULIA_BANC_PRODUITS 10000
#define CERULIA_BANC_NOM "recherche_catalogue"
#endif
constexpr int produits = CERULIA_BANC_PRODUITS;
constexpr double image = 1000.0 / 60.0;
const QStringList frappes = {"a", "am", "amo", "amox", "amoxi", "amox", "amo", "am", "a", "",
                             "3", "34", "340", "34", "3", ""};

} // namespace

int main(int argc, char **argv)
{
    bancs::ApplicationBanc app(argc, argv);

    QList<Medicament> liste = bancs::catalogue(produits);
    for (int i = 0; i < liste.size(); ++i)
        liste[i].codeBarre = QStringLiteral("340093%1").arg(i, 7, 10, QLatin1Char('0'));
    ModeleCatalogue modele;
    modele.definirProduits(liste);
    QNetworkAccessManager reseau;
    ChargeurImages chargeur(reseau, QString());
    QWidget fenetre;
    fenetre.resize(1280, 900);
    auto *v = new QVBoxLayout(&fenetre);
    auto *recherche = new QLineEdit(&fenetre);
    // Sans adresse, aucune image n'est demandée : le repli est dessiné, comme sans photo.
    auto *grille = new VueCartes(modele, chargeur, [](const Medicament &) { return QString(); }, &fenetre);
    v->addWidget(recherche);
    v->addWidget(grille, 1);
    QObject::connect(recherche, &QLineEdit::textChanged, recherche,
                     [&](const QString &texte) { modele.definirRecherche(texte); });
    fenetre.show();
    QApplication::processEvents();

    bancs::rapporterFrappe(CERULIA_BANC_NOM, bancs::mesurerFrappes(*recherche, *grille, frappes), image, 1);
    return 0;
}
