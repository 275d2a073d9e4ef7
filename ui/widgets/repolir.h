#pragma once

#include <QStyle>
#include <QWidget>

namespace cerulia {

// Réapplique la feuille de style après le changement d'une propriété dynamique (actif,
// ton…) : Qt ne relit pas les sélecteurs de propriétés de lui-même.
inline void repolir(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace cerulia
