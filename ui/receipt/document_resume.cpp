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
    // Quatre colonnes comme le tableau d'une facture (libellé sur les trois premières) : la
    // mise en page fixe la largeur de la valeur, qui ne se coupe jamais ; le libellé passe
    // à la ligne dans le reste. Sur 58 mm il ne resterait presque rien au libellé : il
    // prend toute la largeur, sa valeur dessous à droite, sans trait entre les deux.
    const bool empile = style.ticket && style.largeurMm < 70;
    for (const ContenuResume::Ligne &l : c.lignes) {
        const QString classe = l.fort ? QStringLiteral(" total") : QString();
        if (empile) {
            h += QStringLiteral("<tr><td class=\"c lib%1\" colspan=\"4\">%2</td></tr>\n"
                                "<tr><td class=\"c chiffres\" colspan=\"3\"></td>"
                                "<td class=\"c d chiffres%1\" align=\"right\">%3</td></tr>\n")
                     .arg(classe, texteImprime(l.libelle), texteImprime(l.valeur));
            continue;
        }
        h += QStringLiteral("<tr><td class=\"c%1\" colspan=\"3\">%2</td><td class=\"c d%1\" align=\"right\">%3</td></tr>\n")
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
