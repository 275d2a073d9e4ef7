/*
 * Gives the order panels a common look: object names and dynamic properties that style sheets and
 * lookups can match, plus uniform margins, with the title placed first so that callers append
 * below it.
 */
#include "ui/orders/panneau_commande.h"

#include "ui/widgets/etiquette.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace cerulia {

QVBoxLayout *preparerPanneau(QFrame *panneau, const QString &nom, const char *ton, const QString &titre,
                             const QString &nomTitre)
{
    panneau->setObjectName(nom);
    panneau->setProperty("role", "carte");
    // A null tone leaves the property unset, so the panel stays a plain card.
    if (ton)
        panneau->setProperty("ton", ton);
    auto *v = new QVBoxLayout(panneau);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    v->addWidget(etiquetteTexte(titre, nomTitre, panneau, "sousTitre"));
    return v;
}

QLabel *notePanneau(const QString &texte, const QString &nom, QWidget *parent)
{
    auto *l = etiquetteTexte(texte, nom, parent, "discret");
    l->setWordWrap(true);
    return l;
}

} // namespace cerulia
