#include "core/transport/erreurs.h"

namespace cerulia {

ErreurApi::ErreurApi(const QString &message_, int status_)
    : std::runtime_error(message_.toStdString()), message(message_), status(status_)
{
}

ErreurReseau::ErreurReseau() : std::runtime_error("Aucune réponse du serveur.") {}

} // namespace cerulia
