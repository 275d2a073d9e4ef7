/*
 * Computes the counts and texts of the dashboard's order block from data already read, with no
 * widget or stored state.
 */
#include "ui/orders/tableau_de_bord.h"

namespace cerulia::tableau {

int commandesATraiter(const TableauDeBord &t)
{
    return int(t.commandesUrgentes.size()) + t.commandesAConfirmer;
}

QString enteteCommandes(int nombre)
{
    // The plural starts at 2, so both 0 and 1 give "commande".
    return QStringLiteral("🔔 %1 commande%2 en ligne à traiter").arg(nombre).arg(nombre > 1 ? QStringLiteral("s") : QString());
}

QString ligneConfirmation(int aConfirmer)
{
    if (aConfirmer <= 0)
        return {};
    return QStringLiteral("⏱️ %1 commande(s) en attente de votre confirmation — elles seront redirigées vers une autre "
                          "pharmacie si vous ne répondez pas.")
        .arg(aConfirmer);
}

QList<Commande> urgentesAffichees(const TableauDeBord &t)
{
    // mid() stops at the end of the list, so fewer than five urgent orders are returned as they
    // are.
    return t.commandesUrgentes.mid(0, urgentesMontrees);
}

} // namespace cerulia::tableau
