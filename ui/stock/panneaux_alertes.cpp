/*
 * Turns the stock alerts into four side-by-side panels of text rows. The work is split in two:
 * batir only prepares texts and touches no widget, then definir moves them into the models and
 * decides what is visible. The panels are created together, the first time there is something to
 * show, and then reused. A null m_stockBas.cadre therefore means that none of the four exists yet.
 */
#include "ui/stock/panneaux_alertes.h"

#include "ui/widgets/etiquette.h"
#include "ui/stock/modeles_stock.h"
#include "ui/stock/saisies_stock.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace cerulia {

namespace {
constexpr int hauteurMaxAlertes = 200;
} // namespace

PanneauxAlertes::PanneauxAlertes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blocAlertes"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    // Hidden explicitly, so showing the page does not reveal an empty block before definir has
    // run.
    hide();
    // Les panneaux gardent leur hauteur naturelle, la place libre va au bas de la page.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Relies on the constructor having installed a QHBoxLayout, hence the static_cast below. The
// stretch of 1 gives the visible panels equal shares of the width. The "aucuneAlerte" name is the
// same in every panel, so a search by name has to start from the panel's own frame.
PanneauxAlertes::Panneau PanneauxAlertes::ajouterPanneau(const QString &titre, const QString &nom, bool droiteRouge)
{
    Panneau p;
    auto *cadre = new QFrame(this);
    cadre->setObjectName(nom);
    cadre->setProperty("role", "carte");
    auto *v = new QVBoxLayout(cadre);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(6);
    v->addWidget(etiquetteTexte(titre, nom + QStringLiteral("Titre"), cadre, "sousTitre"));
    p.modele = new ModeleLignes(droiteRouge, this);
    p.table = nouvelleTableStock(cadre, nom + QStringLiteral("Lignes"));
    p.table->setModel(p.modele);
    p.table->horizontalHeader()->hide();
    p.table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    p.table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // La largeur de la colonne se mesure sur les lignes montrées, pas sur des milliers.
    p.table->horizontalHeader()->setResizeContentsPrecision(0);
    v->addWidget(p.table);
    p.aucune = etiquetteTexte(QStringLiteral("Aucune."), QStringLiteral("aucuneAlerte"), cadre, "vide");
    v->addWidget(p.aucune);
    static_cast<QHBoxLayout *>(layout())->addWidget(cadre, 1, Qt::AlignTop);
    p.cadre = cadre;
    return p;
}

// Without alerts, the result is empty and not visible. One incoming list feeds two panels: expiry
// alerts are split by estPerime against jour. With a single alert, already expired, visible is
// true, perimes gets one row and peremption stays empty, so that panel shows "Aucune.".
PanneauxAlertes::Lignes PanneauxAlertes::batir(const std::optional<AlertesStock> &alertes, QDate jour)
{
    Lignes l;
    if (!alertes)
        return l;
    l.visible = !alertes->stockBas.isEmpty() || !alertes->peremption.isEmpty() || !alertes->survendus.isEmpty();
    for (const AlerteStockBas &a : alertes->stockBas)
        l.stockBas.ajouter(a.libelle, QString::number(a.stock));
    for (const AlertePeremption &a : alertes->peremption)
        (estPerime(a.datePeremption, jour) ? l.perimes : l.peremption)
            .ajouter(textePeremptionGauche(a), textePeremptionDroite(a));
    for (const AlerteSurvendu &a : alertes->survendus)
        l.survendus.ajouter(a.libelle, QStringLiteral("%1 en trop").arg(a.unites));
    // Pointers are listed here so that finir acts on the lists in l and not on copies. It comes
    // after the last ajouter.
    for (LignesTextes *lignes : {&l.stockBas, &l.peremption, &l.perimes, &l.survendus})
        lignes->finir();
    return l;
}

// The visible flag is not restored: it stays false in the result, so handing that result back to
// definir would hide the block.
PanneauxAlertes::Lignes PanneauxAlertes::prendre()
{
    Lignes l;
    if (!m_stockBas.cadre)
        return l;
    l.stockBas = m_stockBas.modele->prendre();
    l.peremption = m_peremption.modele->prendre();
    l.perimes = m_perimes.modele->prendre();
    l.survendus = m_survendus.modele->prendre();
    return l;
}

void PanneauxAlertes::batirPanneaux()
{
    // Quatre tables : bâties quand il y a des alertes à montrer, pas à l'ouverture de la
    // page (le fil de l'interface les construit en plusieurs ms).
    if (m_stockBas.cadre)
        return;
    // The order of these calls is the order on screen, from left to right.
    m_stockBas = ajouterPanneau(QStringLiteral("Stock bas / rupture"), QStringLiteral("panneauStockBas"), true);
    m_peremption = ajouterPanneau(QStringLiteral("Proche péremption"), QStringLiteral("panneauPeremption"), false);
    m_perimes = ajouterPanneau(QStringLiteral("Périmé"), QStringLiteral("panneauPerimes"), true);
    m_survendus = ajouterPanneau(QStringLiteral("Survendu : comptez le rayon"), QStringLiteral("panneauSurvendus"), true);
}

void PanneauxAlertes::definir(Lignes l)
{
    // Nothing to show and nothing built: the tables are not created for that. Once the panels
    // exist, an empty result goes on through the code below, so that old rows are replaced as
    // well.
    if (!l.visible && !m_stockBas.cadre) {
        hide();
        return;
    }
    batirPanneaux();
    setVisible(l.visible);
    // These two panels disappear when they have no rows, while the first two stay and show
    // "Aucune.". This must come before the loop, which moves the lists away.
    m_perimes.cadre->setVisible(!l.perimes.isEmpty());
    m_survendus.cadre->setVisible(!l.survendus.isEmpty());
    // Within each turn, isEmpty is read before the move and the height is adjusted after the model
    // has its new rows.
    for (auto [p, lignes] : {std::pair{&m_stockBas, &l.stockBas}, std::pair{&m_peremption, &l.peremption},
                             std::pair{&m_perimes, &l.perimes}, std::pair{&m_survendus, &l.survendus}}) {
        p->table->setVisible(!lignes->isEmpty());
        p->aucune->setVisible(lignes->isEmpty());
        p->modele->definir(std::move(*lignes));
        ajusterHauteur(p->table, hauteurMaxAlertes);
    }
}

} // namespace cerulia
