/*
 * Offers the couriers in a combo box and signals, through confierDemande, that the order should be
 * handed over. The chosen id lives in LogiqueCommande: picking an entry writes it there, while
 * montrerLivreurs refills the combo from the logic and restores the choice. Both end in
 * actualiser, which sets what can be used.
 */
#include "ui/orders/vue_livraison.h"

#include "ui/orders/logique_commande.h"
#include "ui/orders/panneau_commande.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

VueLivraison::VueLivraison(LogiqueCommande &logique, QWidget *parent) : QFrame(parent), m_logique(logique)
{
    QVBoxLayout *v = preparerPanneau(this, QStringLiteral("panneauLivraison"), nullptr, QStringLiteral("Livraison"),
                                     QStringLiteral("titreLivraison"));
    v->addWidget(notePanneau(QStringLiteral("Confiez la commande à un livreur du réseau mutualisé."), QStringLiteral("noteLivraison"),
                             this));
    auto *ligne = new QHBoxLayout;
    m_choix = new QComboBox(this);
    m_choix->setObjectName(QStringLiteral("choixLivreur"));
    m_choix->addItem(QStringLiteral("Choisir un livreur…"), QString());
    // Connected after the first addItem, which moves the current index from -1 to 0 and would
    // otherwise run actualiser while m_confier is still null.
    connect(m_choix, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_logique.choisirLivreur(m_choix->itemData(index).toString());
        actualiser();
    });
    ligne->addWidget(m_choix, 1);
    m_confier = new QPushButton(QStringLiteral("Confier au livreur"), this);
    m_confier->setObjectName(QStringLiteral("confierLivreur"));
    connect(m_confier, &QPushButton::clicked, this, &VueLivraison::confierDemande);
    ligne->addWidget(m_confier);
    v->addLayout(ligne);
}

QList<QWidget *> VueLivraison::focalisables() const
{
    return {m_choix, m_confier};
}

void VueLivraison::montrerLivreurs()
{
    const QString choisi = m_logique.livreurChoisi();
    // Without this, clearing and refilling would emit currentIndexChanged and overwrite the choice
    // held by the logic.
    QSignalBlocker bloque(m_choix);
    m_choix->clear();
    m_choix->addItem(QStringLiteral("Choisir un livreur…"), QString());
    for (const Livreur &l : m_logique.livreurs())
        m_choix->addItem(LogiqueCommande::nomLivreur(l), l.id);
    // Le livreur choisi reste choisi d'une lecture à l'autre, tant qu'il est proposé.
    const int index = m_choix->findData(choisi);
    m_choix->setCurrentIndex(index < 0 ? 0 : index);
    // The blocked signal did not tell the logic, so it is told here. A courier no longer listed
    // gives -1: the combo returns to its first entry and the choice is emptied.
    m_logique.choisirLivreur(index < 0 ? QString() : choisi);
    actualiser();
}

void VueLivraison::actualiser()
{
    m_choix->setEnabled(!m_logique.occupe());
    m_confier->setEnabled(m_logique.peutConfierLivreur());
}

} // namespace cerulia
