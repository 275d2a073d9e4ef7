#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

namespace cerulia {

// Texte plié pour la recherche : minuscules, sans accents ni cédille, ligatures œ/æ
// écrites « oe »/« ae ». « Paracétamol » et « PARACETAMOL » donnent « paracetamol ».
// Toutes les recherches et tous les choix (comptoir, catalogue, réception, clients)
// comparent des textes pliés.
QString plierTexte(const QString &texte);

// Ordre français d'une liste : « Érythromycine » avec les E, avant « métronidazole », la
// casse ignorée ; à textes pliés égaux, l'ordre d'origine reste (tri stable). texte(élément)
// donne le texte à classer ; chaque texte n'est plié qu'une fois.
template <typename T, typename Texte>
void trierEnFrancais(QList<T> &liste, Texte texte)
{
    QList<std::pair<QString, qsizetype>> cles;
    cles.reserve(liste.size());
    for (qsizetype i = 0; i < liste.size(); ++i)
        cles.append({plierTexte(texte(liste.at(i))), i});
    std::stable_sort(cles.begin(), cles.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<T> triee;
    triee.reserve(liste.size());
    for (const auto &c : std::as_const(cles))
        triee.append(std::move(liste[c.second]));
    liste = std::move(triee);
}

} // namespace cerulia
