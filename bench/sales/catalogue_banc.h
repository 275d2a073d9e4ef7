/*
 * Makes the product list that the search benches filter, computed from the index alone so that
 * runs compare, and the median that sums up their timings.
 */
#pragma once

#include "core/api/enregistrements_officine.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace cerulia::bancs {

// Un catalogue de n produits aux noms proches, quelques retirés, des ruptures.
inline QList<Medicament> catalogue(int n)
{
    const QStringList noms = {"Paracétamol", "Amoxicilline", "Ibuprofène", "Métronidazole", "Oméprazole",
                              "Ciprofloxacine", "Artéméther", "Quinine", "Cotrimoxazole", "Diclofénac"};
    QList<Medicament> c;
    c.reserve(n);
    for (int i = 0; i < n; ++i) {
        Medicament m;
        m.id = QStringLiteral("p%1").arg(i);
        // For i = 905: noms[5], then 100 + 5, giving « Ciprofloxacine 105 mg lot 905 ».
        m.libelle = QStringLiteral("%1 %2 mg lot %3").arg(noms[i % noms.size()]).arg(100 + i % 900).arg(i);
        // Shifted by three names, so a product's dci differs from the name in its libelle.
        m.dci = noms[(i + 3) % noms.size()];
        m.dosage = QStringLiteral("%1 mg").arg(100 + i % 900);
        m.prix = 500 + i;
        m.stock = i % 50;
        m.seuilAlerte = 5;
        m.necessiteOrdonnance = i % 7 == 0;
        m.statut = i % 97 == 0 ? QStringLiteral("RETIRE") : QStringLiteral("ACTIF");
        c.append(m);
    }
    return c;
}

inline double mediane(std::vector<double> v)
{
    // Needs at least one value. With an even count the upper middle is kept: index 10 of 20.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace cerulia::bancs
