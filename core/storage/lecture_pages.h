#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace cerulia {

// Ce que la lecture page à page d'un fichier de base SQLite abîmé retrouve.
struct LecturePages
{
    // Valeurs JSON (objets) lues entières, dans l'ordre des pages : chaque table, sans
    // savoir laquelle (le schéma peut être perdu) ; à trier d'après leur contenu.
    QList<QJsonObject> valeurs;
    // Débuts d'enregistrements dont la suite est perdue (page de débordement abîmée ou
    // absente, cellule écrasée) : assez, parfois, pour dire ce qu'ils étaient.
    QList<QByteArray> fragments;
    int pagesIllisibles = 0; // pages qui ne se lisent ni comme b-tree ni par fouille
};

// Lit, sans SQLite, toutes les pages d'index (les tables WITHOUT ROWID) d'un fichier de
// base et de son journal WAL : chaque cellule lisible rend son enregistrement, même quand
// l'en-tête du fichier, la page du schéma ou d'autres pages sont perdus. La taille des
// pages vient de l'en-tête, du journal, ou se devine. Une page dont l'en-tête est écrasé
// est fouillée pour les objets JSON entiers qu'elle porte encore. Les pages de la liste
// libre (quand l'en-tête la donne) sont ignorées : elles tiennent des enregistrements
// effacés.
LecturePages lirePages(const QByteArray &fichier, const QByteArray &journalWal);

} // namespace cerulia
