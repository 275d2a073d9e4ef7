#pragma once

#include "ui/orders/logique_commande.h"
#include "ui/orders/visionneuse_ordonnance.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

class Api;
class ListeProduitsDevis;
class Minuteur;
class ModeleProduitsDevis;
class OfflineProvider;
class Routeur;
class SourceTemps;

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
// chaque action ; aucune écriture n'est possible hors ligne.
class PageCommande : public QWidget
{
    Q_OBJECT
public:
    PageCommande(DependancesCommande dependances, QString id, QWidget *parent = nullptr);
    ~PageCommande() override;

    const LogiqueCommande &logique() const { return m_logique; }
    // L'ordonnance téléchargée (en mémoire seulement) et sa fenêtre, si elle est ouverte.
    const QByteArray &ordonnance() const { return m_ordonnance; }
    bool telechargementEnCours() const { return m_telechargement; }
    VisionneuseOrdonnance *visionneuse() const { return m_visionneuse; }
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
    QWidget *construireChiffrage();
    QWidget *construireOrdonnance();
    QWidget *construireLivraison();
    QWidget *construireTraitement();

    QCoro::Task<void> charger();
    QCoro::Task<void> lireLivreurs();
    QCoro::Task<void> lireCatalogue();
    QCoro::Task<void> agir(std::function<QCoro::Task<void>()> appel, QString repli, bool relire);
    QCoro::Task<void> telechargerOrdonnance();
    void ouvrirOrdonnance();
    void retelechargerOrdonnance();
    // Les refus se confirment (motif transmis quand le serveur en porte un).
    void refuserRoutage();
    void demanderTransition(const ActionStatut &action);
    void choisirProduit(const QString &id);
    // Le message rouge, là où l'utilisateur regarde (page défilée).
    void montrerMessage();
    // Ordre de Tab = ordre visuel, refait chaque fois que des widgets naissent.
    void ordonnerTabulation();

    void actualiser();
    void actualiserProduits();
    void actualiserSelection();
    void actualiserActions();
    void actualiserTempsRestant();

    DependancesCommande m_dep;
    QString m_id;
    LogiqueCommande m_logique;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    std::unique_ptr<Minuteur> m_minuteur;
    int m_lectures = 0;
    bool m_telechargement = false;
    QByteArray m_ordonnance;
    QPointer<VisionneuseOrdonnance> m_visionneuse;

    QLabel *m_avant = nullptr; // avant la première lecture : « Chargement… » ou le message
    QWidget *m_contenu = nullptr;
    QLabel *m_titre = nullptr;
    QLabel *m_message = nullptr;
    // Articles.
    QVBoxLayout *m_lignes = nullptr;
    QLabel *m_remise = nullptr;
    QLabel *m_patient = nullptr;
    QLabel *m_livreurAssigne = nullptr;
    QWidget *m_retour = nullptr;
    // Routage.
    QWidget *m_panneauRoutage = nullptr;
    QLabel *m_tempsRestant = nullptr;
    bool m_routageExpire = false;
    QPushButton *m_confirmer = nullptr;
    QPushButton *m_refuser = nullptr;
    // Chiffrage.
    QWidget *m_panneauChiffrage = nullptr;
    QLineEdit *m_recherche = nullptr;
    ModeleProduitsDevis *m_modeleProduits = nullptr;
    ListeProduitsDevis *m_listeProduits = nullptr;
    QLabel *m_aucunProduit = nullptr;
    QFrame *m_boiteSelection = nullptr;
    QVBoxLayout *m_lignesSelection = nullptr;
    QHash<QString, QLabel *> m_montantsSelection;
    QHash<QString, QLineEdit *> m_champsSelection;
    QList<QWidget *> m_focalisablesSelection; // champ puis « ✕ », ligne par ligne
    QLabel *m_messageDevis = nullptr;
    QStringList m_idsSelection; // produits montrés dans la boîte, dans l'ordre
    QString m_champEnSaisie; // le champ de quantité dont le texte vient d'être tapé
    QLabel *m_totalDevis = nullptr;
    QPushButton *m_chiffrer = nullptr;
    // Ordonnance.
    QWidget *m_panneauOrdonnance = nullptr;
    QPushButton *m_consulter = nullptr;
    QPushButton *m_ouvrir = nullptr;
    // Livraison.
    QWidget *m_panneauLivraison = nullptr;
    QComboBox *m_choixLivreur = nullptr;
    QPushButton *m_confier = nullptr;
    // Traitement.
    QLabel *m_statut = nullptr;
    QVBoxLayout *m_actions = nullptr;
    QList<QPushButton *> m_boutonsActions;
    QLabel *m_aucuneAction = nullptr;
};

} // namespace cerulia
