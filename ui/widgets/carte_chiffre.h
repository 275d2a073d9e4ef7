#pragma once

#include <QList>
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QWidget;

namespace cerulia {

// Carte à chiffre (tableau de bord, rapports) : petit libellé gris, grande valeur en gras
// dans une couleur d'accent (« marque », « ambre », « rouge »), sous-ligne grise si demandée.
// Le cadre est fourni par l'appelant (une carte simple, ou une carte qui mène à une page).
struct CarteChiffre
{
    QFrame *cadre = nullptr;
    QLabel *valeur = nullptr;
    QLabel *sousLigne = nullptr; // nul sans sous-ligne
};
CarteChiffre remplirCarteChiffre(QFrame *cadre, const QString &nom, const QString &libelle, const char *accent = "marque",
                                 bool avecSousLigne = false);

// Range les widgets dans la grille, colonnes par rangée, dans l'ordre donné.
void disposerEnGrille(QGridLayout *grille, const QList<QWidget *> &widgets, int colonnes);

} // namespace cerulia
