#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements_commandes.h"
#include "core/api/enregistrements_officine.h"
#include "ui/orders/statuts_commande.h"

#include <QDateTime>
#include <QHash>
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
    // Plus grande quantité d'une ligne du devis : au-delà, la saisie est refusée.
    static constexpr int quantiteMax = 9999;

    struct Choix
    {
        Medicament produit;
        int quantite = 1;
        bool saisieRefusee = false; // le champ montre un texte qui ne sera pas envoyé
    };
    // Issue d'une saisie de quantité.
    enum class Saisie { Posee, EnCours, Refusee, Retiree };

    const std::optional<Commande> &commande() const { return m_commande; }
    const QString &message() const { return m_message; }
    bool occupe() const { return m_occupe; }

    // Lecture de la commande : la réussite remplace la commande, l'échec pose le message
    // (sans effacer un message antérieur quand la lecture réussit).
    void commandeLue(Commande commande);
    void lectureEchouee(const std::optional<QString> &message);

    // Ce qu'il faut lire après la commande.
    bool doitLireLivreurs() const { return afficheLivraison(); }
    // Le catalogue sert au devis, et à lire le dosage des lignes d'une commande à valider,
    // payée ou en préparation (les lignes du serveur n'ont que le libellé).
    bool doitLireCatalogue() const;
    // « Libellé dosage » d'une ligne : le dosage vient du catalogue lu, quand le libellé ne
    // le porte pas déjà (« Acide folique comprimé » 5 mg et 0,4 mg se ressemblent).
    QString libelleLigne(const LigneCommande &ligne) const;

    // Panneaux montrés pour la commande lue en dernier.
    bool afficheRoutage() const;
    bool afficheChiffrage() const;
    bool afficheOrdonnance() const;
    bool afficheLivraison() const;
    QList<ActionStatut> actions() const;

    // Temps restant avant la redirection d'une commande routée, compté depuis maintenant ;
    // vide quand l'échéance est illisible.
    QString texteTempsRestant(const QDateTime &maintenant) const;
    // Échéance de routage passée : la commande est partie ailleurs.
    bool routageExpire(const QDateTime &maintenant) const;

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

    // Devis d'une ordonnance. Seuls les produits actifs sont gardés, avec leur libellé et
    // dosage pliés une fois pour toutes : une frappe ne fait que comparer des textes.
    struct CatalogueDevis
    {
        QList<Medicament> produits; // actifs seulement
        QStringList plies; // libellé et dosage pliés, au même rang
        QHash<QString, QString> dosages; // dosage par produit, tous statuts
    };
    // Sans état : un grand catalogue se prépare hors du fil de l'interface (auTravail).
    static CatalogueDevis preparerCatalogue(QList<Medicament> produits);
    void definirCatalogue(CatalogueDevis catalogue);
    // Le catalogue sort de la logique (vide ensuite) : la page le fait libérer hors du fil
    // de l'interface.
    CatalogueDevis rendreCatalogue();
    void definirProduits(QList<Medicament> produits) { definirCatalogue(preparerCatalogue(std::move(produits))); }
    // Filtre incrémental : une recherche qui prolonge la précédente ne relit que les
    // produits déjà retenus. Accents et casse ignorés (« paracetamol » trouve « Paracétamol »).
    void definirRecherche(const QString &texte);
    const QString &recherche() const { return m_recherche; }
    // Rangs (dans les produits actifs) des produits offerts, dans l'ordre du catalogue.
    const QList<qsizetype> &indicesOfferts() const { return m_offerts; }
    const Medicament &produitActif(qsizetype indice) const { return m_produits.at(indice); }
    qsizetype nombreProduitsActifs() const { return m_produits.size(); }
    QList<Medicament> produitsOfferts() const;
    void ajouterProduit(const QString &id);
    // Saisie d'une quantité : un entier de 1 à quantiteMax la pose ; 0 ou moins retire le
    // produit ; une fraction, des lettres ou un nombre trop grand sont refusés (la ligne le
    // garde marqué, rien n'est chiffré tant qu'il reste). Vide pendant la saisie : rien.
    // Champ quitté vide : le produit part.
    Saisie saisirQuantite(const QString &id, const QString &texte);
    Saisie quitterQuantite(const QString &id, const QString &texte);
    void retirerProduit(const QString &id) { retirer(id); }
    const QList<Choix> &selection() const { return m_selection; }
    // Le message d'une saisie refusée, vide sans refus.
    QString messageQuantite() const;
    Montant totalDevis() const;
    QList<LigneQuantite> lignesDevis() const;
    bool peutChiffrer() const;
    void viderSelection() { m_selection.clear(); }

private:
    void retirer(const QString &id);
    Choix *choix(const QString &id);

    std::optional<Commande> m_commande;
    QString m_message;
    bool m_occupe = false;
    QList<Livreur> m_livreurs;
    QString m_livreurChoisi;
    QList<Medicament> m_produits; // actifs seulement
    QStringList m_plies; // libellé et dosage pliés, au même rang
    QHash<QString, QString> m_dosages; // dosage par produit, tous statuts
    QString m_recherche;
    QString m_recherchePliee;
    QList<qsizetype> m_offerts;
    QList<Choix> m_selection;
};

} // namespace cerulia
