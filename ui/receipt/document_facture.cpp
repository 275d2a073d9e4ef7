#include "ui/receipt/document_facture.h"

#include <QPainter>
#include <QPrinter>
#include <QTextOption>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace cerulia {

namespace {

const QString ressourceLogo = QStringLiteral("cerulia-logo-facture");
constexpr double hauteurLogoMax = 64; // px

QString e(const QString &t)
{
    // Le séparateur des milliers (espace fine insécable) serait lu comme un blanc ordinaire
    // par l'analyseur HTML, et « 12 000 GNF » se couperait entre ses chiffres sur un ticket.
    return t.toHtmlEscaped().replace(QChar(0x202F), QStringLiteral("&nbsp;"));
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

} // namespace

QString htmlImpression(const ContenuFacture &c, const QString &titre, const StyleImpression &style)
{
    QString h = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n%2</style></head><body>\n")
                    .arg(e(titre), style.css);
    if (!c.logo.isNull()) {
        const QSizeF t = tailleLogo(c.logo, largeurTexte(style));
        h += QStringLiteral("<p class=\"logo\" align=\"center\"><img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\"></p>\n")
                 .arg(ressourceLogo)
                 .arg(t.width(), 0, 'f', 1)
                 .arg(t.height(), 0, 'f', 1);
    }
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

    h += QStringLiteral("<table class=\"lignes\" width=\"100%\" cellspacing=\"0\" border=\"0\">\n"
                        "<tr><th class=\"c\" align=\"left\">Désignation</th><th class=\"c d\" align=\"right\">P.U.</th>"
                        "<th class=\"c d\" align=\"right\">Qté</th><th class=\"c d\" align=\"right\">Total</th></tr>\n");
    for (const ContenuFacture::Ligne &l : c.lignes) {
        h += QStringLiteral("<tr><td class=\"c\">%1</td><td class=\"c d\" align=\"right\">%2</td>"
                            "<td class=\"c d\" align=\"right\">%3</td><td class=\"c d\" align=\"right\">%4</td></tr>\n")
                 .arg(e(l.libelle), e(l.prixUnitaire), e(l.quantite), e(l.total));
    }
    h += ligneTotal(QStringLiteral("TOTAL"), c.total, true);
    if (c.paye && c.reste) {
        h += ligneTotal(QStringLiteral("Payé"), *c.paye, false);
        h += ligneTotal(QStringLiteral("Reste à payer"), *c.reste, true);
    }
    h += QStringLiteral("</table>\n");
    h += paragraphe(QStringLiteral("mode muted"), c.ligneMode, false);
    if (!c.pied.isEmpty())
        h += paragraphe(QStringLiteral("pied"), c.pied, true);
    h += QStringLiteral("</body></html>\n");
    return h;
}

DocumentFacture::DocumentFacture(const ContenuFacture &contenu, const QString &titre, const StyleImpression &style)
    : m_titre(titre), m_style(style), m_document(std::make_unique<QTextDocument>())
{
    QTextDocument &doc = *m_document;
    doc.setUndoRedoEnabled(false);
    // Coupure aux espaces seulement : un mot n'est jamais coupé en deux sur un ticket étroit.
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    if (!contenu.logo.isNull())
        doc.addResource(QTextDocument::ImageResource, QUrl(ressourceLogo), contenu.logo);
    doc.setHtml(htmlImpression(contenu, titre, style));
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
        const double hauteur = std::ceil(doc.size().height()) + 1;
        doc.setPageSize(QSizeF(largeur, hauteur));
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

void DocumentFacture::imprimer(QPrinter &imprimante) const
{
    // Peint à une seule échelle, celle de la largeur : un pilote qui allonge ou raccourcit
    // la page ne déforme pas les lettres (QTextDocument::print étire largeur et hauteur
    // chacune à sa page). Sur un papier plus large, le document garde sa taille réelle.
    QPainter peintre;
    if (!peintre.begin(&imprimante))
        return;
    QRectF zone = imprimante.pageRect(QPrinter::DevicePixel);
    if (!imprimante.fullPage())
        zone.moveTopLeft(QPointF(0, 0)); // l'origine du peintre est déjà dans les marges
    const QSizeF page = m_document->pageSize();
    const double naturelle = imprimante.resolution() / 96.0;
    const double echelle = std::min(naturelle, zone.width() / page.width());
    const double hauteurTranche = zone.height() / echelle;
    const double hauteurTotale = m_document->size().height();
    for (double haut = 0; haut < hauteurTotale - 0.5; haut += hauteurTranche) {
        if (haut > 0 && !imprimante.newPage())
            break;
        peintre.save();
        peintre.translate(zone.topLeft());
        peintre.scale(echelle, echelle);
        peintre.translate(0, -haut);
        m_document->drawContents(&peintre, QRectF(0, haut, page.width(), hauteurTranche));
        peintre.restore();
    }
    peintre.end();
}

} // namespace cerulia
