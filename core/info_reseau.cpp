#include "core/info_reseau.h"

#include <QNetworkInformation>

namespace cerulia {

namespace {

std::optional<bool> lireAccessibilite(QNetworkInformation::Reachability accessibilite)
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

} // namespace

InfoReseauPlateforme::InfoReseauPlateforme(QObject *parent) : InfoReseau(parent)
{
    // Sans module chargeable (poste sans NetworkManager, conteneur…), l'avis reste inconnu.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto *info = QNetworkInformation::instance();
    if (!info)
        return;
    m_dernier = lireAccessibilite(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability accessibilite) {
                const auto avis = lireAccessibilite(accessibilite);
                const auto avant = m_dernier;
                m_dernier = avis;
                // Seuls « perdu » et « revenu » comptent ; Local ↔ Online n'est pas un retour.
                if (avis && avis != avant.value_or(!*avis))
                    Q_EMIT disponibiliteChangee(*avis);
            });
}

std::optional<bool> InfoReseauPlateforme::reseauDisponible() const
{
    return m_dernier;
}

} // namespace cerulia
