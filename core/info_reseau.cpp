/*
 * Turns the platform's reachability into a three-state opinion (network, none, unknown) and
 * signals only losses and returns. The constructor stores a first opinion without any signal, then
 * each change is compared with the stored one before replacing it.
 */
#include "core/info_reseau.h"

#include <QNetworkInformation>

namespace cerulia {

std::optional<bool> avisAccessibilite(QNetworkInformation::Reachability accessibilite)
{
    switch (accessibilite) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    return std::nullopt;
}

// An unknown previous opinion counts as the opposite of the new one: unknown then true announces
// true, while true then true, or a new opinion that is unknown, announces nothing.
std::optional<bool> annonceReseau(std::optional<bool> avant, std::optional<bool> avis)
{
    // Seuls « perdu » et « revenu » comptent ; Local ↔ Online n'est pas un retour.
    if (avis && avis != avant.value_or(!*avis))
        return avis;
    return std::nullopt;
}

InfoReseauPlateforme::InfoReseauPlateforme(QObject *parent) : InfoReseau(parent)
{
    // Sans module chargeable (poste sans NetworkManager, conteneur…), l'avis reste inconnu.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto *info = QNetworkInformation::instance();
    if (!info)
        return;
    m_dernier = avisAccessibilite(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability accessibilite) {
                const auto avis = avisAccessibilite(accessibilite);
                const auto annonce = annonceReseau(m_dernier, avis);
                // Unknown is stored too, so true, unknown, true announces a return even though no
                // loss was signalled.
                m_dernier = avis;
                if (annonce)
                    Q_EMIT disponibiliteChangee(*annonce);
            });
}

std::optional<bool> InfoReseauPlateforme::reseauDisponible() const
{
    return m_dernier;
}

} // namespace cerulia
