#pragma once

#include "core/montant.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Corps des écritures. Un champ facultatif laissé vide par le formulaire est omis :
// jamais de texte vide envoyé, le serveur garde alors sa valeur.
namespace cerulia {

// Ajoute le texte s'il contient autre chose que des blancs.
void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, const QString &valeur);
void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, const std::optional<QString> &valeur);
void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, std::optional<double> valeur);
void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, std::optional<Montant> valeur);
void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, std::optional<bool> valeur);

// Une ligne « produit × quantité » d'une vente ou d'une commande.
struct LigneQuantite
{
    QString medicamentId;
    int quantite = 0;

    QJsonObject versJson() const;
};

// Inscription : le rôle n'en fait pas partie, register l'impose.
struct DonneesInscription
{
    QString telephone; // avec l'indicatif du pays
    QString email;
    QString nomComplet;
    QString pharmacieNom;
    QString password;
    QString adresse;
    std::optional<double> latitude;
    std::optional<double> longitude;

    QJsonObject versJson() const;
};

struct DonneesProfil
{
    QString nom;
    QString adresse;
    QString telephone;
    QString email;
    QString description;
    QString horaires;
    QString numeroAutorisation;
    bool gardePermanente = false;
    std::optional<double> latitude;
    std::optional<double> longitude;

    QJsonObject versJson() const;
};

// Création et modification d'un produit ; stock seulement à la création.
struct DonneesMedicament
{
    QString libelle;
    Montant prix;
    std::optional<Montant> prixAchat;
    QString dci;
    QString codeBarre;
    QString forme;
    QString dosage;
    QString conditionnement;
    QString categorie;
    QString fabricant;
    QString description;
    std::optional<double> seuilAlerte;
    std::optional<bool> necessiteOrdonnance;
    std::optional<double> stock;

    QJsonObject versJson() const;
};

struct DonneesClient
{
    QString nom;
    QString telephone;
    QString adresse;
    QString notes;

    QJsonObject versJson() const;
};

struct DonneesFournisseur
{
    QString nom;
    QString telephone;
    QString adresse;

    QJsonObject versJson() const;
};

struct DonneesVente
{
    QList<LigneQuantite> lignes; // une ligne par produit
    QString modePaiement;
    std::optional<Montant> montantPaye; // acompte, envoyé seulement pour une vente à crédit
    QString clientId; // client enregistré, éventuellement un id local
    QString clientNom;

    QJsonObject versJson() const;
};

struct DonneesReception
{
    QString medicamentId;
    double quantite = 0;
    QString numeroLot;
    QString datePeremption; // année-mois-jour
    std::optional<Montant> prixAchat; // prix d'achat unitaire du lot
    QString fournisseurId;

    QJsonObject versJson() const;
};

struct DonneesAjustement
{
    QString medicamentId;
    double nouvelleQuantite = 0;

    QJsonObject versJson() const;
};

} // namespace cerulia
