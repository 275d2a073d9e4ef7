/*
 * Selects the lots that expire by a given day and writes them out as a CSV document or an HTML
 * page. Both writers take the rows that lignesRapport has already filtered, sorted and marked as
 * expired, and they keep that order. They use the two dates for the heading only, so the caller
 * must pass the same ones used to select the rows.
 */
#include "ui/stock/rapport_peremption.h"

#include "ui/widgets/csv_francais.h"
#include "ui/widgets/recherche_texte.h"

#include <algorithm>

namespace cerulia::peremption {

namespace {

// An invalid date would give an empty text.
QString jour(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

// There is no lower bound: lots already expired stay in the report, and au itself is included. If
// today is the 10th and au the 20th, a lot dated the 9th is kept and marked expired, those of the
// 10th and the 20th are kept unmarked, and one of the 21st is left out.
QList<LigneRapport> lignesRapport(const QList<Lot> &lots, const QDate &aujourdhui, const QDate &au)
{
    QList<LigneRapport> lignes;
    for (const Lot &l : lots) {
        // The first ten characters hold the yyyy-MM-dd part, so a time after it is ignored. A
        // missing or unreadable date gives an invalid QDate, and the lot is skipped.
        const QDate date = QDate::fromString(l.datePeremption.value_or(QString()).left(10), Qt::ISODate);
        if (!date.isValid() || date > au)
            continue;
        lignes.append({l.medicament.libelle, l.numeroLot.value_or(QString()).trimmed(), date, l.quantite,
                       l.fournisseur ? l.fournisseur->nom : QString(), date < aujourdhui});
    }
    // Two sorts, least important key first. The second one is stable, so lots with the same date
    // keep the product order set here; swapping the two would group the report by product instead.
    trierEnFrancais(lignes, [](const LigneRapport &l) -> const QString & { return l.produit; });
    std::stable_sort(lignes.begin(), lignes.end(), [](const LigneRapport &a, const LigneRapport &b) { return a.date < b.date; });
    return lignes;
}

// The lengths are fixed numbers of days, even where the label speaks of months: "3 prochains mois"
// is 90 days. The list is built on the first call and shared afterwards.
const QList<Periode> &periodes()
{
    static const QList<Periode> liste{{30, QStringLiteral("30 prochains jours")},
                                      {90, QStringLiteral("3 prochains mois")},
                                      {180, QStringLiteral("6 prochains mois")},
                                      {365, QStringLiteral("12 prochains mois")}};
    return liste;
}

QByteArray csvRapport(const QList<LigneRapport> &lignes, const QDate &aujourdhui, const QDate &au)
{
    using csv::champ;
    QList<QStringList> rangs;
    // The title row carries the day of the report, then the last day covered. An empty row
    // separates it from the column names.
    rangs << QStringList{champ(QStringLiteral("Rapport de péremption")), champ(jour(aujourdhui)), champ(jour(au))};
    rangs << QStringList();
    rangs << QStringList{QStringLiteral("Produit"), QStringLiteral("N° de lot"), QStringLiteral("Péremption"),
                         QStringLiteral("Quantité reçue"), QStringLiteral("Fournisseur"), QStringLiteral("État")};
    // Texts that come from the records pass through texteSur, then champ. The cells must stay in
    // the order of the six column names above.
    for (const LigneRapport &l : lignes)
        rangs << QStringList{champ(csv::texteSur(l.produit)), champ(csv::texteSur(l.lot)), jour(l.date),
                             QString::number(l.quantite), champ(csv::texteSur(l.fournisseur)),
                             l.perime ? QStringLiteral("Périmé") : QString()};
    return csv::document(rangs);
}

QString htmlRapport(const QList<LigneRapport> &lignes, const QDate &aujourdhui, const QDate &au)
{
    QString h;
    h += QStringLiteral("<html><body style=\"font-family:'DejaVu Sans',sans-serif;font-size:10pt;color:#0f172a\">");
    h += QStringLiteral("<h2 style=\"margin:0 0 4px 0\">Rapport de péremption</h2>");
    // Here the last day covered comes first and the day of the report second, the reverse of the
    // CSV title row.
    h += QStringLiteral("<p style=\"margin:0 0 12px 0;color:#475569\">Lots en stock qui périment au plus tard le %1 "
                        "(édité le %2) : %3 lot(s).</p>")
             .arg(jour(au), jour(aujourdhui))
             .arg(lignes.size());
    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse:collapse\">"
                        "<tr style=\"background:#e2e8f0\"><th align=\"left\">Produit</th><th align=\"left\">N° de lot</th>"
                        "<th align=\"left\">Péremption</th><th align=\"right\">Quantité reçue</th>"
                        "<th align=\"left\">Fournisseur</th><th align=\"left\">État</th></tr>");
    for (const LigneRapport &l : lignes) {
        // The leading space matters: this text is placed right after "<tr". For a lot that has not
        // expired it is empty and the tag stays plain.
        const QString couleur = l.perime ? QStringLiteral(" style=\"color:#b91c1c;font-weight:bold\"") : QString();
        h += QStringLiteral("<tr%1><td style=\"border-bottom:1px solid #e2e8f0\">%2</td>"
                            "<td style=\"border-bottom:1px solid #e2e8f0\">%3</td>"
                            "<td style=\"border-bottom:1px solid #e2e8f0\">%4</td>"
                            "<td align=\"right\" style=\"border-bottom:1px solid #e2e8f0\">%5</td>"
                            "<td style=\"border-bottom:1px solid #e2e8f0\">%6</td>"
                            "<td style=\"border-bottom:1px solid #e2e8f0\">%7</td></tr>")
                 .arg(couleur, l.produit.toHtmlEscaped(), l.lot.toHtmlEscaped(), jour(l.date))
                 .arg(l.quantite)
                 .arg(l.fournisseur.toHtmlEscaped(), l.perime ? QStringLiteral("Périmé") : QString());
    }
    // With no rows, the table keeps its header and one cell spans its six columns; a column added
    // above must be counted here too.
    if (lignes.isEmpty())
        h += QStringLiteral("<tr><td colspan=\"6\" style=\"color:#64748b\">Aucun lot ne périme sur cette période.</td></tr>");
    h += QStringLiteral("</table></body></html>");
    return h;
}

} // namespace cerulia::peremption
