#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements.h"
#include "core/api/listes_stock.h"
#include "core/transport/transport.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

class PolitiqueRequetes;

// Texte encodé comme composant d'URI : tout sauf lettres, chiffres et - _ . ! ~ * ' ( )
// devient les octets UTF-8 échappés en %XX.
QString encoderComposant(const QString &texte);

// Le seul chemin des pages vers le serveur REST : chaque opération construit son chemin,
// sa requête et son corps et les confie à la politique de requêtes. Les échecs arrivent
// aux pages comme ErreurApi. Les corps se construisent avec les Donnees… de
// corps_requete.h (champs facultatifs vides omis).
class Api
{
public:
    // CopieSeule : chaque lecture rend la copie en cache, sans le serveur (ErreurApi pour
    // une page jamais lue) ; les écritures sont refusées.
    enum class Lectures { Serveur, CopieSeule };
    explicit Api(PolitiqueRequetes &politique, Lectures lectures = Lectures::Serveur);
    PolitiqueRequetes &politique() { return m_politique; }
    Api(const Api &) = delete;
    Api &operator=(const Api &) = delete;

    // Adresse de base courante.
    QString apiUrl() const;
    // GET « /health », 4 s, envoyé même hors ligne forcé ; faux sans réponse.
    QCoro::Task<bool> ping();

    // Sans authentification, tentées quel que soit l'état de connexion.
    // « register » est un mot réservé du C++ : d'où le souligné.
    QCoro::Task<void> register_(QJsonObject donnees); // le rôle est toujours imposé
    QCoro::Task<ReponseConnexion> login(QString identifiant, QString password);
    QCoro::Task<void> requestOtp(QString telephone);
    QCoro::Task<ReponseConnexion> verifyOtp(QString telephone, QString code);

    // Officine.
    QCoro::Task<Pharmacie> maPharmacie();
    QCoro::Task<Pharmacie> majProfil(QJsonObject donnees);
    QCoro::Task<void> uploadLogo(FichierEnvoye fichier);
    QString logoUrl(const QString &idPharmacie) const;

    // Catalogue.
    QCoro::Task<QList<Medicament>> catalogue();
    // Le même catalogue rangé serré, réduit à ce que la page Stock montre.
    QCoro::Task<ProduitsStock> produitsStock();
    QCoro::Task<Medicament> createMedicament(QJsonObject donnees);
    // donnees : les champs du produit, ou « statut » seul.
    QCoro::Task<Medicament> updateMedicament(QString id, QJsonObject donnees);
    QCoro::Task<void> uploadPhotoMedicament(QString id, FichierEnvoye fichier);
    QString photoUrl(const QString &idMedicament) const;
    QCoro::Task<Medicament> parCodeBarre(QString code);

    // Clients.
    QCoro::Task<QList<Client>> clients(QString recherche = QString());
    QCoro::Task<Client> creerClient(QJsonObject donnees);
    QCoro::Task<Client> majClient(QString id, QJsonObject donnees);
    QCoro::Task<ClientDetail> clientDetail(QString id);

    // Commandes en ligne : aucune écriture possible hors ligne.
    QCoro::Task<QList<Commande>> commandes();
    QCoro::Task<Commande> commande(QString id);
    QCoro::Task<void> transition(QString id, QString status, QString commentaire = QString());
    QCoro::Task<void> definirLignes(QString id, QList<LigneQuantite> lignes);
    QCoro::Task<void> confirmerCommande(QString id);
    QCoro::Task<void> refuserCommande(QString id);
    QString ordonnanceUrl(const QString &idOrdonnance) const;

    // Rapports et tableau de bord. Une date nulle n'est pas envoyée.
    QCoro::Task<Rapport> rapports(QDate du = QDate(), QDate au = QDate());
    QCoro::Task<TableauDeBord> dashboard();

    // Stock.
    QCoro::Task<QList<Lot>> lots(QString medicamentId = QString());
    QCoro::Task<LotsStock> lotsStock(); // tous les lots, rangés serrés
    QCoro::Task<void> reception(QJsonObject donnees);
    QCoro::Task<void> ajusterStock(QJsonObject donnees);
    QCoro::Task<QJsonValue> mouvements(); // lu seulement pour remplir le cache
    QCoro::Task<AlertesStock> alertes();

    // Ventes, crédits, caisse.
    QCoro::Task<Vente> creerVente(QJsonObject donnees);
    QCoro::Task<QList<Vente>> ventes();
    QCoro::Task<Vente> vente(QString id);
    QCoro::Task<QList<Credit>> credits(QString clientId = QString());
    QCoro::Task<void> reglerCredit(QString venteId, Montant montant);
    // Rien quand aucune caisse n'est ouverte.
    QCoro::Task<std::optional<Caisse>> caisseCourante();
    QCoro::Task<void> ouvrirCaisse(Montant fondInitial);
    QCoro::Task<void> fermerCaisse(Montant montantReel);

    // Fournisseurs et livreurs.
    QCoro::Task<QList<Fournisseur>> fournisseurs();
    QCoro::Task<Fournisseur> creerFournisseur(QJsonObject donnees);
    QCoro::Task<QList<Livreur>> livreurs();
    QCoro::Task<void> assignerLivreur(QString commandeId, QString livreurId);

private:
    QCoro::Task<QJsonValue> lire(QString chemin);
    QCoro::Task<QJsonValue> ecrire(QString methode, QString chemin,
                                   std::optional<QJsonValue> corps = std::nullopt);

    PolitiqueRequetes &m_politique;
    Lectures m_lectures;
};

} // namespace cerulia
