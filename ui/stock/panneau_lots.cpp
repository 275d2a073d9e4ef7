/*
 * Builds the card that lists the lots in stock and switches between its three states: table, empty
 * notice and loading notice. The constructor creates all three widgets once; after that, definir
 * fills the model and picks the one to show. A click on the report button only emits a signal,
 * leaving the owner of the panel to open the report.
 */
#include "ui/stock/panneau_lots.h"

#include "ui/widgets/etiquette.h"
#include "ui/stock/modeles_stock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace cerulia {

PanneauLots::PanneauLots(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("panneauLots"));
    setProperty("role", "carte");
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    auto *entete = new QHBoxLayout;
    entete->addWidget(etiquetteTexte(QStringLiteral("Lots en stock"), QStringLiteral("titreLots"), this, "sousTitre"), 1);
    auto *bouton = new QPushButton(QStringLiteral("Rapport de péremption"), this);
    bouton->setObjectName(QStringLiteral("boutonRapportPeremption"));
    bouton->setProperty("variante", "secondaire");
    bouton->setCursor(Qt::PointingHandCursor);
    connect(bouton, &QPushButton::clicked, this, &PanneauLots::rapport);
    entete->addWidget(bouton);
    v->addLayout(entete);
    m_modele = new ModeleLots(this);
    m_table = nouvelleTableStock(this, QStringLiteral("tableLots"));
    // The model must be set before the resize modes below: they address sections 0 and 1, which
    // the header only has once a model supplies the columns.
    m_table->setModel(m_modele);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // La largeur de la colonne se mesure sur les lignes montrées, pas sur des dizaines de milliers.
    m_table->horizontalHeader()->setResizeContentsPrecision(0);
    m_table->setProperty("role", "liste");
    v->addWidget(m_table);
    m_aucun = etiquetteTexte(QStringLiteral("Aucun lot enregistré."), QStringLiteral("aucunLot"), this, "vide");
    v->addWidget(m_aucun);
    m_chargement = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("chargementLots"), this, "vide");
    v->addWidget(m_chargement);
}

// Exactly one of the three widgets is visible after each call. With lus false it is the loading
// notice, even if lots holds rows; with lus true it is the table for one lot or more, and the
// empty notice for none. The height is adjusted last, once the model holds the new rows.
void PanneauLots::definir(const LotsStock &lots, QDate jour, bool lus)
{
    m_modele->definir(lots, jour);
    m_table->setVisible(lus && !lots.isEmpty());
    m_aucun->setVisible(lus && lots.isEmpty());
    m_chargement->setVisible(!lus);
    ajusterHauteur(m_table);
}

} // namespace cerulia
