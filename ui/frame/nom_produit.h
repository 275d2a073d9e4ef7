#pragma once

#include "core/api/enregistrements_officine.h"

#include <QString>

namespace cerulia {

// Libellé suivi du dosage quand il y en a un : deux produits au même libellé (« Aciclovir
// comprimé » 200 mg et 800 mg) restent distincts partout où on les choisit.
inline QString libelleEtDosage(const Medicament &m)
{
    const QString dosage = m.dosage.value_or(QString()).trimmed();
    return dosage.isEmpty() ? m.libelle : m.libelle + QLatin1Char(' ') + dosage;
}

} // namespace cerulia
