#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements_officine.h"
#include "core/api/enregistrements_ventes.h"
#include "ui/widgets/formulaire_client.h"

#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <optional>

namespace cerulia {

// Une ligne du panier : le produit tel qu'au dernier ajout, la quantité retenue, le texte saisi.
struct LignePanier
{
    Medicament med;
    int qte = 0;
    QString saisie;
};

// La logique du comptoir, sans widget : panier limité par le stock, paiement, client,
// acompte, messages et corps de la vente. La page appelle le serveur et rapporte l'issue.
class LogiquePointDeVente
{
public:
    // Données chargées.
    void definirProduits(QList<Medicament> produits);
    // Les textes de recherche pliés (libellé, DCI) de chaque produit : faits à part (sur un
    // fil de travail pour un grand catalogue), puis donnés avec les produits.
    // Par produit, libellé et DCI pliés en un seul texte (séparés par U+0001, jamais tapé) :
    // une frappe fait une recherche par produit au lieu de deux.
    using TextesRecherche = QList<QString>;
    static TextesRecherche plierProduits(const QList<Medicament> &produits);
    void definirProduits(QList<Medicament> produits, TextesRecherche textes);
    // La page quittée : le catalogue (relu à chaque visite) n'est plus tenu ; le panier reste.
    // visite : celle de la page qui part ; une page plus récente (montée avant que l'ancienne
    // soit détruite) garde son catalogue.
    void oublierProduits(int visite = -1);
    void definirClients(QList<Client> clients) { m_clients = std::move(clients); }
    const QList<Medicament> &produits() const { return m_produits; }
    const QList<Client> &clients() const { return m_clients; }

    // Recherche (non rognée) sur le libellé ou la DCI, sans égard aux accents ni à la casse ;
    // les produits retirés ne sont pas listés.
    void definirRecherche(const QString &texte);
    const QString &recherche() const { return m_recherche; }
    QList<Medicament> produitsListes() const;
    // Les mêmes, comme rangs dans produits() : la liste affichée ne copie aucun produit.
    const QList<qsizetype> &indicesListes() const;
    // Change à chaque catalogue posé ou oublié : une liste qui le suit sait alors que ses
    // rangs ne désignent plus les mêmes produits.
    quint64 versionProduits() const { return m_versionProduits; }

    // Panier, dans l'ordre de création des lignes.
    const QList<LignePanier> &lignes() const { return m_lignes; }
    const LignePanier *ligne(const QString &id) const;
    Montant total() const;
    QList<LignePanier> lignesHorsStock() const;
    bool horsStock(const LignePanier &l) const { return l.qte > l.med.stock; }

    // Ajoute une unité ; vrai quand le produit est dans le panier ensuite.
    bool ajouter(const Medicament &produit);
    void saisirQuantite(const QString &id, const QString &texte);
    // Le champ de quantité perd le focus : la saisie est réécrite.
    void quitterQuantite(const QString &id);
    void retirer(const QString &id);

    // Code-barres : un code rogné, vide s'il n'y a rien à chercher.
    static QString nettoyerCode(const QString &saisie) { return saisie.trimmed(); }
    // Le produit chargé qui porte exactement ce code, retirés compris.
    std::optional<Medicament> produitParCode(const QString &code) const;
    void ajouterParCodeBarre(const Medicament &produit);
    void codeBarreInconnu(const QString &code);

    // Paiement.
    void definirMode(const QString &code) { m_mode = code; }
    const QString &mode() const { return m_mode; }
    // Un client choisi efface le refus « crédit sans client » devenu faux.
    void choisirClient(const std::optional<QString> &id);
    const std::optional<QString> &clientChoisi() const { return m_client; }
    void definirAcompte(const QString &texte) { m_acompte = texte; }
    const QString &acompte() const { return m_acompte; }
    // Espèces : le montant reçu du client, jamais envoyé au serveur ; imprimé sur le ticket
    // avec la monnaie rendue. Saisi, il doit couvrir le total pour encaisser.
    // Un reçu corrigé efface son refus d'avant, devenu faux.
    void definirMontantRecu(const QString &texte);
    const QString &montantRecu() const { return m_montantRecu; }
    // Le reçu lu, pour une vente en espèces dont le champ est rempli ; rien sinon.
    std::optional<Montant> especesRecues() const;

