#pragma once

#include "core/api/enregistrements.h"
#include "core/api/listes_stock.h"
#include "ui/widgets/combo_creation.h"
#include "ui/stock/saisies_stock.h"

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace cerulia {

class ChampDate;

// Le panneau « Réceptionner du stock » : produit et fournisseur (créables sur place), quantité,
// n° de lot, date de péremption, prix d'achat, et le bouton, grisé pendant un envoi, sans
// produit choisi ou sans quantité. Les choix appartiennent au panneau ; la page les lit.
class VueReception : public QFrame
{
    Q_OBJECT
public:
    explicit VueReception(QWidget *parent = nullptr);

    // Les options des deux choix, bâties hors du fil de l'interface : tous les produits (retirés
    // compris) avec leur dosage et leur stock, tous les fournisseurs, en ordre français.
    static ComboCreation::OptionsPliees batirOptionsProduits(const ProduitsStock &produits);
    static ComboCreation::OptionsPliees batirOptionsFournisseurs(const QList<Fournisseur> &fournisseurs);
    // Les produits d'une grande officine font des dizaines de milliers d'options : elles
    // ne se bâtissent qu'à la première ouverture du choix (optionsProduitsDemandees).
    void attendreOptionsProduits();
    bool optionsProduitsEnAttente() const { return m_choixProduit->enAttente(); }
    void definirOptionsProduits(ComboCreation::OptionsPliees options); // le choix reste
    void definirOptionsFournisseurs(ComboCreation::OptionsPliees options);
    // Les options sortent (pour être détruites ailleurs).
    ComboCreation::OptionsPliees prendreOptionsProduits() { return m_choixProduit->prendreOptions(); }
    ComboCreation::OptionsPliees prendreOptionsFournisseurs() { return m_choixFournisseur->prendreOptions(); }

    SaisieReception saisie() const;
    QString produitChoisi() const { return m_produitChoisi; }
    QString fournisseurChoisi() const { return m_fournisseurChoisi; }
    // libelle : le nom montré tant que les options des produits ne sont pas bâties.
    void choisirProduit(const QString &id, const QString &libelle = QString());
    void choisirFournisseur(const QString &id);
    // Après une réception : produit et fournisseur restent (plusieurs lots d'une livraison).
    void viderSaisie();
    void definirOccupe(bool occupe);
    bool pret() const; // le bouton est actif
    ChampDate *date() const { return m_date; }
    QLineEdit *quantite() const { return m_quantite; }

Q_SIGNALS:
    void optionsProduitsDemandees();
    void reception(); // le bouton, ou Entrée dans un champ simple quand il est actif
    void creationProduit(const QString &texte);
    void creationFournisseur(const QString &texte);

private:
    void actualiserBouton();

    QString m_produitChoisi;
    QString m_fournisseurChoisi;
    bool m_occupe = false;
    ComboCreation *m_choixProduit = nullptr;
    ComboCreation *m_choixFournisseur = nullptr;
    QLineEdit *m_quantite = nullptr;
    QLineEdit *m_numeroLot = nullptr;
    ChampDate *m_date = nullptr;
    QLineEdit *m_prixAchat = nullptr;
    QPushButton *m_bouton = nullptr;
};

} // namespace cerulia
