#pragma once

#include <QString>

#include <stdexcept>

namespace cerulia {

// La seule erreur qui atteint les pages : un texte français montré tel quel, et le
// statut HTTP de la réponse (0 sans réponse, action impossible hors ligne, ou aucune
// donnée en mémoire).
class ErreurApi : public std::runtime_error
{
public:
    ErreurApi(const QString &message, int status);

    QString message;
    int status = 0;
};

// Signal interne : aucune réponse exploitable (connexion, délai, corps illisible).
// Il n'atteint jamais les pages.
class ErreurReseau : public std::runtime_error
{
public:
    ErreurReseau();
};

} // namespace cerulia
