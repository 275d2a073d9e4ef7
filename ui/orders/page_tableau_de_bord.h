#pragma once

#include "core/api/enregistrements_commandes.h"
#include "ui/orders/tableau_de_bord.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

class Api;
class Minuteur;
class Routeur;
class SourceTemps;

// Ce que le tableau de bord reçoit ; tout doit lui survivre.
struct DependancesTableauDeBord
{
    Api &api;
    Routeur &routeur;
    SourceTemps *temps = nullptr; // nul : l'horloge du poste
    // Avis du bureau (zone de notification) ; nul : aucun avis.
    std::function<void(const QString &texte)> notifier = nullptr;
};

// Le tableau de bord (« / ») : les commandes en ligne à traiter d'abord, puis les chiffres
// du jour et les alertes, relus toutes les 30 s tant que la page est ouverte.
class PageTableauDeBord : public QWidget
{
    Q_OBJECT
public:
    static constexpr int intervalleMs = 30000;

    explicit PageTableauDeBord(DependancesTableauDeBord dependances, QWidget *parent = nullptr);
    ~PageTableauDeBord() override;

    const std::optional<TableauDeBord> &tableau() const { return m_tableau; }
    const QString &message() const { return m_message; }
    bool lectureEnCours() const { return m_lectureEnCours; }
    int lecturesLancees() const { return m_lecturesLancees; }

Q_SIGNALS:
    void charge();

protected:
    void resizeEvent(QResizeEvent *evenement) override;

private:
    QCoro::Task<void> lire();
    void afficher();
    void disposerCartes();

    DependancesTableauDeBord m_dep;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    std::unique_ptr<Minuteur> m_minuteur;
    std::optional<TableauDeBord> m_tableau;
    QString m_message;
    bool m_lectureEnCours = false;
    int m_lecturesLancees = 0;
    tableau::HausseCommandes m_hausse;

    QLabel *m_etat = nullptr; // le message, ou « Chargement… »
    QWidget *m_contenu = nullptr;
    QWidget *m_blocCommandes = nullptr;
    QLabel *m_entete = nullptr;
    QLabel *m_confirmation = nullptr;
    QPushButton *m_voirAConfirmer = nullptr;
    QVBoxLayout *m_urgentes = nullptr;
    QWidget *m_aucuneCommande = nullptr;
    QGridLayout *m_grilleCartes = nullptr;
    QList<QWidget *> m_cartes;
    int m_colonnesCartes = 0;
    QLabel *m_ventesDuJour = nullptr;
    QLabel *m_nombreVentes = nullptr;
    QLabel *m_valeurStock = nullptr;
    QLabel *m_credits = nullptr;
    QWidget *m_carteRupture = nullptr;
    QWidget *m_carteSurvendu = nullptr; // montrée seulement quand un produit est survendu
    QLabel *m_survendu = nullptr;
    QWidget *m_cartePeremption = nullptr;
    QLabel *m_rupture = nullptr;
    QLabel *m_peremption = nullptr;
    QLabel *m_enCours = nullptr;
};

} // namespace cerulia
