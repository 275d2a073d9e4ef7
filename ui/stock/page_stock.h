#pragma once

#include "core/api/api.h"
#include "core/api/enregistrements.h"
#include "core/api/listes_stock.h"
#include "ui/widgets/modale.h"
#include "ui/stock/saisies_stock.h"
#include "ui/stock/vue_formulaire_produit.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QTableView;

namespace cerulia {

class FormulaireFournisseur;
class ModeleStock;
class PanneauLots;
class PanneauxAlertes;
class SourceTemps;
class VueReception;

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

    const ProduitsStock &produits() const { return m_produits; }
    const LotsStock &lots() const { return m_lots; }
    const QList<Fournisseur> &fournisseurs() const { return m_fournisseurs; }
    std::optional<QString> message() const { return m_message; }
    bool occupe() const { return m_occupe; }
    // Vrai jusqu'à la réponse du serveur, même quand la copie en cache est déjà montrée.
    bool chargementEnCours() const { return m_chargements > 0; }
    QString produitChoisi() const;
    QString fournisseurChoisi() const;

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
    // Les quatre listes lues ensemble, et les options des choix de la réception.
    struct Lecture
    {
        ProduitsStock produits;
        LotsStock lots;
        AlertesStock alertes;
        QList<Fournisseur> fournisseurs;
    };
    QCoro::Task<Lecture> lire(Api &api);
    QCoro::Task<void> charger();
    QCoro::Task<void> montrer(Lecture lecture);
    void poserListes();
    void actualiserListes();
    void renouvelerOptionsProduits();
    QCoro::Task<void> batirOptionsProduits();
    QCoro::Task<void> receptionner();
    QCoro::Task<void> envoyerReception(DonneesReception corps);
    QCoro::Task<void> envoyerAjustement(Medicament produit, qint64 quantite);
    QCoro::Task<void> creerProduit();
    QCoro::Task<void> creerFournisseur();
    void demanderAjustement(const Medicament &produit, const QString &prerempli);
    void ouvrirCreationProduit(const QString &texte);
    void ouvrirCreationFournisseur(const QString &texte);
    void definirMessage(std::optional<QString> message);
    void definirOccupe(bool occupe);
    QDate aujourdhui() const;

    Api &m_api;
    Api m_copies; // les mêmes lectures, servies par le cache seul
    SourceTemps *m_temps = nullptr;
    ProduitsStock m_produits;
    LotsStock m_lots;
    QList<Fournisseur> m_fournisseurs;
    std::optional<QString> m_message;
    bool m_occupe = false;
    int m_chargements = 0;
    // Ce qui est montré : avant, « Chargement… », jamais des listes vides qui diraient qu'il
    // n'y a pas de stock ; les produits (copie en cache) peuvent paraître avant les lots.
    enum class Montre { Rien, Produits, Tout };
    Montre m_montre = Montre::Rien;
    quint64 m_generation = 0;
    // Les options du choix des produits : bâties pour quelle version des produits.
    quint64 m_versionProduits = 0;
    quint64 m_optionsBaties = ~quint64(0);
    bool m_optionsVoulues = false; // le choix a servi : les options suivent chaque lecture

    QLabel *m_banniere = nullptr;
    PanneauxAlertes *m_alertesVues = nullptr;
    VueReception *m_reception = nullptr;
    ModeleStock *m_modele = nullptr;
    QTableView *m_table = nullptr;
    PanneauLots *m_panneauLots = nullptr;
    QLabel *m_chargementStock = nullptr;

    // Posées sur la fenêtre : détruites avec la page.
    QPointer<Modale> m_dialogueProduit;
    QPointer<VueFormulaireProduit> m_formProduit;
    QPointer<Modale> m_dialogueFournisseur;
    QPointer<FormulaireFournisseur> m_formFournisseur;
    QPointer<Modale> m_dialogueRapport;
};

} // namespace cerulia
