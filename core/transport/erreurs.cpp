#include "core/transport/erreurs.h"

#include "core/journal.h"
#include "core/storage/parametres.h"

namespace cerulia {

ErreurApi::ErreurApi(const QString &message_, int status_)
    : std::runtime_error(message_.toStdString()), message(message_), status(status_)
{
}

ErreurReseau::ErreurReseau() : std::runtime_error("Aucune réponse du serveur.") {}

} // namespace cerulia

namespace cerulia {

QString messagePourUtilisateur(std::exception_ptr echec, const QString &repli)
{
    if (!echec)
        return repli;
    try {
        std::rethrow_exception(echec);
    } catch (const ErreurApi &e) {
        return e.message.isEmpty() ? repli : e.message;
    } catch (const ErreurMessage &e) {
        const QString m = QString::fromUtf8(e.what());
        return m.isEmpty() ? repli : m;
    } catch (const ErreurParametres &e) {
        // Réglages illisibles ou refusés : un texte français fait pour l'utilisateur.
        const QString m = QString::fromUtf8(e.what());
        return m.isEmpty() ? repli : m;
    } catch (const std::exception &e) {
        // « std::bad_alloc », une panne de la base… : jamais sous les yeux de l'utilisateur.
        qCWarning(journalUi) << "échec interne :" << e.what();
    } catch (...) {
        qCWarning(journalUi) << "échec interne d'un type inconnu";
    }
    return repli;
}

} // namespace cerulia
