#pragma once

#include <QString>

namespace cerulia {

// Texte plié pour la recherche : minuscules, sans accents ni cédille, ligatures œ/æ
// écrites « oe »/« ae ». « Paracétamol » et « PARACETAMOL » donnent « paracetamol ».
// Les recherches du comptoir, du catalogue et des clients comparent des textes pliés.
QString plierTexte(const QString &texte);

} // namespace cerulia
