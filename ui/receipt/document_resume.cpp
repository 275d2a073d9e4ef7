#include "ui/receipt/document_resume.h"

#include "ui/receipt/contenu_facture.h"
#include "ui/receipt/document_facture.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/impression_facture.h"
#include "ui/receipt/style_impression.h"

namespace cerulia {

QString htmlResume(const ContenuResume &c, const QString &titre, const StyleImpression &style)
{
    const QString centre = QStringLiteral(" align=\"center\"");
    QString h = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n%2</style></head><body>\n")
                    .arg(texteImprime(titre), style.css);
    h += baliseLogo(c.logo, style);
    h += QStringLiteral("<div class=\"tete\" align=\"center\">\n<p class=\"nom\"%1>%2</p>\n")
             .arg(centre, texteImprime(c.nomPharmacie));
    if (!c.entete.isEmpty())
        h += QStringLiteral("<p class=\"entete muted\"%1>%2</p>\n").arg(centre, texteImprime(c.entete));
    h += QStringLiteral("<p class=\"fort\"%1>%2</p>\n</div>\n").arg(centre, texteImprime(c.titre));
    h += QStringLiteral("<table class=\"lignes\" width=\"100%\" cellspacing=\"0\" border=\"0\">\n");
    for (const ContenuResume::Ligne &l : c.lignes) {
        const QString classe = l.fort ? QStringLiteral(" total") : QString();
        h += QStringLiteral("<tr><td class=\"c%1\">%2</td><td class=\"c d%1\" align=\"right\">%3</td></tr>\n")
                 .arg(classe, texteImprime(l.libelle), texteImprime(l.valeur));
    }
    h += QStringLiteral("</table>\n</body></html>\n");
    return h;
}

void imprimerResume(ContenuResume contenu, const QString &titre, const Parametres &parametres, Imprimante &imprimante)
{
    const OptionsTicket options = lireOptionsTicket(parametres);
    contenu.entete = options.entete;
    if (options.logoSurTicket && options.logoDataUrl)
        contenu.logo = imageDepuisDataUrl(*options.logoDataUrl);
    const StyleImpression style = styleImpression(lireFormatFacture(parametres));
    imprimante.imprimer(std::make_unique<DocumentFacture>(htmlResume(contenu, titre, style), contenu.logo, titre, style));
}

} // namespace cerulia
