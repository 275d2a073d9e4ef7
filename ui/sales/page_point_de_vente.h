#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/sales/decodage_code_barre.h"
#include "ui/sales/ecoute_douchette.h"
#include "ui/sales/lecteur_camera.h"
#include "ui/sales/logique_point_de_vente.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

class Api;
class CartePanier;
class DialogueFacture;
class Imprimante;
class ListeProduits;
class Modale;
class ModeleProduits;
class OfflineProvider;
class Parametres;
class SourceImages;
class SourceTemps;
class VueFacture;
class VueFormulaireClient;

// Ce que le comptoir reçoit ; tout doit lui survivre.
struct DependancesPointDeVente
{
    Api &api;
    OfflineProvider &synchro; // son drapeau « offline » fait relire la page
    Parametres &parametres; // format et options de la facture
    Imprimante *imprimante = nullptr; // nul : le dialogue d'impression du système
    // Une source d'images neuve par lecture ; nulle : la caméra du poste.
    std::function<std::unique_ptr<SourceImages>()> sourceCamera = nullptr;
    bool decodageDisponible = decodageCodeBarreDisponible();
    std::chrono::milliseconds delaiCamera = LecteurCamera::delaiParDefaut;
    // Le comptoir de la session : le panier survit au départ de la page (nul : le sien).
    std::shared_ptr<LogiquePointDeVente> logique = nullptr;
    // Une douchette est lue où que soit le focus sur la page (faux : champ du code seul).
    bool douchetteSurLaPage = true;
    // Millisecondes d'une horloge monotone, pour juger la vitesse de frappe (nul : la vraie).
    std::function<qint64()> horloge = nullptr;
    // « Aujourd'hui » pour le lot à prendre d'abord (nul : l'horloge du poste).
    SourceTemps *temps = nullptr;
};

// Le comptoir (« /vente ») : recherche, panier limité par le stock, client, paiement,
// encaissement, facture, codes-barres. La logique décide ; la page appelle le serveur,
// rapporte l'issue à la logique et redessine.
class PagePointDeVente : public QWidget
{
    Q_OBJECT
public:
    explicit PagePointDeVente(DependancesPointDeVente dependances, QWidget *parent = nullptr);
    ~PagePointDeVente() override;

    const LogiquePointDeVente &logique() const { return m_logique; }
    // Vrai quand une boîte (facture, nouveau client, dialogue du système) est ouverte.
    bool boiteOuverte() const;
    ModeleProduits *modeleProduits() const { return m_modele; }
    // Boîtes ouvertes (nulles sinon) et facture affichée.
    Modale *dialogueClient() const;
    Modale *dialogueFacture() const;
    VueFacture *vueFacture() const;
    // Vrai pendant un chargement du catalogue et des clients.
    bool chargementEnCours() const { return m_chargements > 0; }
    const QHash<QString, QString> &lotsAPrendre() const { return m_lotsAPrendre; }
    // Vrai tant que la douchette retient des touches frappées (rendues au délai passé).
    bool touchesRetenues() const { return m_douchette && m_douchette->retient(); }

Q_SIGNALS:
    // Un chargement du catalogue et des clients vient d'être appliqué.
    void charge();

protected:
    void resizeEvent(QResizeEvent *evenement) override;
    bool eventFilter(QObject *objet, QEvent *evenement) override;
    void showEvent(QShowEvent *evenement) override;

private:
    QWidget *construireColonneProduits();
    QWidget *construireCartePanier();
    QWidget *construirePanneauCodeBarre();

    QCoro::Task<void> charger();
    QCoro::Task<void> entrerCodeBarre(QString saisie);
    QCoro::Task<void> encaisser();
    QCoro::Task<void> enregistrerClient();
    void lancerCamera();

    void ouvrirCreationClient(const QString &texte);
    void fermerCreationClient();

    void actualiser();
    void actualiserListe();
    void ajusterHauteurListe();
    void suivreConnexion();
    void installerRaccourcis();
    // Le focus va à la recherche seulement quand rien d'autre sur la page ne le tient et
    // qu'aucune boîte n'est ouverte : une saisie en cours n'est jamais détournée.
    void focusRechercheSiLibre();
    void ajouterDepuisRecherche();
    void entrerDansLaListe();
    bool filtrerTouche(QWidget *cible, QKeyEvent *touche);

    DependancesPointDeVente m_dep;
    std::shared_ptr<LogiquePointDeVente> m_logiqueTenue;
    LogiquePointDeVente &m_logique;
    bool m_horsLigne = false;
    int m_visite = 0; // le numéro de cette visite du comptoir
    quint64 m_generation = 0; // seul le dernier chargement lancé s'applique
    int m_chargements = 0;
    bool m_dejaCharge = false;
    QHash<QString, QString> m_lotsAPrendre; // id produit → « Lot A1 · exp. 03/2027 »

    QBoxLayout *m_colonnes = nullptr;
    QLineEdit *m_recherche = nullptr;
    ModeleProduits *m_modele = nullptr;
    ListeProduits *m_liste = nullptr;
    QLabel *m_aucunProduit = nullptr;
    CartePanier *m_carte = nullptr;
    QLineEdit *m_champCode = nullptr;
    QPushButton *m_camera = nullptr;

    // Posées sur la fenêtre, hors de la page : détruites avec elle.
    QPointer<Modale> m_dialogueClient;
    QPointer<VueFormulaireClient> m_formulaire;
    QPointer<QWidget> m_fenetreSuivie;
    DialogueFacture *m_facture = nullptr;

    EcouteDouchette *m_douchette = nullptr;
    bool m_filtreEnAttente = false;
};

} // namespace cerulia
