#pragma once

#include "core/api/enregistrements_commandes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;

namespace cerulia {

class Api;
class Minuteur;
class Routeur;
class SourceTemps;

// Les commandes routées vers l'officine, en tête et par échéance la plus proche ; les
// autres dans l'ordre du serveur. Une commande routée dont l'échéance est illisible vient
// après les autres routées.
QList<Commande> ordonnerCommandes(QList<Commande> commandes);

// Marque d'une commande routée : « ⏱️ À confirmer — 3 h 54 min » (ou « délai dépassé »),
// vide pour les autres.
QString marqueRoutage(const Commande &commande, const QDateTime &maintenant);

// La liste des commandes en ligne (« /commandes ») : lue à l'ouverture et à chaque
// « Actualiser », une ligne par commande (heure, patient, pastille de statut, « Traiter → »),
// les commandes routées en tête avec leur compte à rebours.
class PageCommandes : public QWidget
{
    Q_OBJECT
public:
    // temps nul : l'horloge du poste.
    PageCommandes(Api &api, Routeur &routeur, SourceTemps *temps = nullptr, QWidget *parent = nullptr);
    ~PageCommandes() override;

    bool chargementEnCours() const { return m_chargement; }
    const QList<Commande> &commandes() const { return m_commandes; }

Q_SIGNALS:
    void charge();

private:
    QCoro::Task<void> charger();
    void afficher();
    void actualiserMarques();

    Api &m_api;
    Routeur &m_routeur;
    SourceTemps *m_temps = nullptr;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    std::unique_ptr<Minuteur> m_minuteur;
    QPushButton *m_actualiser = nullptr;
    QList<QLabel *> m_marques; // une par commande routée, dans l'ordre affiché
    QList<Commande> m_commandes;
    bool m_chargement = true;
    QLabel *m_message = nullptr;
    QLabel *m_etat = nullptr; // « Chargement… », « Aucune commande. »
    QWidget *m_table = nullptr;
    QGridLayout *m_grille = nullptr;
};

} // namespace cerulia
