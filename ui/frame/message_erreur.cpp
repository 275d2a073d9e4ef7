/*
 * Sorts a captured exception by type by rethrowing it; a null pointer, which cannot be rethrown,
 * gives the fallback.
 */
#include "ui/frame/message_erreur.h"

#include "core/transport/erreurs.h"

namespace cerulia {

QString messageErreur(const std::exception_ptr &echec, const QString &repli)
{
    if (!echec)
        return repli;
    try {
        std::rethrow_exception(echec);
    } catch (const ErreurApi &erreur) {
        return erreur.message;
    } catch (...) {
        return repli;
    }
}

} // namespace cerulia
