#pragma once

#include "ui/orders/visionneuse_ordonnance.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFrame>
#include <QPointer>

class QPushButton;

namespace cerulia {

struct DependancesCommande;
class LogiqueCommande;

// Le panneau « Ordonnance » d'une commande : le document est lu en direct (jeton, délai,
// plafond, sans cache ni redirection), gardé en mémoire seulement, et ouvert dans sa
// fenêtre. Le message d'un échec va à la logique ; la page le montre à la fin.
class VueOrdonnance : public QFrame
{
    Q_OBJECT
public:
    VueOrdonnance(const DependancesCommande &dependances, LogiqueCommande &logique, QWidget *parent);
    ~VueOrdonnance() override;

    const QByteArray &document() const { return m_document; }
    bool telechargementEnCours() const { return m_enCours; }
    VisionneuseOrdonnance *visionneuse() const { return m_visionneuse; }
    QList<QWidget *> focalisables() const;

Q_SIGNALS:
    void telechargementCommence();
    void telechargementFini();

private:
    QCoro::Task<void> telecharger();
    void ouvrir();
    void retelecharger();
    void actualiser();

    const DependancesCommande &m_dep;
    LogiqueCommande &m_logique;
    bool m_enCours = false;
    bool m_rendreFocus = false; // le téléchargement a été demandé au clavier
    QByteArray m_document;
    QPointer<VisionneuseOrdonnance> m_visionneuse;
    QPushButton *m_consulter = nullptr;
    QPushButton *m_ouvrir = nullptr;
};

} // namespace cerulia
