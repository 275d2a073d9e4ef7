#pragma once

#include "core/api/enregistrements_officine.h"
#include "core/montant.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Ventes, crédits, caisse et fiche détaillée d'un client.
namespace cerulia {

struct LigneVente
{
    QString id;
    QString libelle; // nom du produit au moment de la vente
    Montant prixUnitaire;
    int quantite = 0;
    // Facultatifs : une plateforme qui ne les envoie pas donne une ligne sans dosage.
    std::optional<QString> medicamentId;
    std::optional<QString> dosage;

    static LigneVente depuisJson(const QJsonValue &v);
    bool operator==(const LigneVente &) const = default;
};

struct Vente
{
    QString id;
    std::optional<QString> numeroFacture; // « HL-… » pour une vente faite hors ligne
    std::optional<QString> numeroHorsLigne; // rejouée : le numéro « HL-… » de son ticket
    QString modePaiement; // « ESPECES », « MOBILE_MONEY », « CARTE » ou « CREDIT »
    QString statut; // « PAYEE », « CREDIT » ou « ANNULEE »
    Montant montantTotal;
    Montant montantPaye; // absent : 0
    std::optional<QString> clientNom;
    std::optional<QString> clientTelephone;
    QString createdAt;
    std::optional<Client> client; // id, nom, telephone, adresse
    std::optional<Pharmacie> pharmacie; // nom, adresse, telephone, email, numeroAutorisation
    QList<LigneVente> lignes;
    // Espèces remises par le client, quand elles sont connues (saisies au comptoir) : le
    // ticket imprime alors le reçu et la monnaie rendue.
    std::optional<Montant> montantRecu;

    static Vente depuisJson(const QJsonValue &v);
    bool operator==(const Vente &) const = default;
};

// Entrée de la liste des crédits : une vente « CREDIT » et ce qui reste dû.
struct Credit
{
    Vente vente;
    Montant restant;

    static Credit depuisJson(const QJsonValue &v);
    bool operator==(const Credit &) const = default;
};

// Caisse ouverte. caisseCourante rend « rien » quand aucune caisse n'est ouverte.
struct Caisse
{
    QString id;
    Montant fondInitial;
    QString ouvertAt;
    int nombreVentes = 0;
    Montant totalEncaisse;
    Montant totalTheorique;
    // Le détail, quand le serveur le donne (une plateforme qui n'envoie que les cinq champs
    // d'avant reste lue) : espèces reçues (ventes en espèces, acomptes, remboursements),
    // carte, mobile money, et parmi les espèces les remboursements de crédits.
    std::optional<Montant> totalEspeces;
    std::optional<Montant> totalCarte;
    std::optional<Montant> totalMobileMoney;
    std::optional<Montant> totalReglements;

    // L'argent attendu dans le tiroir : le fond et les espèces reçues quand le détail est
    // connu, sinon le total théorique tel que le serveur le donne.
    Montant attenduTiroir() const { return totalEspeces ? fondInitial + *totalEspeces : totalTheorique; }

    static Caisse depuisJson(const QJsonValue &v);
    bool operator==(const Caisse &) const = default;
    // Réponse de caisseCourante : nul, vide ou objet vide, aucune caisse n'est ouverte.
    static std::optional<Caisse> courante(const QJsonValue &v);
};

struct ClientDetail
{
    Client client;
    Montant creditsEnCours;
    Montant totalAchats;
    QList<Vente> ventes;

    static ClientDetail depuisJson(const QJsonValue &v);
    bool operator==(const ClientDetail &) const = default;
};

} // namespace cerulia
