#pragma once

// Les délais des échanges de production, en millisecondes, réunis en un seul endroit.
// Chacun borne tout l'échange, lecture du corps comprise ; un délai dépassé vaut une
// absence de réponse.

namespace cerulia {

inline constexpr int delaiStandard = 30000; // toute requête sans autre délai
inline constexpr int delaiCourt = 8000; // lecture quand une copie en cache existe
inline constexpr int delaiPing = 4000; // santé du serveur courant (sondage)
inline constexpr int delaiTestAdresse = 70000; // le serveur peut devoir sortir de veille
inline constexpr int delaiEnvoiFichier = 120000; // photo ou logo : plusieurs mégaoctets

} // namespace cerulia
