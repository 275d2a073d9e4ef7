/*
 * Fills a frame supplied by the caller with stacked labels, leaving the value and the optional
 * line under it empty for later, and deals widgets out over a grid row by row.
 */
#include "ui/widgets/carte_chiffre.h"

#include "ui/widgets/etiquette.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cerulia {

CarteChiffre remplirCarteChiffre(QFrame *cadre, const QString &nom, const QString &libelle, const char *accent,
                                 bool avecSousLigne)
{
    CarteChiffre carte{cadre};
    cadre->setObjectName(nom);
    cadre->setProperty("role", "carteChiffre");
    auto *v = new QVBoxLayout(cadre);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(2);
    v->addWidget(etiquetteTexte(libelle, nom + QStringLiteral("Libelle"), cadre, "libelleChiffre"));
    carte.valeur = etiquetteTexte(QString(), nom + QStringLiteral("Valeur"), cadre, "valeurChiffre");
    carte.valeur->setProperty("accent", accent);
    v->addWidget(carte.valeur);
    if (avecSousLigne) {
        carte.sousLigne = etiquetteTexte(QString(), nom + QStringLiteral("SousLigne"), cadre, "discret");
        v->addWidget(carte.sousLigne);
    }
    v->addStretch(1);
    return carte;
}

void disposerEnGrille(QGridLayout *grille, const QList<QWidget *> &widgets, int colonnes)
{
    for (QWidget *w : widgets)
        grille->removeWidget(w);
    // With 3 columns, index 4 lands in row 1, column 1. colonnes must be at least 1, since it
    // divides.
    for (int i = 0; i < widgets.size(); ++i)
        grille->addWidget(widgets[i], i / colonnes, i % colonnes);
    // A QGridLayout never lowers its column count: going from 4 columns to 2, columns 2 and 3 must
    // drop to stretch 0 or they would keep their share of the width.
    for (int c = 0; c < grille->columnCount(); ++c)
        grille->setColumnStretch(c, c < colonnes ? 1 : 0);
}

} // namespace cerulia
