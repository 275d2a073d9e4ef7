#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements_commandes.h"
#include "core/api/enregistrements_officine.h"
#include "ui/orders/statuts_commande.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

// L'état de la page d'une commande, sans widgets : la commande relue, le message, l'action
// en cours, les livreurs, le catalogue et le devis. La page appelle le serveur et rapporte
// l'issue ici ; chaque panneau suit la commande lue en dernier.
class LogiqueCommande
{
public:
    struct Choix
    {
        Medicament produit;
        int quantite = 1;
    };

    const std::optional<Commande> &commande() const { return m_commande; }
    const QString &message() const { return m_message; }
    bool occupe() const { return m_occupe; }

    // Lecture de la commande : la réussite remplace la commande, l'échec pose le message
    // (sans effacer un message antérieur quand la lecture réussit).
    void commandeLue(Commande commande);
    void lectureEchouee(const std::optional<QString> &message);

    // Ce qu'il faut lire après la commande.
    bool doitLireLivreurs() const { return afficheLivraison(); }
    bool doitLireCatalogue() const { return afficheChiffrage(); }

    // Panneaux montrés pour la commande lue en dernier.
    bool afficheRoutage() const;
    bool afficheChiffrage() const;
    bool afficheOrdonnance() const;
    bool afficheLivraison() const;
    QList<ActionStatut> actions() const;

    // Temps restant avant la redirection d'une commande routée, compté depuis maintenant ;
    // vide quand l'échéance est illisible.
    QString texteTempsRestant(const QDateTime &maintenant) const;

    // Action : faux (et rien ne change) quand une autre est en cours.
    bool commencerAction();
    void actionEchouee(const std::optional<QString> &message, const QString &repli);
    void actionTerminee() { m_occupe = false; }
    void definirMessage(const QString &message) { m_message = message; }

    // Livreurs.
    void definirLivreurs(QList<Livreur> livreurs) { m_livreurs = std::move(livreurs); }
    const QList<Livreur> &livreurs() const { return m_livreurs; }
    void choisirLivreur(const QString &id) { m_livreurChoisi = id; }
    const QString &livreurChoisi() const { return m_livreurChoisi; }
    bool peutConfierLivreur() const { return !m_occupe && !m_livreurChoisi.isEmpty(); }
    static QString nomLivreur(const Livreur &livreur);

    // Devis d'une ordonnance.
    void definirProduits(QList<Medicament> produits) { m_produits = std::move(produits); }
    void definirRecherche(const QString &texte) { m_recherche = texte; }
    // Produits actifs dont le libellé contient la recherche, casse ignorée.
    QList<Medicament> produitsOfferts() const;
    void ajouterProduit(const QString &id);
    // Saisie d'une quantité : un entier d'au moins 1 la pose ; une fraction ou des lettres
    // ne changent rien. Champ quitté : vide ou 0 retire le produit.
    void saisirQuantite(const QString &id, const QString &texte);
    void quitterQuantite(const QString &id, const QString &texte);
    const QList<Choix> &selection() const { return m_selection; }
    Montant totalDevis() const;
    QList<LigneQuantite> lignesDevis() const;
    bool peutChiffrer() const { return !m_occupe && !m_selection.isEmpty(); }
    void viderSelection() { m_selection.clear(); }

private:
    void retirer(const QString &id);

    std::optional<Commande> m_commande;
    QString m_message;
    bool m_occupe = false;
    QList<Livreur> m_livreurs;
    QString m_livreurChoisi;
    QList<Medicament> m_produits;
    QString m_recherche;
    QList<Choix> m_selection;
};

} // namespace cerulia
