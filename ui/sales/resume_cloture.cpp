/*
 * Turns a till's closing figures into display text. The confirmation question and the summary
 * lines both take the expected cash from attenduTiroir() and the gap from texteEcart(), so the
 * same till and count give the same gap in both.
 */
#include "ui/sales/resume_cloture.h"

#include "ui/widgets/formats.h"

namespace cerulia {

QString texteEcart(Montant compte, Montant attendu)
{
    // Counted minus expected: 9 500 counted against 11 000 expected gives -1 500, a shortage.
    const Montant ecart = compte - attendu;
    if (ecart.estNul())
        return formaterMontant(ecart) + QStringLiteral(" (caisse juste)");
    // Only a surplus gets its sign here; a negative amount goes to formaterMontant as it is.
    if (ecart > Montant())
        return QStringLiteral("+") + formaterMontant(ecart) + QStringLiteral(" (excédent)");
    return formaterMontant(ecart) + QStringLiteral(" (manque)");
}

QString questionCloture(const Caisse &caisse, Montant compte)
{
    // One arg() call with three values fills the markers in a single pass, so inserted text is
    // never searched for markers.
    return QStringLiteral("Clôturer la caisse ?\n\nEspèces attendues dans le tiroir : %1\nMontant compté : %2\nÉcart : %3")
        .arg(formaterMontant(caisse.attenduTiroir()), formaterMontant(compte), texteEcart(compte, caisse.attenduTiroir()));
}

QList<QPair<QString, QString>> ResumeCloture::lignes() const
{
    QList<QPair<QString, QString>> l;
    l.append({QStringLiteral("Ouverte le"), formaterDateHeure(caisse.ouvertAt)});
    l.append({QStringLiteral("Clôturée le"), formaterDateHeure(fermeAt)});
    l.append({QStringLiteral("Fond initial"), formaterMontant(caisse.fondInitial)});
    l.append({QStringLiteral("Ventes encaissées"),
              QString::number(caisse.nombreVentes) + QStringLiteral(" · ") + formaterMontant(caisse.totalEncaisse)});
    // These tests check that a total is present, not its amount: a zero total still gets its line,
    // an absent one gets none.
    if (caisse.totalEspeces)
        l.append({QStringLiteral("Espèces reçues"), formaterMontant(*caisse.totalEspeces)});
    if (caisse.totalReglements)
        l.append({QStringLiteral("dont remboursements de crédits"), formaterMontant(*caisse.totalReglements)});
    if (caisse.totalCarte)
        l.append({QStringLiteral("Carte"), formaterMontant(*caisse.totalCarte)});
    if (caisse.totalMobileMoney)
        l.append({QStringLiteral("Mobile Money"), formaterMontant(*caisse.totalMobileMoney)});
    l.append({QStringLiteral("Espèces attendues dans le tiroir"), formaterMontant(caisse.attenduTiroir())});
    l.append({QStringLiteral("Montant compté"), formaterMontant(compte)});
    l.append({QStringLiteral("Écart"), texteEcart(compte, caisse.attenduTiroir())});
    return l;
}

} // namespace cerulia