    // Aperçus sous les champs : texte et s'il signale un problème ; vide quand rien à dire.
    struct Apercu
    {
        QString texte;
        bool alerte = false;
    };
    // Espèces : « Monnaie à rendre : … » (ou ce qu'il manque).
    Apercu apercuMonnaie() const;
    // Crédit : « Reste à payer : … » (ou l'acompte qui dépasse le total).
    Apercu apercuReste() const;

    // Encaissement : le bouton, puis le corps à envoyer (rien quand il n'y a rien à
    // envoyer, l'erreur dit pourquoi), puis l'issue rapportée par la page.
    bool peutEncaisser() const { return !m_occupe && !m_lignes.isEmpty() && lignesHorsStock().isEmpty(); }
    std::optional<DonneesVente> commencerVente();
    void venteEnregistree(const Vente &reponse);
    void venteEchouee(const std::optional<QString> &messageServeur);
    // L'échec tel que reçu : refus du serveur, base locale qui refuse la vente hors ligne
    // (annulée, donc absente : on le dit), ou autre échec.
    void venteEchouee(const std::exception_ptr &echec) { venteEchouee(messageEchecVente(echec)); }
    static QString messageEchecVente(const std::exception_ptr &echec);

    // Nouveau client depuis le sélecteur.
    void ouvrirCreationClient(const QString &texteSaisi);
    void fermerCreationClient() { m_dialogueClient = false; }
    bool dialogueClientOuvert() const { return m_dialogueClient; }
    FormulaireClient &formulaireClient() { return m_formulaire; }
    bool peutEnregistrerClient() const { return !m_occupe && m_formulaire.nomValable(); }
    std::optional<DonneesClient> commencerCreationClient();
    void clientCree(const Client &client);
    void creationClientEchouee(const std::optional<QString> &messageServeur);

    // Messages : une ligne rouge, une ligne verte ; ils restent jusqu'à l'action suivante.
    bool occupe() const { return m_occupe; }
    const std::optional<QString> &erreur() const { return m_erreur; }
    const std::optional<QString> &info() const { return m_info; }
    void definirErreur(const std::optional<QString> &message) { m_erreur = message; }
    // La file est vide : la vente faite hors ligne est partie, son annonce n'a plus lieu d'être.
    void fileVidee();

    // Retour au comptoir dans la même session : panier, mode, client et montants gardés,
    // messages effacés. Une vente restée en route au départ a pu être enregistrée : son
    // panier est abandonné plutôt que risquer de la vendre deux fois.
    // Rend le numéro de la visite, à redonner à oublierProduits en partant.
    int reprendreVisite();

private:
    LignePanier *ligneModifiable(const QString &id);
    void poserLigne(const Medicament &produit, int qte);

    QList<Medicament> m_produits;
    // Libellé et DCI pliés (casse et accents), calculés au chargement : une frappe ne fait que comparer.
    TextesRecherche m_textesRecherche;
    QList<Client> m_clients;
    QString m_recherche;
    QString m_recherchePliee;
    // Résultats des dernières recherches, chacune contenue dans la suivante : une frappe
    // qui prolonge la recherche ne passe que sur les résultats d'avant, un effacement
    // retrouve ceux qu'il avait. Le fond est la recherche vide (tout sauf les retirés).
    struct Filtre
    {
        QString requete;
        QList<qsizetype> indices;
    };
    QList<Filtre> m_filtres;
    quint64 m_versionProduits = 0;
    void filtrer();
    QList<LignePanier> m_lignes;
    QString m_mode = QStringLiteral("ESPECES");
    std::optional<QString> m_client;
    QString m_acompte;
    QString m_montantRecu;
    bool m_occupe = false;
    bool m_venteEnRoute = false;
    int m_visite = 0;
    std::optional<QString> m_erreur;
    std::optional<QString> m_info;
    bool m_dialogueClient = false;
    FormulaireClient m_formulaire;
};

// Quantité saisie : un nombre entier fini au-dessus de 0, sinon rien.
std::optional<int> lireQuantite(const QString &texte);
// Acompte saisi : vide vaut 0 ; les espaces de groupement et la virgule décimale sont admis.
std::optional<Montant> lireAcompte(const QString &texte);

} // namespace cerulia
