#pragma once

#include "core/horodatage.h"

#include <QString>

namespace cerulia {

inline constexpr const char *prefixeIdLocal = "off-";

// UUID version 4, hexadécimal minuscule, sans accolades.
QString nouvelUuid();
// « off- » suivi d'un UUID : l'id d'une chose créée hors ligne.
QString nouvelIdLocal();
// Vrai quand le texte contient, n'importe où, « off- » suivi d'un UUID minuscule.
bool contientIdLocal(const QString &texte);

// Ids d'opération : millisecondes sur 15 chiffres, « - », compteur sur 6 chiffres
// (22 caractères ; leur ordre de texte est l'ordre de création). Chaque id est
// strictement plus grand que le précédent et que le plus grand id déjà stocké, même si
// l'horloge du poste recule.
class GenerateurIdsOperation
{
public:
    explicit GenerateurIdsOperation(Horloge horloge = {});

    // Le plus grand id déjà stocké (lu une fois au démarrage).
    void amorcer(const QString &plusGrandStocke);
    QString nouvelIdOperation();

private:
    Horloge m_horloge;
    qint64 m_compteur = 0;
    QString m_dernier;
};

} // namespace cerulia
