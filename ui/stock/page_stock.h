#pragma once

#include "core/api/enregistrements.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/modale.h"
#include "ui/stock/saisies_stock.h"
#include "ui/stock/vue_formulaire_produit.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace cerulia {

class Api;
class ChampDate;
class ComboCreation;
class ModeleLignes;
class ModeleStock;
class SourceTemps;

// Le stock (« /stock ») : alertes, réception d'un lot (produit et fournisseur créables sur
// place), tableau des produits avec « Ajuster », lots en stock. En ligne ou hors ligne, la
// page ne fait pas de différence : la politique de requêtes et les applicateurs s'en chargent.
class PageStock : public QWidget
{
    Q_OBJECT
public:
    // temps nul : l'horloge du poste (date du jour, pour les lots périmés).
    explicit PageStock(Api &api, QWidget *parent = nullptr, SourceTemps *temps = nullptr);
    ~PageStock() override;

    const QList<Medicament> &produits() const { return m_produits; }
    const QList<Lot> &lots() const { return m_lots; }
    const std::optional<AlertesStock> &alertes() const { return m_alertes; }
    const QList<Fournisseur> &fournisseurs() const { return m_fournisseurs; }
    std::optional<QString> message() const { return m_message; }
    bool occupe() const { return m_occupe; }
    bool chargementEnCours() const { return m_chargements > 0; }
    QString produitChoisi() const { return m_produitChoisi; }
    QString fournisseurChoisi() const { return m_fournisseurChoisi; }

    Modale *dialogueProduit() const { return m_dialogueProduit; }
    Modale *dialogueFournisseur() const { return m_dialogueFournisseur; }
    VueFormulaireProduit *formulaireProduit() const { return m_formProduit; }
    QTableView *tableProduits() const { return m_table; }

    // « Ajuster » de la ligne donnée (comme le lien du tableau).
    void ajuster(int ligne);
    // « Rapport de péremption » : la boîte sur les lots en stock.
    void ouvrirRapportPeremption();
    Modale *dialogueRapport() const { return m_dialogueRapport; }

Q_SIGNALS:
    void charge(); // un chargement s'est terminé (réussi ou non)
    void ecritureTerminee(); // réception, ajustement ou création terminés

private:
    QWidget *construireReception();
    QWidget *construireDialogueFournisseur();
    QCoro::Task<void> charger();
    QCoro::Task<void> receptionner();
    QCoro::Task<void> envoyerReception(DonneesReception corps);
    QCoro::Task<void> envoyerAjustement(Medicament produit, qint64 quantite);
    QCoro::Task<void> creerProduit();
    QCoro::Task<void> creerFournisseur();
    void demanderAjustement(const Medicament &produit, const QString &prerempli);
    void ouvrirCreationProduit(const QString &texte);
    void ouvrirCreationFournisseur(const QString &texte);
    void definirMessage(std::optional<QString> message);
    void actualiserAlertes();
    // Les lignes des listes se bâtissent à part (sur un fil de travail au chargement : des
    // dizaines de milliers de produits et de lots), puis se posent d'un coup.
    struct Lignes
    {
        QList<std::pair<QString, QString>> lots;
        QList<int> rouges; // lots périmés
        QList<OptionCombo> produits; // en ordre français
    };
    static Lignes batirLignes(const QList<Medicament> &produits, const QList<Lot> &lots, QDate jour);
    void actualiserListes();
    void poserLignes(Lignes lignes);
    void actualiserBoutons();
    QDate aujourdhui() const;

    Api &m_api;
    SourceTemps *m_temps = nullptr;
    QList<Medicament> m_produits;
    QList<Lot> m_lots;
    std::optional<AlertesStock> m_alertes;
    QList<Fournisseur> m_fournisseurs;
    std::optional<QString> m_message;
    bool m_occupe = false;
    int m_chargements = 0;
    bool m_dejaCharge = false; // avant : « Chargement… », jamais les listes vides
    quint64 m_generation = 0;
    QString m_produitChoisi;
    QString m_fournisseurChoisi;

    QLabel *m_banniere = nullptr;
    QWidget *m_blocAlertes = nullptr;
    ModeleLignes *m_modeleStockBas = nullptr;
    ModeleLignes *m_modelePeremption = nullptr;
    ModeleLignes *m_modelePerimes = nullptr;
    QTableView *m_tableStockBas = nullptr;
    QTableView *m_tablePeremption = nullptr;
    QTableView *m_tablePerimes = nullptr;
    QWidget *m_panneauPerimes = nullptr;
    // Vendus au-delà du stock connu (deux comptoirs hors ligne) : le rayon est à compter.
    ModeleLignes *m_modeleSurvendus = nullptr;
    QTableView *m_tableSurvendus = nullptr;
    QWidget *m_panneauSurvendus = nullptr;
    QLabel *m_aucunSurvendu = nullptr;
    QLabel *m_aucunStockBas = nullptr;
    QLabel *m_aucunePeremption = nullptr;
    QLabel *m_aucunPerime = nullptr;
    ComboCreation *m_choixProduit = nullptr;
    ComboCreation *m_choixFournisseur = nullptr;
    QLineEdit *m_quantite = nullptr;
    QLineEdit *m_numeroLot = nullptr;
    ChampDate *m_date = nullptr;
    QLineEdit *m_prixAchat = nullptr;
    QPushButton *m_receptionner = nullptr;
    ModeleStock *m_modele = nullptr;
    QTableView *m_table = nullptr;
    ModeleLignes *m_modeleLots = nullptr;
    QTableView *m_tableLots = nullptr;
    QLabel *m_aucunLot = nullptr;
    QLabel *m_chargementStock = nullptr;
    QLabel *m_chargementLots = nullptr;

    // Posées sur la fenêtre : détruites avec la page.
    QPointer<Modale> m_dialogueProduit;
    QPointer<VueFormulaireProduit> m_formProduit;
    QPointer<Modale> m_dialogueFournisseur;
    QPointer<Modale> m_dialogueRapport;
    QLineEdit *m_nomFournisseur = nullptr;
    QLineEdit *m_telFournisseur = nullptr;
    QLineEdit *m_adresseFournisseur = nullptr;
    QLabel *m_erreurFournisseur = nullptr;
    QPushButton *m_enregistrerFournisseur = nullptr;
};

} // namespace cerulia
