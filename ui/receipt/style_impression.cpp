/*
 * Turns a receipt format code into the page geometry and style sheet its printed document uses.
 * styleImpression first settles the code, then fills in either a roll ticket or an office page. In
 * both cases the css is the common rules followed by the rules of that kind, so the second part
 * refines the first and the order of the concatenation matters. The two conversion functions tie
 * millimetres of paper to the px used in the css.
 */
#include "ui/receipt/style_impression.h"

#include "ui/receipt/formats_facture.h"

#include <QFontDatabase>
#include <QSizeF>

namespace cerulia {

// 96 px to the inch of 25.4 mm, without rounding: 80 mm gives about 302.4 px.
double millimetresEnPixels(double mm)
{
    return mm / 25.4 * 96.0;
}

double pixelsEnMillimetres(double px)
{
    return px * 25.4 / 96.0;
}

namespace {

// Règles communes à tous les formats ; %1 la police, %2 le texte de base.
QString reglesCommunes()
{
    // The font family is the system's general font, read at each call, so the application object
    // must exist before a style is requested.
    return QStringLiteral(
        "body { font-family: '%1', sans-serif; color: rgb(18,35,42); margin: 0; }\n"
        "p { margin-top: 0; margin-bottom: 0; }\n"
        "p.nom { font-weight: bold; margin-top: 0; margin-bottom: 4px; }\n"
        "table.lignes { border-collapse: collapse; }\n"
        "th.c { background-color: rgb(249,250,251); }\n"
        "td.d, th.d { text-align: right; white-space: nowrap; }\n"
        ".total { font-weight: 800; }\n"
        ".fort { font-weight: 800; }\n"
        ".muted { color: rgb(107,114,128); }\n"
        "p.logo { text-align: center; margin-top: 0; margin-bottom: 6px; line-height: 100%; }\n"
        "p.entete { text-align: center; margin-top: 2px; margin-bottom: 2px; }\n"
        "p.pied { text-align: center; margin-top: 14px; white-space: pre-wrap; }\n"
        "p.client, p.mode { margin-top: 12px; }\n")
        .arg(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

QString reglesTicket(int s)
{
    // Each arg fills every place of its number, so %1 sets both the body and the cells: with s =
    // 11 the sizes are 11, 14, 10 and 12 px. The td.d and td.lib rules must stay after td.c: they
    // have the same weight, and only by coming later do they override its padding and its dashed
    // line.
    return QStringLiteral(
               "body { font-size: %1px; line-height: 135%; }\n"
               "p.nom { font-size: %2px; text-align: center; }\n"
               ".tete { text-align: center; }\n"
               ".muted { font-size: %3px; }\n"
               "table.lignes { margin-top: 6px; }\n"
               "td.c, th.c { padding-top: 2px; padding-bottom: 2px; padding-left: 0; padding-right: 0;"
               " font-size: %1px; border-width: 0;"
               " border-bottom-style: dashed; border-bottom-width: 1px; border-bottom-color: rgb(209,213,219); }\n"
               "th.c { border-bottom-style: solid; border-bottom-color: rgb(0,0,0); }\n"
               // Un blanc avant chaque colonne de droite : « P.U. Qté », « TOTAL 4 000 GNF ».
               "td.d, th.d { padding-left: 6px; }\n"
               ".total { font-size: %4px; }\n"
               // Désignation au-dessus de ses chiffres (58 mm) : une seule rangée à l'œil, sans
               // trait ni blanc entre les deux, que l'impression ne sépare jamais.
               "td.lib, th.lib { padding-bottom: 0; border-bottom-width: 0; border-bottom-style: none; }\n"
               "td.chiffres, th.chiffres { padding-top: 0; }\n")
        .arg(s)
        .arg(s + 3)
        .arg(s - 1)
        .arg(s + 1);
}

QString reglesPage()
{
    // The sizes are written out here rather than passed in; the 14 px of the body matches the
    // tailleTexte that styleImpression sets for a page, so the two change together.
    return QStringLiteral(
        "body { font-size: 14px; }\n"
        "p.nom { font-size: 20px; }\n"
        "td.tete { vertical-align: top; padding: 0; border-width: 0; }\n"
        ".muted { font-size: 12px; }\n"
        "table.lignes { margin-top: 16px; }\n"
        "td.c, th.c { padding: 8px; font-size: 14px; border-width: 0;"
        " border-bottom-style: solid; border-bottom-width: 1px; border-bottom-color: rgb(229,231,235); }\n"
        ".total { font-size: 16px; }\n");
}

} // namespace

StyleImpression styleImpression(const QString &format)
{
    StyleImpression s;
    // The settled code is stored, not the argument: the key that remembers a printer per format is
    // built from this field, so an unknown code shares the key of the default format.
    s.format = estFormatFacture(format) ? format : formatFactureParDefaut;
    if (s.format == QLatin1String("80mm") || s.format == QLatin1String("58mm")) {
        const bool etroit = s.format == QLatin1String("58mm");
        s.ticket = true;
        s.largeurMm = etroit ? 58 : 80;
        s.margeHautBasMm = 3;
        // Taken from each side: a 58 mm roll keeps 58 - 2 × 2 = 54 mm for the text, an 80 mm roll
        // 80 - 2 × 3 = 74 mm.
        s.margeCotesMm = etroit ? 2 : 3;
        s.tailleTexte = etroit ? 10 : 11;
        s.css = reglesCommunes() + reglesTicket(s.tailleTexte);
    } else {
        s.ticket = false;
        s.page = s.format == QLatin1String("A4") ? QPageSize::A4 : QPageSize::A5;
        // The width comes from Qt's own page table, 210 mm for A4 and 148 mm for A5. The 14 mm
        // page margin replaces the inner margins, which are zero here so that they do not add up:
        // A5 keeps 120 mm of text.
        s.largeurMm = QPageSize(s.page).size(QPageSize::Millimeter).width();
        s.margePageMm = 14;
        s.margeHautBasMm = 0;
        s.margeCotesMm = 0;
        s.tailleTexte = 14;
        s.css = reglesCommunes() + reglesPage();
    }
    return s;
}

} // namespace cerulia
