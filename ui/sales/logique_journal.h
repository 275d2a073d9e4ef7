#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

// Nom du client d'une vente ou d'un crédit : le client lié, sinon le nom saisi, sinon repli.
QString nomClientVente(const Vente &vente, const QString &repli);
// Somme des restes à payer.
Montant totalCredits(const QList<Credit> &credits);
// Ton de la pastille du statut : ambre pour CREDIT, rouge pour ANNULEE, vert sinon.
QString tonStatut(const QString &statut);

// Une ligne du journal, bâtie une fois pour toutes (hors du fil de l'interface quand il y
// a beaucoup de ventes) : les textes affichés et ce que les filtres comparent.
struct LigneJournal
{
    QString id;
    QString facture; // numéro du serveur, et à côté celui du ticket fait hors ligne
    QString date;
    QString client;
    QString paiement; // libellé du mode
    QString statut; // le code tel quel
    QString ton;
    QString montant;
    bool creditOuvert = false;
    // Clés des filtres.
    QDate jour; // date locale de la vente (invalide : date illisible)
    QString clientPlie;
    QString modePaiement;
    Montant montantTotal;
    bool operator==(const LigneJournal &) const = default;
};

// Les filtres du journal, appliqués sur le poste à ce qui a été lu (le serveur n'en offre
// pas) ; chacun vide ne filtre pas, tous se combinent.
struct FiltresJournal
{
    QDate du; // bornes comprises ; invalides : sans borne
    QDate au;
    QString client; // contenu dans le nom, sans égard aux accents ni à la casse
    QString mode; // code du mode de paiement
    QString statut; // PAYEE, CREDIT, ANNULEE
    bool actifs() const;
    bool operator==(const FiltresJournal &) const = default;
};

// La logique du journal, sans widget : ventes et crédits lus, lignes, filtres, totaux,
// crédit à régler, messages et état de la table. La page lit le serveur et rapporte l'issue.
class LogiqueJournal
{
public:
    enum class Etat { Chargement, Vide, AucunResultat, Lignes };

    // Pur et sans état : se fait sur un fil de travail, à partir de copies.
    static QList<LigneJournal> batirLignes(const QList<Vente> &ventes, const QList<Credit> &credits);
    static bool passe(const LigneJournal &ligne, const FiltresJournal &filtres);

    // Une lecture revenue : réussie (les lignes bâties avec), ou non (tout reste comme avant).
    void definir(QList<Vente> ventes, QList<Credit> credits, QList<LigneJournal> lignes);
    void lectureEchouee(QString message);
    const QList<Vente> &ventes() const { return m_ventes; }
    const QList<Credit> &credits() const { return m_credits; }
    const QList<LigneJournal> &lignes() const { return m_lignes; }
    int lectures() const { return m_lectures; }
    Etat etat() const;

    void definirFiltres(FiltresJournal filtres) { m_filtres = std::move(filtres); }
    const FiltresJournal &filtres() const { return m_filtres; }
    QList<LigneJournal> lignesFiltrees() const;
    // « 12 ventes · 345 000 GNF », « 3 ventes sur 12 · 45 000 GNF » filtrées ; les ventes
    // annulées sont comptées mais n'entrent pas dans le montant.
    QString texteTotaux() const;
    // Un filtre qui ne peut rien laisser passer (début après la fin) : le dire.
    QString messageFiltres() const;

    // Crédits en cours.
    QString teteCredits() const;
    Montant totalDesCredits() const { return totalCredits(m_credits); }
    std::optional<Credit> credit(const QString &venteId) const;

    // Messages du haut de la page (un chargement réussi n'efface pas l'erreur d'avant).
    void definirErreur(std::optional<QString> erreur) { m_erreur = std::move(erreur); }
    void definirSucces(std::optional<QString> succes) { m_succes = std::move(succes); }
    const std::optional<QString> &erreur() const { return m_erreur; }
    const std::optional<QString> &succes() const { return m_succes; }

private:
    QList<Vente> m_ventes;
    QList<Credit> m_credits;
    QList<LigneJournal> m_lignes;
    FiltresJournal m_filtres;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;
    int m_lectures = 0;
};

} // namespace cerulia
