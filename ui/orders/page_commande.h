#pragma once

#include "ui/orders/logique_commande.h"
#include "ui/orders/vue_ordonnance.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

class Api;
class Minuteur;
class OfflineProvider;
class Routeur;
class SourceTemps;
class VueActions;
class VueDevis;
class VueLivraison;

// Ce que la page d'une commande reçoit ; tout doit lui survivre.
struct DependancesCommande
{
    Api &api;
    Routeur &routeur;
    OfflineProvider &synchro;
    QNetworkAccessManager &reseau; // l'ordonnance est lue en direct, hors politique
    std::function<std::optional<QString>()> jetonAcces; // « Bearer » de l'ordonnance
    SourceTemps *temps = nullptr; // nul : l'horloge du poste (compte à rebours du routage)
    int delaiOrdonnanceMs = 30000; // au-delà : « Ordonnance indisponible. »
    // Une ordonnance tient sous ce poids (le serveur refuse les envois de plus de 10 Mio) :
    // au-delà, rien n'est gardé en mémoire et la page le dit.
    qint64 plafondOrdonnance = 16LL * 1024 * 1024;
};

// Une commande en ligne (« /commandes/:id ») : lignes, routage, ordonnance et son devis,
// livreur, changements de statut. Tout ce qui est montré suit la commande relue après
// chaque action ; aucune écriture n'est possible hors ligne. Le devis, l'ordonnance, la
// livraison et les changements de statut ont leur vue ; la page lit, agit et les tient à jour.
class PageCommande : public QWidget
{
    Q_OBJECT
public:
    PageCommande(DependancesCommande dependances, QString id, QWidget *parent = nullptr);
    ~PageCommande() override;

    const LogiqueCommande &logique() const { return m_logique; }
    // L'ordonnance téléchargée (en mémoire seulement) et sa fenêtre, si elle est ouverte.
    const QByteArray &ordonnance() const { return m_ordonnance->document(); }
    bool telechargementEnCours() const { return m_ordonnance->telechargementEnCours(); }
    VisionneuseOrdonnance *visionneuse() const { return m_ordonnance->visionneuse(); }
    bool lectureEnCours() const { return m_lectures > 0; }

Q_SIGNALS:
    // Une lecture de la commande (réussie ou non) vient d'être appliquée.
    void charge();
    // Une action vient de se terminer (issue appliquée, commande relue).
    void actionFinie();
    void telechargementFini();

private:
    QWidget *construireArticles();
    QWidget *construireRoutage();
    void construireVues();

    QCoro::Task<void> charger();
    // Livreurs et catalogue, après la commande et sans la bloquer.
    QCoro::Task<void> lireAnnexes();

    QCoro::Task<void> agir(std::function<QCoro::Task<void>()> appel, QString repli, bool relire);
    void chiffrer();
    void confierLivreur();
    // Les refus se confirment (motif transmis quand le serveur en porte un).
    void refuserRoutage();
    void demanderTransition(const ActionStatut &action);
    void ordonnanceTelechargee();
    // Le message rouge, là où l'utilisateur regarde (page défilée).
    void montrerMessage();
    // Après une action, le focus revient dans la page.
    void rendreFocus(QWidget *avant);

    void actualiser();
    void actualiserArticles(const Commande &commande);
    void actualiserTempsRestant();
    // Ordre de Tab = ordre visuel, refait chaque fois que des widgets naissent.
    void ordonnerTabulation();

    DependancesCommande m_dep;
    QString m_id;
    LogiqueCommande m_logique;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    std::unique_ptr<Minuteur> m_minuteur;
    int m_lectures = 0;

    QLabel *m_avant = nullptr; // avant la première lecture : « Chargement… » ou le message
    QWidget *m_contenu = nullptr;
    QVBoxLayout *m_pile = nullptr;
    QWidget *m_retour = nullptr;
    QLabel *m_titre = nullptr;
    QLabel *m_message = nullptr;
    // Articles.
    QVBoxLayout *m_lignes = nullptr;
    QLabel *m_remise = nullptr;
    QLabel *m_patient = nullptr;
    QLabel *m_livreurAssigne = nullptr;
    // Routage.
    QWidget *m_panneauRoutage = nullptr;
    QLabel *m_tempsRestant = nullptr;
    bool m_routageExpire = false;
    QPushButton *m_confirmer = nullptr;
    QPushButton *m_refuser = nullptr;
    // Les vues.
    VueDevis *m_devis = nullptr;
    VueOrdonnance *m_ordonnance = nullptr;
    VueLivraison *m_livraison = nullptr;
    VueActions *m_actions = nullptr;
};

} // namespace cerulia
