/*
 * Holds the state behind the receipt settings: format, ticket options, user message and logo
 * retrieval status. Changes are written to the settings store, and a failed write becomes a
 * message instead of an exception reaching the caller. m_versionApercu grows when the preview has
 * to be redone. Logo retrieval starts with commencerRecuperationLogo() and ends with either
 * logoRecupere() or recuperationLogoEchouee().
 */
#include "ui/admin/logique_parametres.h"

#include "core/storage/parametres.h"
#include "core/transport/erreurs.h"

namespace cerulia {

namespace {

// Repli pour un échec sans texte fait pour l’utilisateur (jamais le détail technique).
const QString texteReglagesRefuses = QStringLiteral("Réglages : écriture impossible.");

} // namespace

// The store is kept by reference and must outlive this object.
LogiqueParametres::LogiqueParametres(Parametres &parametres)
    : m_parametres(parametres)
    , m_format(lireFormatFacture(parametres))
    , m_options(lireOptionsTicket(parametres))
{
}

QString LogiqueParametres::noteLogo() const
{
    return m_recuperationLogo ? QStringLiteral("Récupération du logo…")
                              : QStringLiteral("Utilise le logo de l'onglet Profil, en haut du ticket.");
}

int LogiqueParametres::largeurApercu(const QString &format)
{
    if (format == QLatin1String("58mm"))
        return 230;
    if (format == QLatin1String("80mm"))
        return 300;
    // Formats other than the two roll widths have no fixed preview width, which -1 signals.
    return -1;
}

bool LogiqueParametres::choisirFormat(const QString &code)
{
    m_message.clear();
    try {
        enregistrerFormatFacture(m_parametres, code);
    } catch (...) {
        m_message = messagePourUtilisateur(std::current_exception(), texteReglagesRefuses);
        return false;
    }
    // Reached only if the write did not throw, so a refused format leaves both the current one and
    // the preview version unchanged.
    m_format = code;
    ++m_versionApercu;
    return true;
}

bool LogiqueParametres::enregistrerOptions()
{
    bool ok = true;
    try {
        enregistrerOptionsTicket(m_parametres, m_options);
        m_message.clear();
    } catch (...) {
        // L'aperçu se refait quand même : il montre ce qui est réellement enregistré.
        m_message = messagePourUtilisateur(std::current_exception(), texteReglagesRefuses);
        ok = false;
    }
    ++m_versionApercu;
    return ok;
}

void LogiqueParametres::modifierTextes(const QString &entete, const QString &pied)
{
    m_options.entete = entete;
    m_options.pied = pied;
    // If the write fails, the new texts stay in m_options and go out again with the next save.
    enregistrerOptions();
}

void LogiqueParametres::retirerLogo()
{
    m_message.clear();
    // Only the flag changes; logoDataUrl keeps its content.
    m_options.logoSurTicket = false;
    enregistrerOptions();
}

void LogiqueParametres::commencerRecuperationLogo()
{
    m_message.clear();
    m_recuperationLogo = true;
}

bool LogiqueParametres::logoRecupere(const QString &dataUrl)
{
    m_recuperationLogo = false;
    // enregistrerOptions() writes m_options itself, so the new logo must be put there first. This
    // copy restores the previous options if the write fails, while the error message remains.
    const OptionsTicket avant = m_options;
    m_options.logoSurTicket = true;
    m_options.logoDataUrl = dataUrl;
    if (enregistrerOptions())
        return true;
    m_options = avant;
    return false;
}

void LogiqueParametres::recuperationLogoEchouee(const QString &message)
{
    // Cleared on failure too, otherwise noteLogo() would go on announcing a retrieval in progress.
    m_recuperationLogo = false;
    m_message = message;
}

} // namespace cerulia
