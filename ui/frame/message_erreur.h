#pragma once

#include <QString>

#include <exception>

namespace cerulia {

// Le texte d'un échec pour la ligne rouge d'une page : le message d'une ErreurApi, sinon le
// texte de repli de l'action (« Erreur. », « Règlement impossible. »…).
QString messageErreur(const std::exception_ptr &echec, const QString &repli);

} // namespace cerulia
