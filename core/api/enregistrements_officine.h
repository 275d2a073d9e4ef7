#pragma once

#include "core/montant.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// Enregistrements de l'officine, de son catalogue, de ses clients et fournisseurs,
// tels que le serveur les envoie. Lecture tolérante : voir lecture_json.h.
namespace cerulia {

class ReserveTextes;

// Réponse de maPharmacie et majProfil ; aussi l'objet « pharmacie » d'une vente.
struct Pharmacie
{
    QString id;
    QString nom;
    std::optional<QString> adresse;
    std::optional<QString> telephone;
    std::optional<QString> email;
    std::optional<QString> description;
    std::optional<QString> horaires;
    std::optional<QString> numeroAutorisation;
    bool gardePermanente = false;
    std::optional<double> latitude;
    std::optional<double> longitude;

    static Pharmacie depuisJson(const QJsonValue &v);
    bool operator==(const Pharmacie &) const = default;
};

// Produit du catalogue. Les prix arrivent en texte décimal et sont lus comme nombres.
struct Medicament
{
    QString id;
    QString libelle;
    std::optional<QString> dci;
    std::optional<QString> code;
    std::optional<QString> codeBarre;
    std::optional<QString> forme;
    std::optional<QString> dosage;
    std::optional<QString> conditionnement;
    std::optional<QString> categorie;
    std::optional<QString> fabricant;
    std::optional<QString> description;
    std::optional<QString> photoKey;
    Montant prix;
    std::optional<Montant> prixAchat;
    int stock = 0;
    int seuilAlerte = 0;
    bool necessiteOrdonnance = false;
    QString statut; // « ACTIF », « RUPTURE » ou « RETIRE »

    static Medicament depuisJson(const QJsonValue &v);
    // Les champs qui se répètent d'un produit à l'autre, partagés dans une liste lue.
    void partagerTextes(ReserveTextes &reserve);
    bool operator==(const Medicament &) const = default;
};

// Client enregistré ; aussi l'objet « client » d'une vente.
struct Client
{
    QString id;
    QString nom;
    std::optional<QString> telephone;
    std::optional<QString> adresse;
    std::optional<QString> notes;
    QString createdAt;

    static Client depuisJson(const QJsonValue &v);
    bool operator==(const Client &) const = default;
};

struct Fournisseur
{
    QString id;
    QString nom;
    std::optional<QString> telephone;
    std::optional<QString> adresse;

    static Fournisseur depuisJson(const QJsonValue &v);
    bool operator==(const Fournisseur &) const = default;
};

} // namespace cerulia
