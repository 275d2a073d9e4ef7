#pragma once

#include "core/api/enregistrements.h"
#include "core/api/listes_stock.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QLabel;
class QTableView;

namespace cerulia {

class ModeleLignes;

// Les alertes du stock, panneaux côte à côte : « Stock bas / rupture », « Proche péremption »,
// et quand il y en a, « Périmé » (lots déjà périmés, ils ne se vendent plus) et « Survendu :
// comptez le rayon » (ventes hors ligne de deux comptoirs). Caché sans alerte reçue ou
// quand toutes les listes sont vides. Une liste par panneau, pas un widget par ligne : une
// grande officine a des milliers d'alertes.
class PanneauxAlertes : public QWidget
{
    Q_OBJECT
public:
    explicit PanneauxAlertes(QWidget *parent = nullptr);
    // Les textes des lignes, bâtis hors du fil de l'interface (des milliers d'alertes).
    struct Lignes
    {
        bool visible = false;
        LignesTextes stockBas, peremption, perimes, survendus;
    };
    static Lignes batir(const std::optional<AlertesStock> &alertes, QDate jour);
    void definir(Lignes lignes);
    Lignes prendre(); // les lignes sortent (pour être détruites ailleurs)

private:
    struct Panneau
    {
        QWidget *cadre = nullptr;
        ModeleLignes *modele = nullptr;
        QTableView *table = nullptr;
        QLabel *aucune = nullptr;
    };
    Panneau ajouterPanneau(const QString &titre, const QString &nom, bool droiteRouge);
    void batirPanneaux();

    Panneau m_stockBas;
    Panneau m_peremption;
    Panneau m_perimes;
    Panneau m_survendus;
};

} // namespace cerulia
