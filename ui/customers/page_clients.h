#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/customers/logique_clients.h"
#include "ui/widgets/modale.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace cerulia {

class Api;
class FicheClient;
class VueFormulaireClient;

// Les clients (« /clients ») : recherche, tableau, création et modification, fiche du
// client avec ses crédits à régler et son historique, remboursement d'un crédit.
class PageClients : public QWidget
{
    Q_OBJECT
public:
    explicit PageClients(Api &api, QWidget *parent = nullptr);
    ~PageClients() override;

    ModeleClients *modele() const { return m_modele; }
    QTableView *table() const { return m_table; }
    // Boîtes ouvertes, nulles sinon.
    Modale *dialogueClient() const { return m_dialogue; }
    Modale *modaleFiche() const { return m_fiche; }
    const std::optional<ClientDetail> &clientFiche() const { return m_detail; }
    const QList<Credit> &creditsFiche() const { return m_creditsFiche; }
    const FormulaireClient &formulaire() const { return m_formulaire; }
    bool occupee() const { return m_occupee; }
    const std::optional<QString> &message() const { return m_message; }

    void ouvrirCreation();
    void ouvrirModification(const Client &client);
    void ouvrirFiche(const QString &id) { lireFiche(id); }

Q_SIGNALS:
    // Une lecture de la liste vient de finir (réussie ou non).
    void charge();
    // Une lecture de la fiche vient de finir (réussie ou non).
    void ficheLue();
    // Un enregistrement ou un règlement vient de finir.
    void actionTerminee();

private:
    QCoro::Task<void> charger(QString recherche);
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> lireFiche(QString id);
    QCoro::Task<void> regler(QString venteId, Montant montant);
    void demanderRemboursement(const QString &venteId, Montant restant);
    void ouvrirDialogue();
    void fermerDialogue();
    void fermerFiche();
    void actualiser();
    void poserActions();

    Api &m_api;
    ModeleClients *m_modele = nullptr;
    FormulaireClient m_formulaire;
    std::optional<QString> m_idEdite;
    std::optional<ClientDetail> m_detail;
    QList<Credit> m_creditsFiche;
    bool m_occupee = false;
    std::optional<QString> m_message;

    QLabel *m_ligneMessage = nullptr;
    QLineEdit *m_recherche = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_aucunClient = nullptr;

    // Posées sur la fenêtre, hors de la page : détruites avec elle.
    QPointer<Modale> m_dialogue;
    QPointer<VueFormulaireClient> m_vueFormulaire;
    QPointer<Modale> m_fiche;
    QPointer<FicheClient> m_contenuFiche;
};

} // namespace cerulia
