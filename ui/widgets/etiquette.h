#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace cerulia {

// Étiquette en texte brut : une donnée venue du serveur n'est jamais lue comme du texte
// riche. Le nom sert au thème et aux tests ; le rôle, s'il est donné, au style.
QLabel *etiquetteTexte(const QString &texte, const QString &nom, QWidget *parent, const char *role = nullptr);

} // namespace cerulia
