#pragma once

#include <QObject>

class QWidget;

namespace cerulia {

// Le flux de mise à jour vu des pages : l'hôte le fournit (un seul flux à la fois) ;
// le bouton « Vérifier » des paramètres le lance et reste inactif tant qu'il tourne.
class ControleMisesAJour : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // silencieux faux : « Cerulia est à jour. », la proposition ou le message d'échec.
    // Faux quand un flux tournait déjà (rien n'est relancé).
    virtual bool controlerMiseAJour(QWidget *parent, bool silencieux) = 0;
    virtual bool enCours() const = 0;

Q_SIGNALS:
    void enCoursChange(bool enCours);
};

} // namespace cerulia
