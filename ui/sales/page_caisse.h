#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/sales/logique_caisse.h"
#include "ui/widgets/attente_page.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

class Api;
class Imprimante;
class Parametres;

// Ce que la caisse reçoit ; tout doit lui survivre.
struct DependancesCaisse
{
    Api &api;
    Parametres *parametres = nullptr; // format et options du ticket ; nul : pas d'impression du résumé
    Imprimante *imprimante = nullptr; // nul : le dialogue d'impression du système
    LogiqueCaisse::MemoireResume resume = {}; // gardé pour la session (nul : par la page seule)
};

// La caisse (« /caisse ») : ouverture avec un fond, chiffres de la caisse ouverte tels
// que le serveur (ou, hors ligne, le cache) les donne — le tiroir (fond et espèces), la
// carte et le mobile money à côté —, clôture avec le montant compté, l'écart et une
// confirmation ; le résumé de la dernière clôture reste affiché jusqu'à l'ouverture
// suivante et s'imprime au format du poste.
class PageCaisse : public QWidget
{
    Q_OBJECT
public:
    explicit PageCaisse(DependancesCaisse dependances, QWidget *parent = nullptr);
    explicit PageCaisse(Api &api, LogiqueCaisse::MemoireResume resume = {}, QWidget *parent = nullptr);
    ~PageCaisse() override;

    const LogiqueCaisse &logique() const { return m_logique; }
    const std::optional<Caisse> &caisse() const { return m_logique.caisse(); }
    const std::optional<ResumeCloture> &resume() const { return m_logique.resume(); }
    bool occupee() const { return m_logique.occupee(); }
    // Lectures de la caisse terminées depuis l'ouverture (réussies ou non).
    int lectures() const { return m_logique.lectures(); }

Q_SIGNALS:
    // Une lecture de la caisse vient de finir (réussie ou non).
    void charge();

private:
    // Construire.
    QFrame *construireCarteOuverte();
    QFrame *construireCarteFermee();
    QFrame *construireCarteResume();
    // Charger.
    QCoro::Task<void> charger();
    void recevoir(const Issue<std::optional<Caisse>> &lue);
    // Agir.
    QCoro::Task<void> ouvrir();
    void demanderCloture();
    QCoro::Task<void> cloturer(Montant compte);
    bool envoiFini(const Issue<Fait> &fait, const QString &repli, QLineEdit *champ);
    void imprimerResume();
    void actualiser();
    void montrerResume();

    DependancesCaisse m_dep;
    std::unique_ptr<Imprimante> m_imprimantePropre;
    LogiqueCaisse m_logique;
    bool m_pharmacieLue = false;

    QLabel *m_ligneErreur = nullptr;
    QFrame *m_carteOuverte = nullptr;
    QLabel *m_ouverteLe = nullptr;
    QLabel *m_fond = nullptr;
    QLabel *m_ventes = nullptr;
    QLabel *m_especes = nullptr;
    QLabel *m_carte = nullptr;
    QLabel *m_mobile = nullptr;
    QLabel *m_theorique = nullptr;
    QLineEdit *m_compte = nullptr;
    QLabel *m_ecart = nullptr;
    QFrame *m_carteResume = nullptr;
    QWidget *m_lignesResume = nullptr;
    QPushButton *m_imprimerResume = nullptr;
    QPushButton *m_cloturer = nullptr;
    QFrame *m_carteFermee = nullptr;
    QLineEdit *m_fondSaisi = nullptr;
    QPushButton *m_ouvrir = nullptr;
};

} // namespace cerulia
