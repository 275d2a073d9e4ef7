#pragma once

#include "ui/orders/statuts_commande.h"

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

// Le panneau « Traitement » d'une commande : le statut brut et un bouton par changement
// de statut offert, rouge pour un refus ; « Aucune action disponible. » sans aucun.
class VueActions : public QFrame
{
    Q_OBJECT
public:
    explicit VueActions(QWidget *parent);

    // Les boutons ne sont rebâtis que si les actions changent (le focus reste en place).
    void actualiser(const QString &status, const QList<ActionStatut> &actions, bool occupe);
    const QList<QPushButton *> &boutons() const { return m_boutons; }
    // Le focus revient au bouton d'une action (un refus abandonné).
    void focaliser(const QString &cible);

Q_SIGNALS:
    void actionDemandee(const ActionStatut &action);

private:
    QLabel *m_statut = nullptr;
    QVBoxLayout *m_pile = nullptr;
    QList<QPushButton *> m_boutons;
    QLabel *m_aucune = nullptr;
};

} // namespace cerulia
