#pragma once

#include "core/montant.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Commandes en ligne, livreurs, tableau de bord et rapports.
namespace cerulia {

struct LigneCommande
{
    QString libelle;
    int quantite = 0;
    Montant prix; // prix unitaire
    std::optional<QString> medicamentId; // le produit du catalogue, quand le serveur le dit

    static LigneCommande depuisJson(const QJsonValue &v);
    bool operator==(const LigneCommande &) const = default;
};

struct Commande
{
    QString id;
    QString status;
    QString createdAt;
    QList<LigneCommande> lignes;
    Montant montantTotal;
    QString modeRemise; // « LIVRAISON_DOMICILE », sinon retrait à l'officine
    std::optional<QString> adresse;
    std::optional<QString> ordonnanceId;
    std::optional<QString> routageExpireAt;
    // Au-delà du minimum : le serveur les donne quand il les connaît.
    std::optional<QString> patientNom;
    std::optional<QString> livreurNom; // livreur assigné ; « Livreur » quand il n'a pas de nom

    bool estLivraison() const { return modeRemise == QLatin1String("LIVRAISON_DOMICILE"); }

    static Commande depuisJson(const QJsonValue &v);
    bool operator==(const Commande &) const = default;
};

struct Livreur
{
    struct Compte
    {
        QString nomComplet;
        bool operator==(const Compte &) const = default;
    };

    QString id;
    Compte user;

    static Livreur depuisJson(const QJsonValue &v);
    bool operator==(const Livreur &) const = default;
};

struct TableauDeBord
{
    struct VentesDuJour
    {
        Montant total;
        int nombre = 0;
        bool operator==(const VentesDuJour &) const = default;
    };
    struct Alertes
    {
        int rupture = 0;
        int peremption = 0;
        int survendu = 0; // produits vendus au-delà du stock connu (comptoirs hors ligne)
        bool operator==(const Alertes &) const = default;
    };

    VentesDuJour ventesDuJour;
    Montant valeurStock;
    Montant creditsEnCours;
    Alertes alertes;
    int commandesEnLigneEnCours = 0;
    QList<Commande> commandesUrgentes; // résumés : id, status, ordonnanceId, modeRemise, montantTotal
    int commandesAConfirmer = 0;

    static TableauDeBord depuisJson(const QJsonValue &v);
    bool operator==(const TableauDeBord &) const = default;
};

struct Rapport
{
    struct Periode
    {
        QString du;
        QString au;
        bool operator==(const Periode &) const = default;
    };
    struct PointSerie
    {
        QString date;
        Montant montant;
        static PointSerie depuisJson(const QJsonValue &v);
        bool operator==(const PointSerie &) const = default;
    };
    struct ParMode
    {
        QString mode;
        int count = 0;
        Montant montant;
        static ParMode depuisJson(const QJsonValue &v);
        bool operator==(const ParMode &) const = default;
    };
    struct TopProduit
    {
        QString libelle;
        int quantite = 0;
        Montant ca;
        static TopProduit depuisJson(const QJsonValue &v);
        bool operator==(const TopProduit &) const = default;
    };

    Periode periode;
    Montant ca;
    int nombreVentes = 0;
    Montant panierMoyen;
    int nbArticles = 0;
    Montant margeEstimee;
    double tauxMarge = 0;
    Montant valeurStock;
    QList<PointSerie> serie;
    QList<ParMode> parMode;
    QList<TopProduit> topProduits; // dans l'ordre du classement

    static Rapport depuisJson(const QJsonValue &v);
    bool operator==(const Rapport &) const = default;
};

} // namespace cerulia
