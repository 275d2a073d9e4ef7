#pragma once

#include "core/api/listes_stock.h"

#include <QDate>
#include <QFrame>

class QLabel;
class QTableView;

namespace cerulia {

class ModeleLots;

// Le panneau « Lots en stock » : une ligne par lot (les périmés en rouge), « Aucun lot
// enregistré. » sans lot, « Chargement… » tant que les lots ne sont pas lus, et le bouton
// « Rapport de péremption ».
class PanneauLots : public QFrame
{
    Q_OBJECT
public:
    explicit PanneauLots(QWidget *parent = nullptr);
    // lus faux : « Chargement… », jamais une liste vide qui dirait qu'il n'y a pas de stock.
    void definir(const LotsStock &lots, QDate jour, bool lus);

Q_SIGNALS:
    void rapport();

private:
    ModeleLots *m_modele = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_aucun = nullptr;
    QLabel *m_chargement = nullptr;
};

} // namespace cerulia
