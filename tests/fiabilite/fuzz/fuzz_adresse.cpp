// Cible : la lecture de l'adresse du serveur saisie par l'utilisateur. Une adresse normalisée
// se normalise en elle-même.
#include "core/transport/adresse_serveur.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace cerulia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QString saisie = QString::fromUtf8(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    const QString adresse = normaliserAdresse(saisie);
    if (!adresse.isEmpty() && normaliserAdresse(adresse) != adresse)
        std::abort();
    return 0;
}
