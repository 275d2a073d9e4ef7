#pragma once

#include "core/api/enregistrements_officine.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Lots reçus et alertes de stock.
namespace cerulia {

// Un lot ne nomme son produit que par id et libellé : pas une fiche entière par lot (une
// grande officine en a des dizaines de milliers).
struct ProduitDuLot
{
    QString id;
    QString libelle;
    bool operator==(const ProduitDuLot &) const = default;
};

struct Lot
{
    QString id;
    std::optional<QString> numeroLot;
    std::optional<QString> datePeremption; // année-mois-jour
    int quantite = 0;
    ProduitDuLot medicament;
    std::optional<Fournisseur> fournisseur; // seul nom est envoyé

    static Lot depuisJson(const QJsonValue &v);
    void partagerTextes(ReserveTextes &reserve);
    bool operator==(const Lot &) const = default;
};

struct AlerteStockBas
{
    QString medicamentId;
    QString libelle;
    int stock = 0;

    static AlerteStockBas depuisJson(const QJsonValue &v);
    bool operator==(const AlerteStockBas &) const = default;
};

struct AlertePeremption
{
    QString lotId;
    QString medicament; // nom du produit, en texte
    std::optional<QString> numeroLot;
    QString datePeremption;
    int quantite = 0;

    static AlertePeremption depuisJson(const QJsonValue &v);
    bool operator==(const AlertePeremption &) const = default;
};

// Un produit vendu au-delà du stock que le serveur connaissait (ventes hors ligne de deux
// comptoirs) : le rayon est à compter, un ajustement lève la marque.
struct AlerteSurvendu
{
    QString medicamentId;
    QString libelle;
    int unites = 0; // vendues sans stock connu

    static AlerteSurvendu depuisJson(const QJsonValue &v);
    bool operator==(const AlerteSurvendu &) const = default;
};

struct AlertesStock
{
    QList<AlerteStockBas> stockBas;
    QList<AlertePeremption> peremption;
    QList<AlerteSurvendu> survendus;

    static AlertesStock depuisJson(const QJsonValue &v);
    bool operator==(const AlertesStock &) const = default;
};

} // namespace cerulia
