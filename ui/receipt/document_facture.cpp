#include "ui/receipt/document_facture.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QPrinter>
#include <QTextOption>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QFontMetricsF>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace cerulia {

namespace {

const QString ressourceLogo = QStringLiteral("cerulia-logo-facture");
constexpr double hauteurLogoMax = 64; // px

QString e(const QString &t)
{
    return texteImprime(t);
}

QString paragraphe(const QString &classe, const QString &texte, bool centre)
{
    return QStringLiteral("<p class=\"%1\"%2>%3</p>\n")
        .arg(classe, centre ? QStringLiteral(" align=\"center\"") : QString(), e(texte));
}

// Taille du logo : au plus 64 px de haut, proportions gardées, jamais plus large que le texte.
QSizeF tailleLogo(const QImage &logo, double largeurMax)
{
    QSizeF t = logo.size();
    if (t.height() > hauteurLogoMax)
        t = t * (hauteurLogoMax / t.height());
    if (largeurMax > 0 && t.width() > largeurMax)
        t = t * (largeurMax / t.width());
    return t;
}

double largeurTexte(const StyleImpression &s)
{
    return millimetresEnPixels(s.largeurMm - 2 * s.margePageMm - 2 * s.margeCotesMm);
}

QString blocPharmacie(const ContenuFacture &c, bool centre)
{
    QString h = QStringLiteral("<p class=\"nom\"%1>%2</p>\n")
                    .arg(centre ? QStringLiteral(" align=\"center\"") : QString(), e(c.nomPharmacie));
    if (!c.entete.isEmpty())
        h += paragraphe(QStringLiteral("entete muted"), c.entete, true);
    h += paragraphe(QStringLiteral("muted"), c.ligneAdresse, centre);
    if (c.ligneAutorisation)
        h += paragraphe(QStringLiteral("muted"), *c.ligneAutorisation, centre);
    return h;
}

QString blocFacture(const ContenuFacture &c, const QString &alignement)
{
    const QString a = QStringLiteral(" align=\"%1\"").arg(alignement);
    return QStringLiteral("<p class=\"fort\"%1>FACTURE</p>\n<p class=\"muted\"%1>%2</p>\n<p class=\"muted\"%1>%3</p>\n")
        .arg(a, e(c.numero), e(c.dateHeure));
}

QString ligneTotal(const QString &libelle, const QString &montant, bool fort)
{
    const QString classe = fort ? QStringLiteral("c d total") : QStringLiteral("c d");
    return QStringLiteral("<tr><td class=\"%1\" colspan=\"3\" align=\"right\">%2</td>"
                          "<td class=\"%1\" align=\"right\">%3</td></tr>\n")
        .arg(classe, e(libelle), e(montant));
}

// Les colonnes des montants et de la quantité prennent juste la largeur de leur texte le
// plus large (un montant ne se coupe jamais) ; la désignation reçoit tout le reste.
void ajusterColonnes(QTextDocument &doc)
{
    for (QTextFrame *cadre : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(cadre);
        if (!table || table->columns() != 4)
            continue;
        QList<QTextLength> largeurs{QTextLength(QTextLength::VariableLength, 0)};
        for (int col = 1; col < 4; ++col) {
            double plusLarge = 0;
            for (int rang = 0; rang < table->rows(); ++rang) {
                const QTextTableCell cellule = table->cellAt(rang, col);
                if (cellule.column() != col || cellule.columnSpan() != 1)
                    continue;
                const QTextTableCellFormat format = cellule.format().toTableCellFormat();
                double largeur = format.leftPadding() + format.rightPadding();
                double texte = 0;
                for (auto it = cellule.begin(); !it.atEnd(); ++it) {
                    const QTextBlock bloc = it.currentBlock();
                    double ligne = 0;
                    for (auto f = bloc.begin(); !f.atEnd(); ++f) {
                        QFont police = f.fragment().charFormat().font().resolve(doc.defaultFont());
                        ligne += QFontMetricsF(police).horizontalAdvance(f.fragment().text());
                    }
                    texte = std::max(texte, ligne);
                }
                plusLarge = std::max(plusLarge, largeur + texte);
            }
            largeurs.append(QTextLength(QTextLength::FixedLength, std::ceil(plusLarge) + 2));
        }
        QTextTableFormat format = table->format();
        format.setColumnWidthConstraints(largeurs);
        table->setFormat(format);
    }
}

} // namespace

QString texteImprime(const QString &t)
{
    // Le séparateur des milliers (espace fine insécable) serait lu comme un blanc ordinaire
    // par l'analyseur HTML, et « 12 000 GNF » se couperait entre ses chiffres sur un ticket.
    // De même, le nombre et « GNF » restent ensemble sur la même ligne.
    return t.toHtmlEscaped()
        .replace(QChar(0x202F), QStringLiteral("&nbsp;"))
        .replace(QStringLiteral(" GNF"), QStringLiteral("&nbsp;GNF"));
}

