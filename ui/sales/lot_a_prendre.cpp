/*
 * Picks, for each product id, the unexpired lot with stock left that expires soonest, then words
 * that lot as a short label. Both functions read the date from the first ten characters of the
 * expiry, so the label shows the date the choice was made on.
 */
#include "ui/sales/lot_a_prendre.h"

namespace cerulia {

QHash<QString, Lot> lotsAPrendre(const QList<Lot> &lots, const QList<Medicament> &catalogue, const QDate &aujourdhui)
{
    // Libellé → id, pour les lots qui ne nomment pas l'id de leur produit ; un libellé
    // partagé par deux produits ne désigne personne.
    QHash<QString, QString> parLibelle;
    for (const Medicament &m : catalogue) {
        auto it = parLibelle.find(m.libelle);
        // A second product with the same label blanks the stored id rather than removing the
        // entry, so a third one still finds it and cannot claim the label.
        if (it == parLibelle.end())
            parLibelle.insert(m.libelle, m.id);
        else
            it->clear();
    }
    QHash<QString, Lot> choix;
    QHash<QString, QDate> dates;
    for (const Lot &l : lots) {
        const QDate date = QDate::fromString(l.datePeremption.value_or(QString()).left(10), Qt::ISODate);
        if (!date.isValid() || date < aujourdhui || l.quantite <= 0)
            continue;
        const QString id = !l.medicament.id.isEmpty() ? l.medicament.id : parLibelle.value(l.medicament.libelle);
        if (id.isEmpty())
            continue;
        auto it = dates.find(id);
        // The comparison is strict: of two lots expiring the same day, the first in the list
        // stays.
        if (it == dates.end() || date < *it) {
            dates.insert(id, date);
            choix.insert(id, l);
        }
    }
    return choix;
}

QString texteLotAPrendre(const Lot &lot)
{
    const QDate date = QDate::fromString(lot.datePeremption.value_or(QString()).left(10), Qt::ISODate);
    const QString exp = QStringLiteral("exp. ") + date.toString(QStringLiteral("MM/yyyy"));
    if (lot.numeroLot && !lot.numeroLot->trimmed().isEmpty())
        return QStringLiteral("Lot ") + lot.numeroLot->trimmed() + QStringLiteral(" · ") + exp;
    return exp;
}

} // namespace cerulia
