#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/receipt/vue_facture.h"
#include "ui/sales/logique_journal.h"
#include "ui/widgets/modale.h"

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
class BarreFiltresJournal;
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

// Le journal des ventes (« /ventes ») : les ventes du serveur, filtrées sur le poste, les
// crédits en cours avec leur total, la facture de chaque vente et le règlement d'un crédit.
class PageVentes : public QWidget
{
    Q_OBJECT
public:
    explicit PageVentes(DependancesVentes dependances, QWidget *parent = nullptr);
    ~PageVentes() override;

    const LogiqueJournal &logique() const { return m_logique; }
    const QList<Vente> &ventes() const { return m_logique.ventes(); }
    const QList<Credit> &credits() const { return m_logique.credits(); }
    BarreFiltresJournal *barreFiltres() const { return m_filtres; }
    ModeleJournal *modeleJournal() const { return m_modele; }
    QTableView *tableJournal() const { return m_table; }
    // Boîtes ouvertes, nulles sinon.
    Modale *modaleFacture() const { return m_modaleFacture; }
    VueFacture *vueFacture() const { return m_vue; }
    Modale *modaleReglement() const { return m_modaleReglement; }
    bool occupee() const { return m_occupee; }
    // Lectures des listes terminées depuis l'ouverture (réussies ou non).
    int lectures() const { return m_logique.lectures(); }

    // Ouvre le règlement du crédit de cette vente (sans crédit ouvert : rien).
    void ouvrirReglement(const QString &venteId);
    // Demande la facture de cette vente.
    void ouvrirFacture(const QString &venteId) { montrerFacture(venteId); }

Q_SIGNALS:
    // Les deux listes viennent d'être lues (ou la lecture des ventes a échoué).
    void charge();

private:
    // Construire.
    QFrame *construirePanneauCredits();
    QFrame *construireCarteJournal();
    // Charger.
    QCoro::Task<void> charger();
    // Agir.
    QCoro::Task<void> montrerFacture(QString venteId);
    QCoro::Task<void> enregistrerReglement();
    void fermerReglement();
    void fermerFacture();
    void imprimer();
    void actualiserMessages();
    void actualiserCredits();
    void poserCredits(int debut, quint64 pose);
    void actualiserJournal();
    void actualiserReglement();
    void poserActions(int debut, quint64 pose);

    DependancesVentes m_dep;
    std::unique_ptr<Imprimante> m_imprimantePropre;
    LogiqueJournal m_logique;
    std::optional<Credit> m_aRegler;
    bool m_occupee = false;
    quint64 m_generation = 0;
    quint64 m_pose = 0;
    quint64 m_poseCredits = 0;

    QLabel *m_ligneErreur = nullptr;
    QLabel *m_ligneSucces = nullptr;
    QFrame *m_panneauCredits = nullptr;
    QLabel *m_teteCredits = nullptr;
    QLabel *m_totalCredits = nullptr;
    QVBoxLayout *m_lignesCredits = nullptr;
    QScrollArea *m_defilementCredits = nullptr;
    BarreFiltresJournal *m_filtres = nullptr;
    QLabel *m_totaux = nullptr;
    QLabel *m_chargement = nullptr;
    QLabel *m_aucuneVente = nullptr;
    QLabel *m_aucunResultat = nullptr;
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
