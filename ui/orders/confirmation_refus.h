#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace cerulia {

// Ce que la boîte de refus demande.
struct DemandeRefus
{
    QString question; // ce qui sera perdu, en clair
    QString libelleRefus; // le bouton qui refuse, en rouge
    bool avecMotif = false; // le serveur porte un motif : un champ facultatif est offert
};

// Un refus ne se défait pas et le patient perd sa commande : il se confirme. La boîte
// (« confirmationRefus ») s'ouvre sans boucle imbriquée ; « Garder la commande » a le
// focus et est le bouton par défaut, Échap et la fermeture gardent aussi. La suite reçoit
// le motif saisi (rogné, vide s'il n'y en a pas) quand le refus est confirmé, rien sinon.
void demanderRefus(QWidget *parent, const DemandeRefus &demande, std::function<void(std::optional<QString> motif)> suite);

} // namespace cerulia
