// Cible : le lecteur du manifeste de mise à jour et des versions sémantiques. Un manifeste
// quelconque est lu ou refusé (ErreurManifeste) ; une version lue se compare égale à elle-même.
#include "host/manifeste_mise_a_jour.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace cerulia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QByteArray brut(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    try {
        const ManifesteMiseAJour m = lireManifeste(brut);
        if (!VersionSemantique::lire(m.version))
            std::abort(); // un manifeste accepté porte une version lisible
    } catch (const ErreurManifeste &) {
    }
    if (const auto v = VersionSemantique::lire(QString::fromUtf8(brut))) {
        if (v->comparer(*v) != 0)
            std::abort();
    }
    return 0;
}
