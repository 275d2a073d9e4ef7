#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <stdexcept>

namespace cerulia::minisign {

// Refus d'une clé, d'une signature ou d'un contenu : le message dit pourquoi (diagnostic).
class ErreurMinisign : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Clé publique minisign : identifiant (8 octets) et clé Ed25519.
struct ClePublique
{
    std::array<unsigned char, 8> identifiant{};
    std::array<unsigned char, 32> cle{};
};

// Signature minisign : « ED » (empreinte BLAKE2b-512 du contenu signée) ou l'ancienne
// forme « Ed » (contenu signé tel quel), avec le commentaire de confiance et sa signature.
struct Signature
{
    bool prehachee = true;
    std::array<unsigned char, 8> identifiant{};
    std::array<unsigned char, 64> signature{};
    QByteArray commentaireConfiance;
    std::array<unsigned char, 64> signatureGlobale{};
};

// Lit le texte Base64 d'un fichier de clé publique (ligne de commentaire, puis la clé).
ClePublique lireClePublique(const QByteArray &base64Fichier);

// Lit le texte Base64 d'un fichier de signature (quatre lignes).
Signature lireSignature(const QByteArray &base64Fichier);

// Identifiant de clé identique, commentaire de confiance signé par la clé ; lève sinon.
void verifierCommentaire(const ClePublique &cle, const Signature &signature);

// Tout le contrôle : commentaire, puis contenu (empreinte calculée par morceaux). Lève
// ErreurMinisign au moindre écart. Sans état partagé : peut tourner hors du fil principal.
void verifierContenu(const ClePublique &cle, const Signature &signature, const QByteArray &contenu);

// Valeur du champ « nom: » du commentaire de confiance (« version:0.2.1 fichier:… »), vide sinon.
QString champCommentaire(const QByteArray &commentaire, const QString &nom);

} // namespace cerulia::minisign
