#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Les fichiers CSV des rapports, pour un tableur en français : UTF-8 avec BOM, « ; » entre
// les champs, virgule décimale sans groupes, textes entre guillemets quand il le faut,
// lignes terminées par CRLF.
namespace cerulia::csv {

// Un champ : tel quel, ou entre guillemets (doublés) s'il contient « ; », « " » ou un saut.
QString champ(const QString &texte);
// Un texte venu des données qu'un tableur lirait comme une formule (« = + - @ », tabulation,
// retour) reçoit une apostrophe en tête.
QString texteSur(const QString &texte);
// Un nombre : chiffres seuls, virgule décimale.
QString nombre(double valeur);
// Le fichier : une ligne par liste de champs (déjà écrits), une liste vide pour une ligne vide.
QByteArray document(const QList<QStringList> &lignes);

} // namespace cerulia::csv
