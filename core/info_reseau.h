#pragma once

#include <QNetworkInformation>
#include <QObject>

#include <memory>
#include <optional>

namespace cerulia {

// Ce que la plateforme dit du réseau du poste, quand elle le dit. Sans source (aucun
// module QNetworkInformation), l'avis est inconnu et seul le sondage du serveur compte.
class InfoReseau : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Vrai : un réseau existe ; faux : aucun réseau du tout ; rien : la plateforme ne sait pas.
    virtual std::optional<bool> reseauDisponible() const = 0;

Q_SIGNALS:
    // La plateforme annonce le réseau revenu (vrai) ou perdu (faux).
    void disponibiliteChangee(bool disponible);
};

// Avis tiré d'une accessibilité : vrai (un réseau), faux (aucun), rien (inconnue).
std::optional<bool> avisAccessibilite(QNetworkInformation::Reachability accessibilite);
// Ce qu'il faut annoncer quand l'avis passe de avant à avis : « revenu » (vrai),
// « perdu » (faux), ou rien (même état, ou avis inconnu).
std::optional<bool> annonceReseau(std::optional<bool> avant, std::optional<bool> avis);

// Avis de QNetworkInformation, quand un module est chargeable ; sinon toujours inconnu.
class InfoReseauPlateforme : public InfoReseau
{
    Q_OBJECT
public:
    explicit InfoReseauPlateforme(QObject *parent = nullptr);

    std::optional<bool> reseauDisponible() const override;

private:
    std::optional<bool> m_dernier;
};

} // namespace cerulia
