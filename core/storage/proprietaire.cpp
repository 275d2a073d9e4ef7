#include "core/storage/proprietaire.h"

#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"

#include <exception>

namespace cerulia {

QString Proprietaire::proprietaireCourant() const
{
    try {
        const std::optional<QString> lu = m_parametres.lire(QString::fromLatin1(cles::proprietaire));
        if (lu && !lu->isEmpty())
            return *lu;
    } catch (const std::exception &) {
        // Réglages illisibles : on travaille sous le propriétaire anonyme.
    }
    return QString::fromLatin1(anonyme);
}

bool Proprietaire::definirProprietaire(const QString &identifiant)
{
    try {
        m_parametres.ecrire(QString::fromLatin1(cles::proprietaire), identifiant);
    } catch (const std::exception &) {
        return false;
    }
    // Relu : un magasin qui accepte sans garder ne doit pas passer pour réussi.
    return proprietaireCourant() == (identifiant.isEmpty() ? QString::fromLatin1(anonyme) : identifiant);
}

} // namespace cerulia
