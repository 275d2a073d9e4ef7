#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/sales/resume_cloture.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

class Api;

// La caisse (« /caisse ») : ouverture avec un fond, chiffres de la caisse ouverte tels
// que le serveur (ou, hors ligne, le cache) les donne — le tiroir (fond et espèces), la
// carte et le mobile money à côté —, clôture avec le montant compté, l'écart et une
// confirmation ; le résumé de la dernière clôture reste affiché jusqu'à l'ouverture suivante.
class PageCaisse : public QWidget
{
    Q_OBJECT
public:
    // resume : le résumé de la dernière clôture, gardé pour la session d'une page à l'autre
    // (nul : gardé par la page seule).
    explicit PageCaisse(Api &api, std::shared_ptr<std::optional<ResumeCloture>> resume = {},
                        QWidget *parent = nullptr);

    const std::optional<Caisse> &caisse() const { return m_caisse; }
    const std::optional<ResumeCloture> &resume() const { return *m_resume; }
    bool occupee() const { return m_occupee; }
    // Lectures de la caisse terminées depuis l'ouverture (réussies ou non).
    int lectures() const { return m_lectures; }

Q_SIGNALS:
    // Une lecture de la caisse vient de finir (réussie ou non).
    void charge();

private:
    QFrame *construireCarteOuverte();
    QFrame *construireCarteFermee();
    QFrame *construireCarteResume();
    void demanderCloture();
    QCoro::Task<void> charger();
    QCoro::Task<void> ouvrir();
    QCoro::Task<void> cloturer(Montant compte);
    QCoro::Task<bool> envoyer(std::function<QCoro::Task<void>()> envoi, QString messageEchec, QLineEdit *champ);
    void actualiser();

    Api &m_api;
    std::shared_ptr<std::optional<ResumeCloture>> m_resume;
    std::optional<Caisse> m_caisse;
    bool m_occupee = false;
    int m_lectures = 0;
    std::optional<QString> m_erreur;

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
    QPushButton *m_cloturer = nullptr;
    QFrame *m_carteFermee = nullptr;
    QLineEdit *m_fondSaisi = nullptr;
    QPushButton *m_ouvrir = nullptr;
};

} // namespace cerulia
