#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace cerulia {

// Écart du comptage sur l'attendu : « +500 GNF (excédent) », « -1 500 GNF (manque) »,
// « 0 GNF (caisse juste) ».
QString texteEcart(Montant compte, Montant attendu);

// Le texte de la confirmation de clôture : attendu, compté, écart.
QString questionCloture(const Caisse &caisse, Montant compte);

// Ce qu'une clôture laisse : la caisse telle qu'au moment de clôturer et le comptage ;
// gardé pour la session jusqu'à l'ouverture suivante.
struct ResumeCloture
{
    Caisse caisse;
    Montant compte;
    QString fermeAt;

    // Lignes « libellé, valeur » du résumé, dans l'ordre du ticket de fin de journée.
    QList<QPair<QString, QString>> lignes() const;
};

} // namespace cerulia
