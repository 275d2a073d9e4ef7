#pragma once

#include "core/api/enregistrements_officine.h"
#include "ui/widgets/recherche_texte.h"

#include <QString>

#include <optional>

namespace cerulia {

// Libellé suivi du dosage quand il y en a un : deux produits au même libellé (« Aciclovir
// comprimé » 200 mg et 800 mg) restent distincts partout où on les choisit. Un libellé qui
// porte déjà son dosage (« Paracétamol 500 mg comprimé ») ne le répète pas.
inline QString libelleEtDosage(const QString &libelle, const std::optional<QString> &dosageConnu)
{
    const QString dosage = dosageConnu.value_or(QString()).trimmed();
    if (dosage.isEmpty() || plierTexte(libelle).contains(plierTexte(dosage)))
        return libelle;
    return libelle + QLatin1Char(' ') + dosage;
}

inline QString libelleEtDosage(const Medicament &m)
{
    return libelleEtDosage(m.libelle, m.dosage);
}

} // namespace cerulia
