/*
 * Shows the lots that expire by a chosen date, and exports or prints the same list. Picking a
 * period sets the end date m_au and rebuilds m_lignes; the table, the summary, the CSV and the
 * printed page all start from these rows, so they agree. The reference day is fixed at
 * construction and does not advance while the widget stays open. The CSV is built as soon as the
 * export is asked for, whereas the page is composed only once a printer is handed over.
 */
#include "ui/stock/vue_rapport_peremption.h"

#include "ui/widgets/etiquette.h"
#include "ui/widgets/export_fichier.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace cerulia {

namespace {

constexpr double margeMm = 14;

} // namespace

VueRapportPeremption::VueRapportPeremption(QList<Lot> lots, QDate aujourdhui, QWidget *parent)
    : QWidget(parent), m_lots(std::move(lots)), m_aujourdhui(aujourdhui)
{
    setObjectName(QStringLiteral("rapportPeremption"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *haut = new QHBoxLayout;
    haut->addWidget(etiquetteTexte(QStringLiteral("Lots qui périment d’ici :"), QStringLiteral("libellePeriode"), this, "champ"));
    m_periode = new QComboBox(this);
    m_periode->setObjectName(QStringLiteral("periodePeremption"));
    m_periode->setAccessibleName(QStringLiteral("Période"));
    // The entries must keep the order of periodes(), because choisirPeriode uses the combo index
    // directly in that list.
    for (const peremption::Periode &p : peremption::periodes())
        m_periode->addItem(p.libelle, p.jours);
    m_periode->setCurrentIndex(1); // trois mois, la fenêtre des alertes
    // Connected after the filling: adding the first item and selecting index 1 both emit
    // currentIndexChanged, and the slot would then use m_modele and m_resume while they are null.
    connect(m_periode, &QComboBox::currentIndexChanged, this, &VueRapportPeremption::choisirPeriode);
    haut->addWidget(m_periode);
    haut->addStretch(1);
    v->addLayout(haut);

    m_resume = etiquetteTexte(QString(), QStringLiteral("resumePeremption"), this, "discret");
    v->addWidget(m_resume);
    m_modele = new QStandardItemModel(0, 6, this);
    m_modele->setHorizontalHeaderLabels({QStringLiteral("Produit"), QStringLiteral("N° de lot"), QStringLiteral("Péremption"),
                                         QStringLiteral("Qté reçue"), QStringLiteral("Fournisseur"), QStringLiteral("État")});
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tablePeremption"));
    m_table->setModel(m_modele);
    // Standard items are editable by default; an edit would change the table but not m_lignes,
    // hence neither the export nor the print.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setMinimumHeight(260);
    v->addWidget(m_table, 1);

    m_message = etiquetteTexte(QString(), QStringLiteral("messageRapportPeremption"), this, "erreur");
    m_message->setWordWrap(true);
    m_message->hide();
    v->addWidget(m_message);
    auto *boutons = new QHBoxLayout;
    auto *exporter = new QPushButton(QStringLiteral("Exporter en CSV"), this);
    exporter->setObjectName(QStringLiteral("exporterPeremption"));
    exporter->setProperty("variante", "secondaire");
    connect(exporter, &QPushButton::clicked, this, &VueRapportPeremption::exporter);
    auto *imprimer = new QPushButton(QStringLiteral("Imprimer (A4)…"), this);
    imprimer->setObjectName(QStringLiteral("imprimerPeremption"));
    connect(imprimer, &QPushButton::clicked, this, &VueRapportPeremption::imprimer);
    boutons->addWidget(exporter);
    boutons->addWidget(imprimer);
    boutons->addStretch(1);
    v->addLayout(boutons);
    // The selection was made before the connection, so the first fill is asked for by hand, once
    // the widgets it writes to exist.
    choisirPeriode(m_periode->currentIndex());
}

// Serves both the combo and direct calls. If the index differs from the selected one,
// setCurrentIndex re-enters this method with equal indexes, which ends the recursion. An index out
// of range, such as the -1 of a combo without selection, leaves the report as it was.
void VueRapportPeremption::choisirPeriode(int index)
{
    if (index < 0 || index >= peremption::periodes().size())
        return;
    if (m_periode->currentIndex() != index)
        m_periode->setCurrentIndex(index); // rappelle choisirPeriode
    m_au = m_aujourdhui.addDays(peremption::periodes().at(index).jours);
    actualiser();
}

void VueRapportPeremption::actualiser()
{
    m_lignes = peremption::lignesRapport(m_lots, m_aujourdhui, m_au);
    // Deletes the old rows but keeps the column headers, which clear() would also remove.
    m_modele->setRowCount(0);
    int perimes = 0;
    for (const peremption::LigneRapport &l : std::as_const(m_lignes)) {
        // Six items in the order of the headers; index 3 below is the quantity. appendRow hands
        // them to the model, which deletes them.
        QList<QStandardItem *> rang{new QStandardItem(l.produit), new QStandardItem(l.lot),
                                    new QStandardItem(l.date.toString(QStringLiteral("dd/MM/yyyy"))),
                                    new QStandardItem(QString::number(l.quantite)), new QStandardItem(l.fournisseur),
                                    new QStandardItem(l.perime ? QStringLiteral("Périmé") : QString())};
        rang.at(3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (l.perime) {
            ++perimes;
            for (QStandardItem *i : rang)
                i->setForeground(QColor(0xb9, 0x1c, 0x1c));
        }
        m_modele->appendRow(rang);
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Each arg() fills the lowest marker left, so the calls must keep this order. Five rows with
    // two expired give "5 lot(s)", "dont 2": the expired ones are part of the first number.
    m_resume->setText(QStringLiteral("%1 lot(s) d’ici le %2, dont %3 déjà périmé(s).")
                          .arg(m_lignes.size())
                          .arg(m_au.toString(QStringLiteral("dd/MM/yyyy")))
                          .arg(perimes));
}

void VueRapportPeremption::exporter()
{
    const QString nom = QStringLiteral("peremption-%1-%2.csv").arg(m_aujourdhui.toString(Qt::ISODate), m_au.toString(Qt::ISODate));
    exporterFichier(
        this, choisirFichier, QStringLiteral("Exporter le rapport de péremption"), nom,
        peremption::csvRapport(m_lignes, m_aujourdhui, m_au),
        [this](const QString &chemin) {
            m_message->hide();
            Q_EMIT exporte(chemin);
        },
        [this](const QString &message) {
            m_message->setText(message);
            m_message->show();
        });
}

void VueRapportPeremption::imprimerSur(QPrinter &imprimante) const
{
    // Replaces the paper, orientation and margins the printer had, including those picked in the
    // dialog.
    imprimante.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(margeMm, margeMm, margeMm, margeMm), QPageLayout::Millimeter));
    // Mis en page à 96 px/po sur la zone utile de l'A4, puis imprimé tel quel : sans taille
    // de page, Qt recomposerait le texte en points d'imprimante (texte minuscule, numéros).
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setHtml(peremption::htmlRapport(m_lignes, m_aujourdhui, m_au));
    const double pouce = 25.4;
    // Width: (210 - 28) / 25.4 * 96, about 688 px; height: (297 - 28) / 25.4 * 96, about 1017 px.
    // The margins subtracted here must equal those given to the printer above.
    const QSizeF utile((210 - 2 * margeMm) / pouce * 96, (297 - 2 * margeMm) / pouce * 96);
    document.setTextWidth(utile.width());
    // Must come after setTextWidth, which resets the page height to -1 and would undo the
    // pagination.
    document.setPageSize(utile);
    document.print(&imprimante);
}

void VueRapportPeremption::imprimer()
{
    // Le dialogue peut se fermer après la boîte du rapport : rien n'est alors imprimé.
    auto remplir = [garde = QPointer<VueRapportPeremption>(this)](QPrinter &imprimante) {
        // Matters mostly for choisirImprimante, which may keep this function and call it late;
        // with the system dialog, Qt already drops the connection when this widget dies.
        if (garde)
            garde->imprimerSur(imprimante);
    };
    if (choisirImprimante) {
        choisirImprimante(remplir);
        return;
    }
    // Le dialogue du système, sans boucle imbriquée ; il garde son imprimante avec lui.
    auto imprimante = std::make_shared<QPrinter>(QPrinter::HighResolution);
    imprimante->setPageSize(QPageSize(QPageSize::A4));
    auto *dialogue = new QPrintDialog(imprimante.get(), window());
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and the dialog holds only a raw pointer to the printer. The copy of
    // the shared pointer captured here keeps the printer alive after this method ends, for as long
    // as the connection lasts.
    connect(dialogue, qOverload<>(&QDialog::accepted), this, [imprimante, remplir]() mutable { remplir(*imprimante); });
    dialogue->open();
}

} // namespace cerulia
