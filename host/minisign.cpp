/*
 * Parses minisign public keys and detached signatures, then checks a package against them with
 * libsodium's Ed25519 functions. Input is Base64 twice over: the whole file is encoded, and so are
 * the key and signature lines inside it. The readers check prefixes and exact lengths before
 * filling fixed-size arrays, so the verifiers need no length checks of their own. Checking a
 * content starts with its trusted comment, which also compares key identifiers and initialises
 * libsodium. Refusals leave as ErreurMinisign.
 */
#include "host/minisign.h"

#include <QList>
#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>

namespace cerulia::minisign {

namespace {

void initialiserSodium()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0)
        throw ErreurMinisign("libsodium ne s’initialise pas");
}

// Base64 strict : un caractère étranger refuse le tout au lieu d'être ignoré.
QByteArray decoderBase64(const QByteArray &texte, const char *quoi)
{
    // Strict decoding would reject a final newline, hence the trim before it.
    auto resultat = QByteArray::fromBase64Encoding(texte.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!resultat)
        throw ErreurMinisign(std::string(quoi) + " : Base64 invalide");
    return *resultat;
}

QList<QByteArray> lignes(const QByteArray &fichier)
{
    QList<QByteArray> resultat;
    for (QByteArray ligne : fichier.split('\n')) {
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        // Blank lines are dropped, so the readers' indexes count non-blank lines. The trim serves
        // only this test: the line keeps its spaces, because the trusted comment must match the
        // signed bytes exactly.
        if (!ligne.trimmed().isEmpty())
            resultat.append(ligne);
    }
    return resultat;
}

template <std::size_t N>
void copier(std::array<unsigned char, N> &dest, const QByteArray &src, qsizetype debut)
{
    // No bounds are checked here; the caller must already know that src holds at least debut + N
    // bytes.
    std::copy_n(reinterpret_cast<const unsigned char *>(src.constData()) + debut, N, dest.begin());
}

} // namespace

ClePublique lireClePublique(const QByteArray &base64Fichier)
{
    const QList<QByteArray> l = lignes(decoderBase64(base64Fichier, "clé publique"));
    if (l.size() < 2 || !l[0].startsWith("untrusted comment:"))
        throw ErreurMinisign("clé publique : format inconnu");
    const QByteArray octets = decoderBase64(l[1], "clé publique");
    // 42 bytes = 2 for the algorithm, 8 for the identifier and 32 for the key, which gives the
    // offsets 2 and 10 below.
    if (octets.size() != 42 || !octets.startsWith("Ed"))
        throw ErreurMinisign("clé publique : algorithme ou longueur inconnus");
    ClePublique cle;
    copier(cle.identifiant, octets, 2);
    copier(cle.cle, octets, 10);
    return cle;
}

Signature lireSignature(const QByteArray &base64Fichier)
{
    const QList<QByteArray> l = lignes(decoderBase64(base64Fichier, "signature"));
    static const QByteArray prefixe("trusted comment: ");
    // The size test comes first so that l[0] to l[3] exist when they are read.
    if (l.size() < 4 || !l[0].startsWith("untrusted comment:") || !l[2].startsWith(prefixe))
        throw ErreurMinisign("signature : format inconnu");
    const QByteArray octets = decoderBase64(l[1], "signature");
    // 74 bytes = 2 for the algorithm, 8 for the identifier and 64 for the signature.
    if (octets.size() != 74 || !(octets.startsWith("ED") || octets.startsWith("Ed")))
        throw ErreurMinisign("signature : algorithme ou longueur inconnus");
    const QByteArray globale = decoderBase64(l[3], "signature globale");
    if (globale.size() != 64)
        throw ErreurMinisign("signature globale : longueur inconnue");
    Signature s;
    s.prehachee = octets.startsWith("ED");
    copier(s.identifiant, octets, 2);
    copier(s.signature, octets, 10);
    // The signed text starts after the prefix, including its final space; keeping the prefix would
    // make the global signature fail.
    s.commentaireConfiance = l[2].mid(prefixe.size());
    copier(s.signatureGlobale, globale, 0);
    return s;
}

void verifierCommentaire(const ClePublique &cle, const Signature &signature)
{
    initialiserSodium();
    // The identifier only gives a clearer error for the wrong key; the proof is the signature
    // check below.
    if (cle.identifiant != signature.identifiant)
        throw ErreurMinisign("signature faite avec une autre clé (identifiant différent)");
    // La signature globale couvre la signature du contenu suivie du commentaire.
    QByteArray message(reinterpret_cast<const char *>(signature.signature.data()), 64);
    message += signature.commentaireConfiance;
    if (crypto_sign_verify_detached(signature.signatureGlobale.data(),
                                    reinterpret_cast<const unsigned char *>(message.constData()),
                                    static_cast<unsigned long long>(message.size()), cle.cle.data())
        != 0)
        throw ErreurMinisign("commentaire de confiance non signé par la clé");
}

void verifierContenu(const ClePublique &cle, const Signature &signature, const QByteArray &contenu)
{
    // Must stay first: it initialises libsodium before the hashing below and throws if the comment
    // is not signed.
    verifierCommentaire(cle, signature);
    const auto *donnees = reinterpret_cast<const unsigned char *>(contenu.constData());
    int verdict = -1;
    if (signature.prehachee) {
        // Empreinte par morceaux : pas de copie du paquet, le fil principal reste libre.
        crypto_generichash_state etat;
        std::array<unsigned char, crypto_generichash_BYTES_MAX> empreinte{};
        // The digest length is part of the BLAKE2b parameters, so init and final must receive the
        // same size, here 64.
        crypto_generichash_init(&etat, nullptr, 0, empreinte.size());
        constexpr qsizetype morceau = 1 << 20;
        // A content of 2.5 MiB is hashed as 1 + 1 + 0.5 MiB. An empty content skips the loop and
        // gets the digest of zero bytes.
        for (qsizetype debut = 0; debut < contenu.size(); debut += morceau)
            crypto_generichash_update(&etat, donnees + debut,
                                      static_cast<unsigned long long>(std::min(morceau, contenu.size() - debut)));
        crypto_generichash_final(&etat, empreinte.data(), empreinte.size());
        verdict = crypto_sign_verify_detached(signature.signature.data(), empreinte.data(), empreinte.size(),
                                              cle.cle.data());
    } else {
        verdict = crypto_sign_verify_detached(signature.signature.data(), donnees,
                                              static_cast<unsigned long long>(contenu.size()), cle.cle.data());
    }
    if (verdict != 0)
        throw ErreurMinisign("le contenu ne correspond pas à sa signature");
}

QString champCommentaire(const QByteArray &commentaire, const QString &nom)
{
    const QString texte = QString::fromUtf8(commentaire);
    // The name must start the text or follow whitespace, and the value stops at the next
    // whitespace: "version" in "version:0.2.1 fichier:a.exe" gives "0.2.1", while "sion" finds
    // nothing. Escaping keeps the name literal.
    const QRegularExpression motif(QStringLiteral("(?:^|\\s)%1:(\\S+)").arg(QRegularExpression::escape(nom)));
    const auto m = motif.match(texte);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace cerulia::minisign
