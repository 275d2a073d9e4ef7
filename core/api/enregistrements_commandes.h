#pragma once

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
    double prix = 0; // prix unitaire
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
    double montantTotal = 0;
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
        double total = 0;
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
    double valeurStock = 0;
    double creditsEnCours = 0;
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
        double montant = 0;
        static PointSerie depuisJson(const QJsonValue &v);
        bool operator==(const PointSerie &) const = default;
    };
    struct ParMode
    {
        QString mode;
        int count = 0;
        double montant = 0;
        static ParMode depuisJson(const QJsonValue &v);
        bool operator==(const ParMode &) const = default;
    };
    struct TopProduit
    {
        QString libelle;
        int quantite = 0;
        double ca = 0;
        static TopProduit depuisJson(const QJsonValue &v);
        bool operator==(const TopProduit &) const = default;
    };

    Periode periode;
    double ca = 0;
    int nombreVentes = 0;
    double panierMoyen = 0;
    int nbArticles = 0;
    double margeEstimee = 0;
    double tauxMarge = 0;
    double valeurStock = 0;
    QList<PointSerie> serie;
    QList<ParMode> parMode;
    QList<TopProduit> topProduits; // dans l'ordre du classement

    static Rapport depuisJson(const QJsonValue &v);
    bool operator==(const Rapport &) const = default;
};

} // namespace cerulia
