#pragma once

#include "core/api/enregistrements_commandes.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace cerulia {

class Api;
class Routeur;

// La liste des commandes en ligne (« /commandes ») : lue une fois à l'ouverture, une
// ligne par commande avec sa pastille de statut et « Traiter → ».
class PageCommandes : public QWidget
{
    Q_OBJECT
public:
    PageCommandes(Api &api, Routeur &routeur, QWidget *parent = nullptr);

    bool chargementEnCours() const { return m_chargement; }
    const QList<Commande> &commandes() const { return m_commandes; }

Q_SIGNALS:
    void charge();

private:
    QCoro::Task<void> charger();
    void afficher();

    Api &m_api;
    Routeur &m_routeur;
    QList<Commande> m_commandes;
    bool m_chargement = true;
    QLabel *m_message = nullptr;
    QLabel *m_etat = nullptr; // « Chargement… », « Aucune commande. »
    QWidget *m_table = nullptr;
    QGridLayout *m_grille = nullptr;
};

} // namespace cerulia
