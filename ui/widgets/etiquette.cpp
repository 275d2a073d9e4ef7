/*
 * Builds a QLabel fixed to plain text, with its object name set and a "role" property when one is
 * given.
 */
#include "ui/widgets/etiquette.h"

#include <QLabel>

namespace cerulia {

QLabel *etiquetteTexte(const QString &texte, const QString &nom, QWidget *parent, const char *role)
{
    auto *l = new QLabel(texte, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(nom);
    if (role)
        l->setProperty("role", role);
    return l;
}

} // namespace cerulia
