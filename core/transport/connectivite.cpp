/*
 * Both setters funnel through one replace step, which ignores an unchanged state, then calls
 * subscribers in registration order before emitting the Qt signal.
 */
#include "core/transport/connectivite.h"

#include <QPointer>

namespace cerulia {

Connectivite::Connectivite(bool reseauInitial, QObject *parent) : QObject(parent)
{
    m_etat.reseau = reseauInitial;
}

void Connectivite::setReseau(bool reseau)
{
    remplacer(EtatConnexion{reseau, m_etat.force});
}

void Connectivite::setForce(bool force)
{
    remplacer(EtatConnexion{m_etat.reseau, force});
}

void Connectivite::remplacer(EtatConnexion nouvel)
{
    if (nouvel == m_etat)
        return;
    m_etat = nouvel;
    // Copie : un abonné peut se retirer (ou en ajouter un autre) pendant l'appel.
    const auto abonnes = m_abonnes;
    // The live map is rechecked, so a subscriber removed earlier in this round is skipped.
    for (const auto &[id, abonne] : abonnes)
        if (m_abonnes.contains(id))
            abonne(nouvel);
    Q_EMIT etatChange(nouvel);
}

std::function<void()> Connectivite::subscribe(Abonne abonne)
{
    // Ids are not reused, so calling the returned remover twice erases nothing else.
    const int id = m_prochainAbonne++;
    m_abonnes.emplace(id, std::move(abonne));
    return [soi = QPointer<Connectivite>(this), id] {
        if (soi)
            soi->m_abonnes.erase(id);
    };
}

} // namespace cerulia
