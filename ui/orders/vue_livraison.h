#pragma once

#include <QFrame>
#include <QList>

class QComboBox;
class QPushButton;

namespace cerulia {

class LogiqueCommande;

// Le panneau « Livraison » d'une commande à livrer : le choix d'un livreur du réseau et
// « Confier au livreur » (l'envoi revient à la page, confierDemande).
class VueLivraison : public QFrame
{
    Q_OBJECT
public:
    VueLivraison(LogiqueCommande &logique, QWidget *parent);

    // Les livreurs de la logique viennent d'être lus : le choix reste tant qu'il est proposé.
    void montrerLivreurs();
    // L'état occupé ou le choix ont changé.
    void actualiser();
    QList<QWidget *> focalisables() const;

Q_SIGNALS:
    void confierDemande();

private:
    LogiqueCommande &m_logique;
    QComboBox *m_choix = nullptr;
    QPushButton *m_confier = nullptr;
};

} // namespace cerulia
