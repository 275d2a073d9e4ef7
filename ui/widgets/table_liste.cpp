#include "ui/widgets/table_liste.h"

#include "ui/widgets/repolir.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace cerulia {

namespace {

constexpr int hauteurRang = 42;

// Une table sans défilement propre montre toutes ses lignes : pour une colonne « au
// contenu », Qt mesure alors chaque cellule à chaque passe de la tête (après chaque
// changement de géométrie), des dizaines de ms pour un long journal. Ici chaque forme de
// texte n'est mesurée qu'une fois : les chiffres sont confondus (les polices du thème leur
// donnent une même chasse) et une colonne garde une police pour toutes ses lignes. Les
// mesures valent jusqu'au prochain changement de police ou de style.
class TableListe : public QTableView
{
public:
    using QTableView::QTableView;

    int sizeHintForColumn(int colonne) const override
    {
        if (!model() || colonne < 0 || colonne >= model()->columnCount(rootIndex()))
            return -1;
        ensurePolished();
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QAbstractItemModel &m = *model();
        int largeur = 0;
        for (int rang = 0, n = m.rowCount(rootIndex()); rang < n; ++rang) {
            if (verticalHeader()->isSectionHidden(rang))
                continue;
            const QModelIndex index = m.index(rang, colonne, rootIndex());
            if (QWidget *w = indexWidget(index))
                largeur = std::max(largeur, std::clamp(w->sizeHint().width(), w->minimumWidth(), w->maximumWidth()));
            QString forme = index.data(Qt::DisplayRole).toString();
            for (QChar &c : forme)
                if (c.isDigit())
                    c = u'0';
            QHash<QString, int> &mesures = m_mesures[colonne];
            auto trouve = mesures.constFind(forme);
            if (trouve == mesures.constEnd())
                trouve = mesures.insert(forme, itemDelegateForIndex(index)->sizeHint(option, index).width());
            largeur = std::max(largeur, *trouve);
        }
        return showGrid() ? largeur + 1 : largeur;
    }

protected:
    void changeEvent(QEvent *evenement) override
    {
        if (evenement->type() == QEvent::FontChange || evenement->type() == QEvent::StyleChange)
            m_mesures.clear();
        QTableView::changeEvent(evenement);
    }

private:
    mutable QHash<int, QHash<QString, int>> m_mesures;
};

} // namespace

QTableView *creerTableListe(const QString &nom, QAbstractItemModel *modele, int colonneExtensible, QWidget *parent)
{
    auto *table = new TableListe(parent);
    table->setObjectName(nom);
    table->setModel(modele); // les sections n'existent qu'avec le modèle
    table->setProperty("role", "tableListe");
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Le clavier va aux liens des actions, pas aux cellules.
    table->setFocusPolicy(Qt::NoFocus);
    table->setTabKeyNavigation(false);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(hauteurRang);
    QHeaderView *entetes = table->horizontalHeader();
    // Le rôle sur la tête elle-même : la feuille de style la prend même déjà polie.
    entetes->setProperty("role", "enteteListe");
    repolir(entetes);
    entetes->setHighlightSections(false);
    entetes->setSectionResizeMode(QHeaderView::ResizeToContents);
    entetes->setSectionResizeMode(colonneExtensible, QHeaderView::Stretch);
    return table;
}

void ajusterTable(QTableView *table, int colonneActions)
{
    int largeur = table->horizontalHeader()->sectionSizeHint(colonneActions);
    for (int rang = 0; table->model() && rang < table->model()->rowCount(); ++rang)
        if (QWidget *cellule = table->indexWidget(table->model()->index(rang, colonneActions)))
            largeur = std::max(largeur, cellule->sizeHint().width());
    table->horizontalHeader()->setSectionResizeMode(colonneActions, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(colonneActions, largeur);

    const int rangs = table->model() ? table->model()->rowCount() : 0;
    int hauteur = table->horizontalHeader()->sizeHint().height() + hauteurRang * rangs + 2 * table->frameWidth();
    if (table->horizontalScrollBar()->isVisible())
        hauteur += table->horizontalScrollBar()->height();
    table->setFixedHeight(hauteur);
}

QPushButton *boutonLien(const QString &texte, const QString &nom, const QString &id, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setProperty("variante", "lien");
    b->setProperty("ligneId", id);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget *celluleActions(QWidget *parent)
{
    auto *cellule = new QWidget(parent);
    cellule->setObjectName(QStringLiteral("celluleActions"));
    auto *h = new QHBoxLayout(cellule);
    h->setContentsMargins(4, 0, 8, 0);
    h->setSpacing(4);
    h->addStretch(1);
    return cellule;
}

} // namespace cerulia