QString baliseLogo(const QImage &logo, const StyleImpression &style)
{
    if (logo.isNull())
        return {};
    const QSizeF t = tailleLogo(logo, largeurTexte(style));
    return QStringLiteral("<p class=\"logo\" align=\"center\"><img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\"></p>\n")
        .arg(ressourceLogo)
        .arg(t.width(), 0, 'f', 1)
        .arg(t.height(), 0, 'f', 1);
}

QString htmlImpression(const ContenuFacture &c, const QString &titre, const StyleImpression &style)
{
    QString h = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n%2</style></head><body>\n")
                    .arg(e(titre), style.css);
    h += baliseLogo(c.logo, style);
    if (style.ticket) {
        // Ticket : les deux blocs l'un sous l'autre, chaque ligne centrée.
        h += QStringLiteral("<div class=\"tete\" align=\"center\">\n") + blocPharmacie(c, true)
             + blocFacture(c, QStringLiteral("center")) + QStringLiteral("</div>\n");
    } else {
        h += QStringLiteral("<table class=\"tete\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\"><tr>"
                            "<td class=\"tete\" valign=\"top\">\n")
             + blocPharmacie(c, false)
             + QStringLiteral("</td><td class=\"tete\" valign=\"top\" align=\"right\">\n")
             + blocFacture(c, QStringLiteral("right")) + QStringLiteral("</td></tr></table>\n");
    }
    h += paragraphe(QStringLiteral("client muted"), c.ligneClient, false);

    // Sur 58 mm, deux montants entiers et la quantité ne laissent presque rien à la
    // désignation : elle tient toute la largeur, ses chiffres dessous, dans les mêmes colonnes
    // (la tête du tableau de même).
    const bool libelleAuDessus = style.ticket && style.largeurMm < 70;
    h += QStringLiteral("<table class=\"lignes\" width=\"100%\" cellspacing=\"0\" border=\"0\">\n");
    if (libelleAuDessus)
        h += QStringLiteral("<tr><th class=\"c lib\" colspan=\"4\" align=\"left\">Désignation</th></tr>\n"
                            "<tr><th class=\"c chiffres\"></th><th class=\"c d chiffres\" align=\"right\">P.U.</th>"
                            "<th class=\"c d chiffres\" align=\"right\">Qté</th>"
                            "<th class=\"c d chiffres\" align=\"right\">Total</th></tr>\n");
    else
        h += QStringLiteral("<tr><th class=\"c\" align=\"left\">Désignation</th><th class=\"c d\" align=\"right\">P.U.</th>"
                            "<th class=\"c d\" align=\"right\">Qté</th><th class=\"c d\" align=\"right\">Total</th></tr>\n");
    for (const ContenuFacture::Ligne &l : c.lignes) {
        if (libelleAuDessus) {
            h += QStringLiteral("<tr><td class=\"c lib\" colspan=\"4\">%1</td></tr>\n"
                                "<tr><td class=\"c chiffres\"></td><td class=\"c d chiffres\" align=\"right\">%2</td>"
                                "<td class=\"c d chiffres\" align=\"right\">%3</td>"
                                "<td class=\"c d chiffres\" align=\"right\">%4</td></tr>\n")
                     .arg(e(l.libelle), e(l.prixUnitaire), e(l.quantite), e(l.total));
            continue;
        }
        h += QStringLiteral("<tr><td class=\"c\">%1</td><td class=\"c d\" align=\"right\">%2</td>"
                            "<td class=\"c d\" align=\"right\">%3</td><td class=\"c d\" align=\"right\">%4</td></tr>\n")
                 .arg(e(l.libelle), e(l.prixUnitaire), e(l.quantite), e(l.total));
    }
    h += ligneTotal(QStringLiteral("TOTAL"), c.total, true);
    if (c.paye && c.reste) {
        h += ligneTotal(QStringLiteral("Payé"), *c.paye, false);
        h += ligneTotal(QStringLiteral("Reste à payer"), *c.reste, true);
    }
    if (c.recu && c.monnaie) {
        h += ligneTotal(QStringLiteral("Espèces reçues"), *c.recu, false);
        h += ligneTotal(QStringLiteral("Monnaie rendue"), *c.monnaie, false);
    }
    h += QStringLiteral("</table>\n");
    h += paragraphe(QStringLiteral("mode muted"), c.ligneMode, false);
    if (!c.pied.isEmpty())
        h += paragraphe(QStringLiteral("pied"), c.pied, true);
    h += QStringLiteral("</body></html>\n");
    return h;
}

DocumentFacture::DocumentFacture(const ContenuFacture &contenu, const QString &titre, const StyleImpression &style)
    : DocumentFacture(htmlImpression(contenu, titre, style), contenu.logo, titre, style)
{
}

