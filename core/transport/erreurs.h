#pragma once

#include <QString>

#include <exception>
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

// Erreur simple dont le texte, en français, est fait pour l'utilisateur (rôle refusé,
// adresse vide, réglages impossibles à écrire) : les pages le montrent tel quel. Toute
// autre exception est interne et n'est jamais montrée.
class ErreurMessage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Le texte à montrer pour un échec : celui d'une ErreurApi, d'une ErreurMessage ou d'une
// ErreurParametres (réglages illisibles ou refusés) ; pour
// toute autre exception, le repli, et le détail va au journal.
QString messagePourUtilisateur(std::exception_ptr echec, const QString &repli);

// Signal interne : aucune réponse exploitable (connexion, délai, corps illisible).
// Il n'atteint jamais les pages.
class ErreurReseau : public std::runtime_error
{
public:
    ErreurReseau();
};

} // namespace cerulia
