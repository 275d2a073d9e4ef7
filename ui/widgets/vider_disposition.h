#pragma once

#include <QLayout>
#include <QWidget>

namespace cerulia {

// Vide une disposition rebâtie à chaque lecture, dispositions imbriquées comprises (leurs
// widgets appartiennent au parent, pas à elles : sans cela ils resteraient affichés).
// Le widget peut être celui qui émet (un champ vidé, un bouton cliqué) : détaché et caché
// tout de suite, détruit plus tard.
inline void viderDisposition(QLayout *disposition)
{
    while (QLayoutItem *item = disposition->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *l = item->layout()) {
            viderDisposition(l);
        }
        delete item;
    }
}

} // namespace cerulia
