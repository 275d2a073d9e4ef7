#pragma once

#include "ui/widgets/etiquette.h"

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

namespace cerulia {

// Carte blanche des pages d'administration, avec son titre quand il est donné ; contenu
// reçoit la pile où poser le reste.
inline QFrame *panneauAdministration(const QString &titre, const QString &nom, QVBoxLayout *&contenu)
{
    auto *p = new QFrame;
    p->setObjectName(nom);
    p->setProperty("role", "carte");
    contenu = new QVBoxLayout(p);
    contenu->setContentsMargins(16, 14, 16, 16);
    contenu->setSpacing(8);
    if (!titre.isEmpty())
        contenu->addWidget(etiquetteTexte(titre, nom + QStringLiteral("Titre"), p, "sousTitre"));
    return p;
}

// Petit texte gris sur plusieurs lignes.
inline QLabel *texteDiscret(const QString &texte, const QString &nom, QWidget *parent)
{
    QLabel *l = etiquetteTexte(texte, nom, parent, "discret");
    l->setWordWrap(true);
    return l;
}

} // namespace cerulia
