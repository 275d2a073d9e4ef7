#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

class Api;

// La caisse (« /caisse ») : ouverture avec un fond, chiffres de la caisse ouverte tels
// que le serveur (ou, hors ligne, le cache) les donne, clôture avec le montant compté.
class PageCaisse : public QWidget
{
    Q_OBJECT
public:
    explicit PageCaisse(Api &api, QWidget *parent = nullptr);

    const std::optional<Caisse> &caisse() const { return m_caisse; }
    bool occupee() const { return m_occupee; }
    // Lectures de la caisse terminées depuis l'ouverture (réussies ou non).
    int lectures() const { return m_lectures; }

Q_SIGNALS:
    // Une lecture de la caisse vient de finir (réussie ou non).
    void charge();

private:
    QFrame *construireCarteOuverte();
    QFrame *construireCarteFermee();
    QCoro::Task<void> charger();
    QCoro::Task<void> ouvrir();
    QCoro::Task<void> cloturer();
    QCoro::Task<void> envoyer(std::function<QCoro::Task<void>()> envoi, QString messageEchec, QLineEdit *champ);
    void actualiser();

    Api &m_api;
    std::optional<Caisse> m_caisse;
    bool m_occupee = false;
    int m_lectures = 0;
    std::optional<QString> m_erreur;

    QLabel *m_ligneErreur = nullptr;
    QFrame *m_carteOuverte = nullptr;
    QLabel *m_ouverteLe = nullptr;
    QLabel *m_fond = nullptr;
    QLabel *m_ventes = nullptr;
    QLabel *m_theorique = nullptr;
    QLineEdit *m_compte = nullptr;
    QPushButton *m_cloturer = nullptr;
    QFrame *m_carteFermee = nullptr;
    QLineEdit *m_fondSaisi = nullptr;
    QPushButton *m_ouvrir = nullptr;
};

} // namespace cerulia
