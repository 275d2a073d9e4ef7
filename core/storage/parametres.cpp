/*
 * Stores text settings under text keys, either in an INI file through QSettings or in an in-memory
 * hash. Reads, writes and removals in both stores first call verifier(), which throws
 * ErreurParametres, so a failing store is not mistaken for a missing key. For the file store,
 * changes then go through enregistrer(), which flushes them to disk, checks the outcome and
 * restricts access.
 */
#include "core/storage/parametres.h"

#include "core/storage/droits_fichiers.h"
#include "identite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace cerulia {

namespace {

// Organisation and application names both go into the INI path, so an empty one is replaced by the
// built-in constant.
QString nomOuDefaut(const QString &nom, const char *defaut)
{
    return nom.isEmpty() ? QString::fromUtf8(defaut) : nom;
}

} // namespace

ParametresIni::ParametresIni()
    : m_reglages(std::make_unique<QSettings>(
          QSettings::IniFormat, QSettings::UserScope,
          nomOuDefaut(QCoreApplication::organizationName(), identite::organisation),
          nomOuDefaut(QCoreApplication::applicationName(), identite::nomProduit)))
    , m_dossierPropre(true)
{
}

// Leaves m_dossierPropre false, so enregistrer() restricts the file but not the folder the caller
// chose.
ParametresIni::ParametresIni(const QString &fichier)
    : m_reglages(std::make_unique<QSettings>(fichier, QSettings::IniFormat))
{
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
ParametresIni::~ParametresIni() = default;

QString ParametresIni::fichier() const
{
    return m_reglages->fileName();
}

void ParametresIni::verifier() const
{
    if (m_reglages->status() != QSettings::NoError)
        throw ErreurParametres("Réglages illisibles.");
}

std::optional<QString> ParametresIni::lire(const QString &cle) const
{
    verifier();
    if (!m_reglages->contains(cle))
        return std::nullopt;
    return m_reglages->value(cle).toString();
}

void ParametresIni::enregistrer()
{
    // setValue() and remove() only change QSettings in memory; sync() writes them out but returns
    // nothing, so a failure shows only in status().
    m_reglages->sync();
    if (m_reglages->status() != QSettings::NoError)
        throw ErreurParametres("Réglages : écriture impossible.");
    // QSettings crée son fichier (et son dossier) lisibles par tous : réservés à l'utilisateur.
    const QString fichier = m_reglages->fileName();
    restreindreFichier(fichier);
    // Le dossier n'est restreint que s'il est celui du programme (pas un dossier donné).
    if (m_dossierPropre)
        creerDossierPrive(QFileInfo(fichier).absolutePath());
}

void ParametresIni::ecrire(const QString &cle, const QString &valeur)
{
    verifier();
    m_reglages->setValue(cle, valeur);
    enregistrer();
}

void ParametresIni::supprimer(const QString &cle)
{
    verifier();
    m_reglages->remove(cle);
    enregistrer();
}

bool ParametresIni::contient(const QString &cle) const
{
    verifier();
    return m_reglages->contains(cle);
}

void ParametresMemoire::verifier() const
{
    if (m_enPanne)
        throw ErreurParametres("Réglages illisibles.");
}

std::optional<QString> ParametresMemoire::lire(const QString &cle) const
{
    verifier();
    // One lookup separates a missing key (nullopt) from a stored empty string.
    const auto it = m_valeurs.constFind(cle);
    if (it == m_valeurs.constEnd())
        return std::nullopt;
    return *it;
}

void ParametresMemoire::ecrire(const QString &cle, const QString &valeur)
{
    verifier();
    m_valeurs.insert(cle, valeur);
}

void ParametresMemoire::supprimer(const QString &cle)
{
    verifier();
    m_valeurs.remove(cle);
}

bool ParametresMemoire::contient(const QString &cle) const
{
    verifier();
    return m_valeurs.contains(cle);
}

} // namespace cerulia
