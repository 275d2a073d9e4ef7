#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace cerulia {

// Version au sens du versionnage sémantique : majeur.mineur.correctif[-préversion][+construction].
struct VersionSemantique
{
    quint64 majeur = 0, mineur = 0, correctif = 0;
    QStringList preversion; // identifiants séparés par « . » ; vide pour une version finale

    static std::optional<VersionSemantique> lire(const QString &texte);
    // < 0, 0 ou > 0 ; la construction (« +… ») ne compte pas.
    int comparer(const VersionSemantique &autre) const;
};

// Manifeste refusé, mal formé, sans paquet pour ce poste : le message sert au diagnostic.
class ErreurManifeste : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PaquetMiseAJour
{
    QUrl url;
    QByteArray signature; // texte Base64 du fichier de signature minisign
};

struct ManifesteMiseAJour
{
    QString version;
    std::optional<QString> notes;
    std::optional<QString> date;
    PaquetMiseAJour paquet;
    QByteArray brut;
};

// Cibles cherchées, dans l'ordre : la générique puis celle de l'installateur.
inline constexpr const char *cibleMiseAJour = "windows-x86_64";
inline constexpr const char *cibleInstallateur = "windows-x86_64-nsis";

// Lit et contrôle un manifeste : version sémantique, date valide quand elle est donnée,
// paquet de ce poste (ou forme à paquet unique) en https, signature en Base64 valide.
ManifesteMiseAJour lireManifeste(const QByteArray &corps);

} // namespace cerulia
