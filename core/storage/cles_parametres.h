#pragma once

namespace cerulia::cles {

// Clés du magasin de réglages du poste, écrites telles quelles.
inline constexpr const char *adresseServeur = "pharma.apiUrl";
inline constexpr const char *jetonAcces = "orvx.access";
inline constexpr const char *jetonRenouvellement = "orvx.refresh";
inline constexpr const char *proprietaire = "orvx.proprietaire";
inline constexpr const char *ventesHorsLigneAnciennes = "orvx.offline.ventes";
inline constexpr const char *factureFormat = "pharma.factureFormat";
inline constexpr const char *ticketOptions = "pharma.ticketOptions";

} // namespace cerulia::cles
