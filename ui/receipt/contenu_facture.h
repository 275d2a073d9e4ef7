#pragma once

#include "ui/receipt/formats_facture.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

struct Medicament;
struct Vente;

// Ce que montre une facture, dans l'ordre, en textes déjà formatés (texte brut, jamais
// de balisage) : la vue à l'écran et le document imprimé partent de ce même contenu.
struct ContenuFacture
{
    struct Ligne
    {
        QString libelle;
        QString prixUnitaire;
        QString quantite;
        QString total;
    };

    QImage logo; // nulle : pas de logo
    QString nomPharmacie;
    QString entete; // vide : pas de ligne d'en-tête
    QString ligneAdresse; // toujours présente, parfois vide
    std::optional<QString> ligneAutorisation;
    QString numero;
    QString dateHeure;
    QString ligneClient;
    QList<Ligne> lignes;
    QString total;
    std::optional<QString> paye; // ces deux-là seulement pour une vente à crédit
    std::optional<QString> reste;
    std::optional<QString> recu; // ces deux-là pour une vente en espèces au reçu connu
    std::optional<QString> monnaie;
    QString ligneMode;
    QString pied; // vide : pas de pied
};

ContenuFacture construireContenuFacture(const Vente &vente, const OptionsTicket &options);

// Les lignes dont le serveur n'a pas donné le dosage le prennent au catalogue, par leur
// produit (medicamentId) ; une ligne sans produit connu reste telle quelle.
void completerDosages(Vente &vente, const QList<Medicament> &catalogue);

// Image d'une URL « data: » (RFC 2397, base64) ; nulle quand ce n'est pas une image lisible.
QImage imageDepuisDataUrl(const QString &url);

} // namespace cerulia
