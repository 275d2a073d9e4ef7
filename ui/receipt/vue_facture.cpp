/*
 * Shows the invoice of a sale on screen and holds the content that gets printed. setVente and
 * setFormatApercu each store their value, then call construire, which throws the old body away and
 * rebuilds it whole. The new body is either a set of labels laid out for the screen or, when a
 * preview format is set, an ApercuFacture around the print document. Both are fed from m_contenu,
 * which the printing functions read through contenu(), so screen and paper start from the same
 * data.
 */
#include "ui/receipt/vue_facture.h"
#include "ui/widgets/etiquette.h"
#include "ui/receipt/apercu_facture.h"
#include "ui/receipt/document_facture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace cerulia {

namespace {

// Toute donnée s'affiche en texte brut : un libellé « <b>x</b> » se lit tel quel.
QLabel *etiquette(const QString &texte, const QString &nom, const QString &role = QString(),
                  Qt::Alignment alignement = Qt::AlignLeft)
{
    // The UTF-8 bytes live only until the end of this statement: keeping the pointer in a variable
    // first would leave it dangling. An empty role is passed as null.
    QLabel *l = etiquetteTexte(texte, nom, nullptr, role.isEmpty() ? nullptr : role.toUtf8().constData());
    l->setAlignment(alignement | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// The settings are held by reference and read again at each construction, so they must outlive the
// view.
VueFacture::VueFacture(const Parametres &parametres, QWidget *parent)
    : QWidget(parent), m_parametres(parametres)
{
    setObjectName(QStringLiteral("vueFacture"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
}

VueFacture::~VueFacture() = default;

void VueFacture::setVente(const Vente &vente)
{
    m_vente = vente;
    construire();
}

void VueFacture::setFormatApercu(const QString &format)
{
    // The format may be set before any sale: it is remembered and used once setVente is called. An
    // empty format brings the ordinary view back.
    m_formatApercu = format;
    construire();
}

void VueFacture::construire()
{
    // Deleting the body also removes it from the layout and destroys its labels. The pointer and
    // the content are cleared before the test on the sale, because that return leaves no new body:
    // a stale pointer would be deleted again at the next call.
    delete m_corps;
    m_corps = nullptr;
    m_contenu.reset();
    if (!m_vente)
        return;
    m_contenu = construireContenuFacture(*m_vente, lireOptionsTicket(m_parametres));
    // Refers into m_contenu, so it holds only until the next construction.
    const ContenuFacture &c = *m_contenu;

    if (!m_formatApercu.isEmpty()) {
        const StyleImpression style = styleImpression(m_formatApercu);
        // The preview document has no title, whereas the printing functions pass « Facture » and
        // the number.
        m_corps = new ApercuFacture(std::make_unique<DocumentFacture>(c, QString(), style), this);
        layout()->addWidget(m_corps);
        return;
    }

    m_corps = new QWidget(this);
    auto *v = new QVBoxLayout(m_corps);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    if (!c.logo.isNull()) {
        auto *logo = new QLabel;
        logo->setObjectName(QStringLiteral("factureLogo"));
        logo->setAlignment(Qt::AlignCenter);
        QPixmap image = QPixmap::fromImage(c.logo);
        // Only shrinks: a logo 400 px wide and 200 px high becomes 128 by 64, while one 40 px high
        // keeps its size.
        if (image.height() > 64)
            image = image.scaledToHeight(64, Qt::SmoothTransformation);
        logo->setPixmap(image);
        v->addWidget(logo);
        v->addSpacing(6);
    }

    // Tête : la pharmacie à gauche, la facture alignée à droite.
    auto *tete = new QHBoxLayout;
    auto *pharmacie = new QVBoxLayout;
    pharmacie->setSpacing(2);
    pharmacie->addWidget(etiquette(c.nomPharmacie, QStringLiteral("factureNomPharmacie"),
                                   QStringLiteral("facturePharmacie")));
    if (!c.entete.isEmpty())
        pharmacie->addWidget(etiquette(c.entete, QStringLiteral("factureEntete"), QStringLiteral("discret"),
                                       Qt::AlignHCenter));
    pharmacie->addWidget(etiquette(c.ligneAdresse, QStringLiteral("factureAdresse"), QStringLiteral("discret")));
    if (c.ligneAutorisation)
        pharmacie->addWidget(etiquette(*c.ligneAutorisation, QStringLiteral("factureAutorisation"),
                                       QStringLiteral("discret")));
    auto *facture = new QVBoxLayout;
    facture->setSpacing(2);
    facture->addWidget(etiquette(QStringLiteral("FACTURE"), QStringLiteral("factureTitre"), QStringLiteral("fort"),
                                 Qt::AlignRight));
    facture->addWidget(etiquette(c.numero, QStringLiteral("factureNumero"), QStringLiteral("discret"), Qt::AlignRight));
    facture->addWidget(etiquette(c.dateHeure, QStringLiteral("factureDate"), QStringLiteral("discret"), Qt::AlignRight));
    // The stretch gives all the spare width to the pharmacy, which pushes the invoice column
    // against the right edge.
    tete->addLayout(pharmacie, 1);
    tete->addLayout(facture);
    // Without the top alignment, the shorter of the two columns would not be sure to start level
    // with the other.
    tete->setAlignment(pharmacie, Qt::AlignTop);
    tete->setAlignment(facture, Qt::AlignTop);
    v->addLayout(tete);

    v->addSpacing(12);
    v->addWidget(etiquette(c.ligneClient, QStringLiteral("factureClient"), QStringLiteral("discret")));
    v->addSpacing(8);

    auto *table = new QGridLayout;
    table->setHorizontalSpacing(12);
    table->setVerticalSpacing(4);
    // Only the designation column grows; the three columns of figures keep the width they need.
    table->setColumnStretch(0, 1);
    const Qt::Alignment droite = Qt::AlignRight;
    const QString entetes[] = {QStringLiteral("Désignation"), QStringLiteral("P.U."), QStringLiteral("Qté"),
                               QStringLiteral("Total")};
    for (int col = 0; col < 4; ++col) {
        table->addWidget(etiquette(entetes[col], QStringLiteral("factureEnteteColonne"), QStringLiteral("enteteTable"),
                                   col == 0 ? Qt::AlignLeft : droite),
                         0, col);
    }
    // Row 0 holds the headings. The same counter serves the sale lines, then ligneTotal, which
    // captures it by reference: with three lines, TOTAL falls on row 4 and the next sum on row 5.
    int rang = 1;
    for (const ContenuFacture::Ligne &l : c.lignes) {
        auto *libelle = etiquette(l.libelle, QStringLiteral("factureLibelle"));
        libelle->setWordWrap(true);
        table->addWidget(libelle, rang, 0);
        table->addWidget(etiquette(l.prixUnitaire, QStringLiteral("facturePrix"), {}, droite), rang, 1);
        table->addWidget(etiquette(l.quantite, QStringLiteral("factureQuantite"), {}, droite), rang, 2);
        table->addWidget(etiquette(l.total, QStringLiteral("factureTotalLigne"), {}, droite), rang, 3);
        ++rang;
    }
    // The label spans the first three columns so that the amount falls under the line totals. The
    // label's object name is the amount's name followed by « Libelle ».
    auto ligneTotal = [&](const QString &libelle, const QString &montant, const QString &nom, bool fort) {
        const QString role = fort ? QStringLiteral("fort") : QString();
        table->addWidget(etiquette(libelle, nom + QStringLiteral("Libelle"), role, droite), rang, 0, 1, 3);
        table->addWidget(etiquette(montant, nom, role, droite), rang, 3);
        ++rang;
    };
    ligneTotal(QStringLiteral("TOTAL"), c.total, QStringLiteral("factureTotal"), true);
    // These amounts go in pairs: if either is absent, neither row is shown. The same holds for the
    // cash received and the change.
    if (c.paye && c.reste) {
        ligneTotal(QStringLiteral("Payé"), *c.paye, QStringLiteral("facturePaye"), false);
        ligneTotal(QStringLiteral("Reste à payer"), *c.reste, QStringLiteral("factureReste"), true);
    }
    if (c.recu && c.monnaie) {
        ligneTotal(QStringLiteral("Espèces reçues"), *c.recu, QStringLiteral("factureRecu"), false);
        ligneTotal(QStringLiteral("Monnaie rendue"), *c.monnaie, QStringLiteral("factureMonnaie"), false);
    }
    v->addLayout(table);

    v->addSpacing(12);
    v->addWidget(etiquette(c.ligneMode, QStringLiteral("factureMode"), QStringLiteral("discret")));
    if (!c.pied.isEmpty()) {
        v->addSpacing(14);
        auto *pied = etiquette(c.pied, QStringLiteral("facturePied"), {}, Qt::AlignHCenter);
        pied->setWordWrap(true);
        v->addWidget(pied);
    }
    // Takes up the height left over, so a short invoice stays packed at the top.
    v->addStretch();
    layout()->addWidget(m_corps);
}

} // namespace cerulia
