#pragma once

#include "ui/widgets/etiquette.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace cerulia {

// Carte blanche des pages d'administration, avec son titre quand il est donné ; contenu
// reçoit la pile où poser le reste. Bâtie chez son parent quand il est connu : rattachée
// ensuite, elle serait repolie entière.
inline QFrame *panneauAdministration(const QString &titre, const QString &nom, QVBoxLayout *&contenu,
                                     QWidget *parent = nullptr)
{
    auto *p = new QFrame(parent);
    p->setObjectName(nom);
    p->setProperty("role", "carte");
    contenu = new QVBoxLayout(p);
    contenu->setContentsMargins(16, 14, 16, 16);
    contenu->setSpacing(8);
    if (!titre.isEmpty())
        contenu->addWidget(etiquetteTexte(titre, nom + QStringLiteral("Titre"), p, "sousTitre"));
    return p;
}

// Active ou désactive un bouton sans perdre le focus : inactif sous le focus, il le passerait
// au widget suivant de la fenêtre (la barre de connexion, où Entrée passerait hors ligne, ou
// un champ dont le texte sélectionné serait remplacé à la frappe suivante). La page le garde,
// puis le rend au bouton redevenu actif ; aRendre retient le bouton en attente.
inline void activerSansPerdreLeFocus(QWidget *bouton, bool actif, QWidget *page, QWidget *&aRendre)
{
    if (!actif && bouton->hasFocus()) {
        aRendre = bouton;
        page->setFocus();
    }
    bouton->setEnabled(actif);
    if (actif && aRendre == bouton) {
        aRendre = nullptr;
        // Focus resté à la page, ou parti dans une boîte ouverte entre-temps (il reviendra au
        // bouton à sa fermeture) ; ailleurs dans la fenêtre, l'utilisateur l'y a mis : il y reste.
        const QWidget *focus = QApplication::focusWidget();
        if (page->hasFocus() || !focus || focus->window() != page->window())
            bouton->setFocus();
    }
}

// Petit texte gris sur plusieurs lignes.
inline QLabel *texteDiscret(const QString &texte, const QString &nom, QWidget *parent)
{
    QLabel *l = etiquetteTexte(texte, nom, parent, "discret");
    l->setWordWrap(true);
    return l;
}

} // namespace cerulia
