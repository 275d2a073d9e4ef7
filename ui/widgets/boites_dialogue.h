#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace cerulia {

// Boîtes du système (message, confirmation, question à saisir), toujours ouvertes sans
// boucle d'évènements imbriquée : l'appel rend la main aussitôt et la suite est appelée à
// la fermeture. Si le parent disparaît avant, la boîte part avec lui et la suite n'est
// jamais appelée. Tout texte y est affiché en texte brut (les données du serveur aussi).
// Noms d'objet, pour le thème et pour les tests qui répondent par script :
//   « boiteMessage », « boiteConfirmation », « boiteInvite » (champ « champInvite »).

// Message d'information avec « OK ».
void afficherMessage(QWidget *parent, const QString &texte, std::function<void()> suite = {});

// Confirmation « OK » / « Annuler » ; « Annuler » est le bouton par défaut, si bien qu'un
// Entrée de douchette ne confirme jamais une action. La suite reçoit vrai pour « OK ».
void demanderConfirmation(QWidget *parent, const QString &texte, std::function<void(bool)> suite);

// Question avec un champ prérempli ; la suite reçoit le texte saisi (non rogné), ou rien
// quand la boîte est annulée (« Annuler », Échap, fermeture).
void demanderTexte(QWidget *parent, const QString &question, const QString &prerempli,
                   std::function<void(std::optional<QString>)> suite);

} // namespace cerulia
