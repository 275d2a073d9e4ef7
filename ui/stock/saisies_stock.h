#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements.h"

#include <QDate>
#include <QString>

#include <exception>
#include <optional>

// Les saisies du stock et du catalogue, lues et vérifiées hors de tout widget : ce qui
// part au serveur est un nombre valide, sinon un message clair et rien n'est envoyé.
namespace cerulia {

// Stock au seuil ou en dessous : affiché en rouge.
inline bool stockBas(const Medicament &m) { return m.stock <= m.seuilAlerte; }

// Plus grande quantité d'unités acceptée par la plateforme (au-delà, elle refuse l'envoi).
inline constexpr qint64 quantiteMax = 1'000'000'000;

// Nombre entier saisi à la française (« 10 000 »), borné : vide, lettres, fraction ou
// valeur sous le minimum donnent rien.
std::optional<qint64> lireEntierAuMoins(const QString &texte, qint64 minimum);

// Formulaire de produit (catalogue et création sur place à la réception) : des textes,
// sauf l'ordonnance.
struct FormulaireProduit
{
    QString libelle, prix, prixAchat, dci, codeBarre, forme, dosage, conditionnement, categorie, fabricant,
        description;
    QString stock = QStringLiteral("0");
    QString seuilAlerte = QStringLiteral("10");
    bool necessiteOrdonnance = false;

    // Rempli depuis une fiche : nombres écrits sans exposant ni groupes.
    static FormulaireProduit depuis(const Medicament &m);
    bool operator==(const FormulaireProduit &) const = default;
};

// Le corps d'un produit, ou erreur. messageObligatoire : le texte des champs obligatoires
// de l'écran appelant. avecStock : création (stock initial, 0 quand vide). champ, s'il est
// donné, reçoit le nom du champ refusé (« prix », « prixAchat », « seuilAlerte », « stock »,
// « libelle ») pour montrer le message à côté.
std::optional<DonneesMedicament> donneesProduit(const FormulaireProduit &f, const QString &messageObligatoire,
                                                bool avecStock, QString &erreur, QString *champ = nullptr);

// Au-delà, un prix saisi est une faute de frappe (1e20, 99999999999999).
inline constexpr Montant plafondPrix = Montant::francs(1'000'000'000);

// La saisie d'une réception.
struct SaisieReception
{
    QString medicamentId;
    QString quantite;
    QString numeroLot;
    QString datePeremption; // année-mois-jour, vide : aucune
    QString prixAchat;
    QString fournisseurId;
};

std::optional<DonneesReception> donneesReception(const SaisieReception &s, QString &erreur);
// Vrai quand la date de péremption saisie est antérieure à aujourd'hui.
bool peremptionPassee(const SaisieReception &s, const QDate &aujourdhui);

// Réponse à « Ajuster » : entier de 0 ou plus, sinon erreur.
std::optional<qint64> lireAjustement(const QString &reponse, QString &erreur);

// Textes des lignes de la page du stock.
QString texteLotGauche(const Lot &l);
// perime : « · Périmé » à la fin (la ligne est aussi dessinée en rouge).
QString texteLotDroite(const Lot &l, bool perime = false);
// Vrai quand la date (année-mois-jour) est passée : le lot ne se vend plus. Sans date : faux.
bool estPerime(const QString &datePeremption, const QDate &aujourdhui);
QString textePeremptionGauche(const AlertePeremption &a);
QString textePeremptionDroite(const AlertePeremption &a);


namespace messagesStock {
inline const QString quantite = QStringLiteral("La quantité reçue doit être un nombre entier supérieur à 0 (ex. 10 000).");
inline const QString prixAchat = QStringLiteral("Le prix d’achat doit être un nombre positif ou nul (ex. 1 500).");
inline const QString ajustement = QStringLiteral("La quantité constatée doit être un nombre entier positif ou nul (ex. 12).");
inline const QString quantiteTropGrande = QStringLiteral("La quantité reçue est trop grande (1 000 000 000 au plus).");
inline const QString ajustementTropGrand = QStringLiteral("La quantité constatée est trop grande (1 000 000 000 au plus).");
inline const QString stockTropGrand = QStringLiteral("Le stock initial est trop grand (1 000 000 000 au plus).");
inline const QString prixVente = QStringLiteral("Le prix de vente doit être un nombre supérieur à 0 (ex. 2 500).");
inline const QString seuilAlerte = QStringLiteral("Le seuil d’alerte doit être un nombre entier positif ou nul (ex. 10).");
inline const QString stockInitial = QStringLiteral("Le stock initial doit être un nombre entier positif ou nul (ex. 100).");
inline const QString nombres = QStringLiteral("Le prix d’achat, le stock initial et le seuil d’alerte doivent être des nombres.");
} // namespace messagesStock

} // namespace cerulia
