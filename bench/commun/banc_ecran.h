#pragma once

// Le socle des bancs d'écran : l'application hors écran (si rien d'autre n'est demandé) et
// thème appliqué, puis la frappe dans une recherche comme l'écran la vit (filtre, modèle,
// disposition différée de la vue, dessin immédiat de ses rangées), chaque frappe prise
// plusieurs tours ; la médiane d'une frappe, la plus lourde fait le rapport.

#include "sales/catalogue_banc.h"
#include "ui/widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace cerulia::bancs {

// Avant la création de l'application : la plate-forme se choisit à ce moment-là.
inline int horsEcranParDefaut()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return 0;
}

struct ApplicationBanc : QApplication
{
    ApplicationBanc(int &argc, char **argv) : QApplication((horsEcranParDefaut(), argc), argv) { appliquerTheme(*this); }
};

struct PireFrappe
{
    QString texte;
    double ms = 0;
    qsizetype garde = 0; // rangées vues : le travail ne peut pas être retiré par l'optimiseur
};

// Chaque texte de frappes mis dans le champ, tours fois ; la vue relit son modèle par le
// branchement que le banc a fait sur textChanged, comme sur la page.
inline PireFrappe mesurerFrappes(QLineEdit &champ, QAbstractItemView &vue, const QStringList &frappes, int tours = 20)
{
    std::vector<std::vector<double>> mesures(frappes.size());
    PireFrappe pire;
    for (int t = 0; t < tours; ++t) {
        for (qsizetype i = 0; i < frappes.size(); ++i) {
            QElapsedTimer chrono;
            chrono.start();
            champ.setText(frappes[i]);
            QApplication::processEvents(); // disposition différée de la vue
            vue.viewport()->repaint(); // les rangées visibles, dessinées tout de suite
            mesures[i].push_back(chrono.nsecsElapsed() / 1e6);
            pire.garde += vue.model()->rowCount();
        }
    }
    for (qsizetype i = 0; i < frappes.size(); ++i) {
        const double m = mediane(mesures[i]);
        if (m > pire.ms) {
            pire.ms = m;
            pire.texte = frappes[i];
        }
    }
    return pire;
}

// Le détail, puis la ligne « nom: ratio=<pire/image> cible<=<cible> ».
inline void rapporterFrappe(const char *nom, const PireFrappe &pire, double image, double cible)
{
    std::printf("frappe la plus lourde « %s » : %.3f ms (image %.1f ms) [%lld]\n", qPrintable(pire.texte), pire.ms,
                image, static_cast<long long>(pire.garde % 7));
    std::printf("%s: ratio=%.3f cible<=%g\n", nom, pire.ms / image, cible);
}

} // namespace cerulia::bancs
