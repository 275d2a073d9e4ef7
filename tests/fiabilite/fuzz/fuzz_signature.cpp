// Cible : la lecture des fichiers de signature et de clé publique minisign (texte Base64), et
// le champ du commentaire de confiance. Toute entrée est lue ou refusée (ErreurMinisign).
#include "host/minisign.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>

using namespace cerulia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    static const bool pret = sodium_init() >= 0;
    if (!pret)
        return 0;
    const QByteArray brut(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    try {
        const minisign::Signature s = minisign::lireSignature(brut);
        static_cast<void>(minisign::champCommentaire(s.commentaireConfiance, QStringLiteral("version")));
        // Une clé quelconque ne valide pas une signature lue : le contrôle lève, sans plantage.
        minisign::ClePublique cle;
        minisign::verifierContenu(cle, s, brut);
    } catch (const minisign::ErreurMinisign &) {
    }
    try {
        static_cast<void>(minisign::lireClePublique(brut));
    } catch (const minisign::ErreurMinisign &) {
    }
    return 0;
}
