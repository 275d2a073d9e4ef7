#pragma once

#include <QString>

class QAbstractItemModel;
class QPushButton;
class QTableView;
class QWidget;

namespace cerulia {

// Les listes des pages (journal des ventes, clients…) : un tableau sans sélection ni
// défilement propre, aussi haut que ses rangs (c'est la page qui défile), dont la dernière
// colonne porte des boutons-liens atteints au clavier.
QTableView *creerTableListe(const QString &nom, QAbstractItemModel *modele, int colonneExtensible, QWidget *parent);
// Après chaque chargement : hauteur de la tête et des rangs, et largeur de la colonne des
// actions, celle de sa cellule la plus large (la vue ne mesure pas les widgets posés).
void ajusterTable(QTableView *table, int colonneActions);
// Un bouton-lien de la colonne d'actions, marqué de l'id de sa ligne (propriété « ligneId »).
QPushButton *boutonLien(const QString &texte, const QString &nom, const QString &id, QWidget *parent);
// Une cellule d'actions alignée à droite ; l'appelant y ajoute ses liens puis la pose.
QWidget *celluleActions(QWidget *parent = nullptr);

} // namespace cerulia
