/*
 * Holds the stateless helpers behind a sales report: the day range, the reading of typed dates,
 * the margin text, the export file name and the CSV itself. csvRapport writes the summary, then
 * one section each for days, payment modes and products. Amounts pass through nombre and fields
 * through champ before csv::document turns the rows into bytes.
 */
#include "ui/admin/rapports.h"

#include "ui/widgets/csv_francais.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/saisie_nombres.h"

#include <QRegularExpression>
#include <QStringList>

namespace cerulia::rapports {

QPair<QDate, QDate> periodeJours(const QDateTime &maintenant, int jours)
{
    // Both ends count, so N days are N - 1 steps back: 7 days ending on 2026-01-31 start on
    // 2026-01-25.
    const QDate au = maintenant.toUTC().date();
    return {au.addDays(-(jours - 1)), au};
}

DateSaisie lireDateSaisie(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return {true, {}};
    // The pattern checks the shape and QDate the calendar: 2026-02-30 has the right shape but is
    // no real day, so it counts as incomplete.
    static const QRegularExpression forme(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!forme.match(t).hasMatch() || !d.isValid())
        return {false, {}};
    return {true, d};
}

QString ligneTauxMarge(double taux)
{
    QString t = ecrireNombreSaisie(taux);
    t.replace(u'.', u',');
    return t + QStringLiteral(" % du CA");
}

QString nomFichierCsv(const Rapport &rapport)
{
    // La période vient du serveur et finit dans un chemin : des dates, ou rien.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString &du = rapport.periode.du;
    const QString &au = rapport.periode.au;
    if (!date.match(du).hasMatch() || !date.match(au).hasMatch())
        return QStringLiteral("rapport.csv");
    return QStringLiteral("rapport-%1-%2.csv").arg(du, au);
}

namespace {

// Les conventions des CSV en français, partagées avec les autres rapports.
using csv::champ;
using csv::nombre;
using csv::texteSur;

// Overload for Montant beside the imported csv::nombre; it swaps the decimal point of the entry
// format for a comma.
QString nombre(Montant valeur)
{
    QString t = ecrireMontantSaisie(valeur);
    t.replace(u'.', u',');
    return t;
}

} // namespace

QByteArray csvRapport(const Rapport &r)
{
    QStringList lignes;
    // Fields are escaped one by one before the join, since afterwards a semicolon inside a text
    // would look like a separator.
    auto ligne = [&lignes](const QStringList &champs) {
        QStringList c;
        for (const QString &x : champs)
            c << champ(x);
        lignes << c.join(u';');
    };
    ligne({QStringLiteral("Période"), texteSur(r.periode.du), texteSur(r.periode.au)});
    ligne({QStringLiteral("Chiffre d'affaires"), nombre(r.ca)});
    ligne({QStringLiteral("Nombre de ventes"), QString::number(r.nombreVentes)});
    ligne({QStringLiteral("Panier moyen"), nombre(r.panierMoyen)});
    ligne({QStringLiteral("Articles vendus"), QString::number(r.nbArticles)});
    ligne({QStringLiteral("Marge estimée"), nombre(r.margeEstimee)});
    ligne({QStringLiteral("Taux de marge (%)"), nombre(r.tauxMarge)});
    ligne({QStringLiteral("Valeur du stock"), nombre(r.valeurStock)});
    lignes << QString();
    ligne({QStringLiteral("Ventes par jour")});
    ligne({QStringLiteral("Date"), QStringLiteral("Montant (GNF)")});
    for (const Rapport::PointSerie &p : r.serie)
        ligne({p.date, nombre(p.montant)});
    lignes << QString();
    ligne({QStringLiteral("Par mode de paiement")});
    ligne({QStringLiteral("Mode"), QStringLiteral("Nombre"), QStringLiteral("Montant (GNF)")});
    for (const Rapport::ParMode &m : r.parMode)
        ligne({texteSur(libelleModePaiement(m.mode)), QString::number(m.count), nombre(m.montant)});
    lignes << QString();
    ligne({QStringLiteral("Top des produits")});
    ligne({QStringLiteral("Rang"), QStringLiteral("Produit"), QStringLiteral("Quantité"), QStringLiteral("CA (GNF)")});
    // The rank is the position in the received order, counted from 1; nothing is sorted here.
    for (int i = 0; i < r.topProduits.size(); ++i)
        ligne({QString::number(i + 1), texteSur(r.topProduits[i].libelle), QString::number(r.topProduits[i].quantite),
               nombre(r.topProduits[i].ca)});
    // Each line goes on as a row of one cell because its fields are already joined; the empty
    // strings between sections become rows without cells.
    QList<QStringList> rangs;
    for (const QString &l : std::as_const(lignes))
        rangs << (l.isEmpty() ? QStringList() : QStringList{l});
    return csv::document(rangs);
}

} // namespace cerulia::rapports
