#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/widgets/modale.h"
#include "ui/receipt/vue_facture.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QVBoxLayout;

namespace cerulia {

class Api;
class Imprimante;
class ModeleJournal;
class Parametres;

// Ce que le journal reçoit ; tout doit lui survivre.
struct DependancesVentes
{
    Api &api;
    Parametres &parametres; // format de la facture imprimée
    Imprimante *imprimante = nullptr; // nul : le dialogue d'impression du système
};

// Le journal des ventes (« /ventes ») : les ventes du serveur, les crédits en cours avec
// leur total, la facture de chaque vente et le règlement d'un crédit.
class PageVentes : public QWidget
{
    Q_OBJECT
public:
    explicit PageVentes(DependancesVentes dependances, QWidget *parent = nullptr);
    ~PageVentes() override;

    const QList<Vente> &ventes() const { return m_ventes; }
    const QList<Credit> &credits() const { return m_credits; }
    ModeleJournal *modeleJournal() const { return m_modele; }
    QTableView *tableJournal() const { return m_table; }
    // Boîtes ouvertes, nulles sinon.
    Modale *modaleFacture() const { return m_modaleFacture; }
    VueFacture *vueFacture() const { return m_vue; }
    Modale *modaleReglement() const { return m_modaleReglement; }
    bool occupee() const { return m_occupee; }
    // Lectures des listes terminées depuis l'ouverture (réussies ou non).
    int lectures() const { return m_lectures; }

    // Ouvre le règlement du crédit de cette vente (sans crédit ouvert : rien).
    void ouvrirReglement(const QString &venteId);
    // Demande la facture de cette vente.
    void ouvrirFacture(const QString &venteId) { montrerFacture(venteId); }

Q_SIGNALS:
    // Les deux listes viennent d'être lues (ou la lecture des ventes a échoué).
    void charge();

private:
    QCoro::Task<void> charger();
    QCoro::Task<void> montrerFacture(QString venteId);
    QCoro::Task<void> enregistrerReglement();
    void fermerReglement();
    void fermerFacture();
    void imprimer();
    void actualiserMessages();
    void actualiserListes();
    void actualiserReglement();
    void poserActions();

    DependancesVentes m_dep;
    std::unique_ptr<Imprimante> m_imprimantePropre;
    QList<Vente> m_ventes;
    QList<Credit> m_credits;
    std::optional<Credit> m_aRegler;
    bool m_occupee = false;
    int m_lectures = 0;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;

    QLabel *m_ligneErreur = nullptr;
    QLabel *m_ligneSucces = nullptr;
    QFrame *m_panneauCredits = nullptr;
    QLabel *m_teteCredits = nullptr;
    QLabel *m_totalCredits = nullptr;
    QVBoxLayout *m_lignesCredits = nullptr;
    QScrollArea *m_defilementCredits = nullptr;
    QLabel *m_aucuneVente = nullptr;
    ModeleJournal *m_modele = nullptr;
    QTableView *m_table = nullptr;

    // Posées sur la fenêtre, hors de la page : détruites avec elle.
    QPointer<Modale> m_modaleFacture;
    QPointer<VueFacture> m_vue;
    std::optional<Vente> m_venteFacture;
    QPointer<Modale> m_modaleReglement;
    QPointer<QLineEdit> m_montant;
    QPointer<QPushButton> m_enregistrer;
};

} // namespace cerulia