DocumentFacture::DocumentFacture(const QString &html, const QImage &logo, const QString &titre,
                                 const StyleImpression &style)
    : m_titre(titre), m_style(style), m_document(std::make_unique<QTextDocument>())
{
    QTextDocument &doc = *m_document;
    doc.setUndoRedoEnabled(false);
    // Coupure aux espaces d'abord ; un mot plus large que sa colonne (un libellé sur 58 mm)
    // se coupe plutôt que de pousser les montants hors du papier. Les montants, eux, ne se
    // coupent jamais (white-space: nowrap dans les règles).
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    if (!logo.isNull())
        doc.addResource(QTextDocument::ImageResource, QUrl(ressourceLogo), logo);
    doc.setHtml(html);
    ajusterColonnes(doc);
    doc.setMetaInformation(QTextDocument::DocumentTitle, titre);

    // La marge intérieure du corps est celle du cadre racine, en px.
    QTextFrameFormat cadre = doc.rootFrame()->frameFormat();
    cadre.setMargin(0);
    cadre.setTopMargin(millimetresEnPixels(style.margeHautBasMm));
    cadre.setBottomMargin(millimetresEnPixels(style.margeHautBasMm));
    cadre.setLeftMargin(millimetresEnPixels(style.margeCotesMm));
    cadre.setRightMargin(millimetresEnPixels(style.margeCotesMm));
    doc.rootFrame()->setFrameFormat(cadre);

    const double largeur = millimetresEnPixels(style.largeurMm - 2 * style.margePageMm);
    if (style.ticket) {
        // Un ticket est aussi long que son contenu : une seule page, sans marge.
        doc.setTextWidth(largeur);
        double hauteur = std::ceil(doc.size().height()) + 1;
        doc.setPageSize(QSizeF(largeur, hauteur));
        // Mise en pages, une rangée de tableau qui touche le bas passe à une page suivante
        // (vu sur 58 mm) : la page s'allonge jusqu'à tout tenir.
        for (int essai = 0; essai < 4 && doc.pageCount() > 1; ++essai) {
            hauteur = std::ceil(doc.size().height()) + 1;
            doc.setPageSize(QSizeF(largeur, hauteur));
        }
        const QSizeF papier(style.largeurMm, pixelsEnMillimetres(hauteur));
        m_miseEnPage = QPageLayout(QPageSize(papier, QPageSize::Millimeter,
                                             QStringLiteral("Ticket %1").arg(style.format), QPageSize::ExactMatch),
                                   QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else {
        const QPageSize page(style.page);
        const QSizeF papier = page.size(QPageSize::Millimeter);
        const double m = style.margePageMm;
        doc.setPageSize(QSizeF(largeur, millimetresEnPixels(papier.height() - 2 * m)));
        m_miseEnPage = QPageLayout(page, QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
    }
}

DocumentFacture::~DocumentFacture() = default;

void DocumentFacture::preparer(QPrinter &imprimante) const
{
    imprimante.setDocName(m_titre);
    imprimante.setFullPage(m_style.ticket);
    imprimante.setPageLayout(m_miseEnPage);
}

QList<DocumentFacture::Bande> DocumentFacture::bandes() const
{
    // Chaque bloc de texte (paragraphe, cellule) occupe une bande ; les bandes qui se touchent
    // ou se chevauchent (les cellules d'une même rangée, les lignes d'un même paragraphe)
    // forment une unité qu'aucune coupure ne traverse.
    QList<Bande> brutes;
    const QAbstractTextDocumentLayout *disposition = m_document->documentLayout();
    for (QTextBlock bloc = m_document->begin(); bloc.isValid(); bloc = bloc.next()) {
        QRectF r = disposition->blockBoundingRect(bloc);
        // Une désignation seule sur sa rangée (58 mm) va avec la rangée de ses chiffres.
        if (auto *table = qobject_cast<QTextTable *>(m_document->frameAt(bloc.position()))) {
            const QTextTableCell cellule = table->cellAt(bloc.position());
            if (cellule.isValid() && cellule.columnSpan() == table->columns() && table->columns() > 1
                && cellule.row() + 1 < table->rows()) {
                for (int col = 0; col < table->columns(); ++col) {
                    const QTextTableCell suivante = table->cellAt(cellule.row() + 1, col);
                    for (auto it = suivante.begin(); !it.atEnd(); ++it)
                        r = r.united(disposition->blockBoundingRect(it.currentBlock()));
                }
            }
        }
        if (r.height() > 0)
            brutes.append({r.top(), r.bottom()});
    }
    std::sort(brutes.begin(), brutes.end(), [](const Bande &a, const Bande &b) { return a.haut < b.haut; });
    QList<Bande> unies;
    for (const Bande &b : brutes) {
        if (!unies.isEmpty() && b.haut <= unies.last().bas + 0.5)
            unies.last().bas = std::max(unies.last().bas, b.bas);
        else
            unies.append(b);
    }
    return unies;
}

QList<DocumentFacture::Bande> DocumentFacture::morceaux(double hauteurPage) const
{
    const double total = m_document->size().height();
    const QList<Bande> unites = bandes();
    QList<Bande> resultat;
    double haut = 0;
    while (haut < total - 0.5) {
        // Sur la suite, la mention « suite » prend une ligne en haut.
        const double fin = haut + hauteurPage - (resultat.isEmpty() ? 0 : hauteurMentionSuite());
        if (fin >= total - 0.5) {
            resultat.append({haut, total});
            break;
        }
        // La dernière coupure possible avant la fin de la page : entre deux unités, juste
        // au-dessus du texte de la suivante (la bordure de la rangée reste avec elle).
        double coupure = -1;
        for (qsizetype k = 1; k < unites.size(); ++k) {
            const double c = std::max(unites[k - 1].bas, unites[k].haut - 1);
            if (c > haut + 0.5 && c <= fin)
                coupure = c;
        }
        if (coupure < 0)
            coupure = fin; // une unité plus haute qu'une page entière : coupée, faute de mieux
        resultat.append({haut, coupure});
        haut = coupure;
    }
    if (resultat.isEmpty())
        resultat.append({0, total});
    return resultat;
}

double DocumentFacture::hauteurMentionSuite() const
{
    return std::ceil(m_style.tailleTexte * 1.8);
}

void DocumentFacture::dessinerMentionSuite(QPainter &peintre) const
{
    QFont police = m_document->defaultFont();
    police.setPixelSize(std::max(8, m_style.tailleTexte - 1));
    police.setItalic(true);
    peintre.setFont(police);
    peintre.setPen(QColor(107, 114, 128));
    peintre.drawText(QRectF(0, 0, m_document->pageSize().width(), hauteurMentionSuite()), Qt::AlignCenter,
                     QStringLiteral("suite"));
}

void DocumentFacture::imprimer(QPrinter &imprimante) const
{
    // Peint à une seule échelle, celle de la largeur : un pilote qui allonge ou raccourcit
    // la page ne déforme pas les lettres (QTextDocument::print étire largeur et hauteur
    // chacune à sa page). Sur un papier plus large, le document garde sa taille réelle.
    // Une page plus courte que le ticket (pilote à longueurs fixes) reçoit la suite sur la
    // page suivante, coupée entre deux rangées, jamais au milieu d'une.
    QPainter peintre;
    if (!peintre.begin(&imprimante))
        return;
    QRectF zone = imprimante.pageRect(QPrinter::DevicePixel);
    if (!imprimante.fullPage())
        zone.moveTopLeft(QPointF(0, 0)); // l'origine du peintre est déjà dans les marges
    const QSizeF page = m_document->pageSize();
    const double naturelle = imprimante.resolution() / 96.0;
    const double echelle = std::min(naturelle, zone.width() / page.width());
    const QList<Bande> pieces = morceaux(zone.height() / echelle);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !imprimante.newPage())
            break;
        peintre.save();
        peintre.translate(zone.topLeft());
        peintre.scale(echelle, echelle);
        if (i > 0) {
            dessinerMentionSuite(peintre);
            peintre.translate(0, hauteurMentionSuite());
        }
        peintre.translate(0, -pieces[i].haut);
        m_document->drawContents(&peintre, QRectF(0, pieces[i].haut, page.width(), pieces[i].bas - pieces[i].haut));
        peintre.restore();
    }
    peintre.end();
}

void DocumentFacture::peindreApercu(QPainter &peintre, double largeurCible) const
{
    // L'aperçu est le ticket imprimé : le même document, à la largeur du papier, réduit
    // d'une seule échelle. Papier blanc, marges de page comprises.
    const double largeurPapier = millimetresEnPixels(m_style.largeurMm);
    const double echelle = largeurCible / largeurPapier;
    const double marge = millimetresEnPixels(m_style.margePageMm);
    peintre.save();
    peintre.scale(echelle, echelle);
    peintre.fillRect(QRectF(0, 0, largeurPapier, hauteurApercu(largeurPapier)), Qt::white);
    peintre.translate(marge, marge);
    m_document->drawContents(&peintre, QRectF(QPointF(0, 0), m_document->size()));
    peintre.restore();
}

double DocumentFacture::hauteurApercu(double largeurCible) const
{
    const double largeurPapier = millimetresEnPixels(m_style.largeurMm);
    const double marge = millimetresEnPixels(m_style.margePageMm);
    return (m_document->size().height() + 2 * marge) * largeurCible / largeurPapier;
}

} // namespace cerulia
