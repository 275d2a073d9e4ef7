#pragma once

#include "core/api/enregistrements_commandes.h"

#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

// Ce que le tableau de bord montre des commandes en ligne, sans widgets.
namespace tableau {

inline constexpr int urgentesMontrees = 5;

// Commandes à traiter : les urgentes (toutes, même au-delà des cinq montrées) et celles à
// confirmer.
int commandesATraiter(const TableauDeBord &t);
// « 🔔 3 commandes en ligne à traiter » ; « commande » sans « s » pour 1.
QString enteteCommandes(int nombre);
// La ligne des commandes routées à confirmer ; vide quand il n'y en a aucune.
QString ligneConfirmation(int aConfirmer);
// Les cinq premières urgentes, dans l'ordre donné.
QList<Commande> urgentesAffichees(const TableauDeBord &t);

// Le nombre de commandes à traiter, lecture après lecture : un avis par hausse, jamais à
// la première lecture (elle ne sert que de référence).
class HausseCommandes
{
public:
    bool lire(int compte)
    {
        const bool hausse = m_dernier && compte > *m_dernier;
        m_dernier = compte;
        return hausse;
    }

private:
    std::optional<int> m_dernier;
};

} // namespace tableau

} // namespace cerulia
