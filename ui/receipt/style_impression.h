#pragma once

#include <QPageSize>
#include <QString>

namespace cerulia {

// Les règles d'impression d'un format : géométrie de la page et feuille de style du document.
// Longueurs en px : 1/96 de pouce.
struct StyleImpression
{
    QString format;
    bool ticket = true;
    double largeurMm = 80; // largeur du papier
    QPageSize::PageSizeId page = QPageSize::Custom; // A4 ou A5 ; Custom pour un ticket
    double margePageMm = 0;
    double margeHautBasMm = 3; // marge intérieure du corps
    double margeCotesMm = 3;
    int tailleTexte = 11;
    QString css;
};

// Un code inconnu reçoit les règles de « 80mm ».
StyleImpression styleImpression(const QString &format);

double millimetresEnPixels(double mm);
double pixelsEnMillimetres(double px);

} // namespace cerulia
