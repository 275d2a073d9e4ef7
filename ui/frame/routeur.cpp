/*
 * Keeps the visited paths and a position among them, and emits cheminChange after the state has
 * moved, so listeners already read the new path.
 */
#include "ui/frame/routeur.h"

namespace cerulia {

Routeur::Routeur(QString cheminInitial, QObject *parent)
    : QObject(parent)
    , m_historique{std::move(cheminInitial)}
{
}

void Routeur::naviguer(const QString &chemin)
{
    if (chemin == this->chemin())
        return;
    // At position 1 of 4 entries, two are kept before the append.
    m_historique.resize(m_position + 1);
    m_historique.append(chemin);
    ++m_position;
    Q_EMIT cheminChange(chemin);
}

void Routeur::remplacer(const QString &chemin)
{
    if (chemin == this->chemin())
        return;
    m_historique[m_position] = chemin;
    Q_EMIT cheminChange(chemin);
}

void Routeur::revenir()
{
    if (!peutRevenir())
        return;
    --m_position;
    Q_EMIT cheminChange(chemin());
}

} // namespace cerulia
