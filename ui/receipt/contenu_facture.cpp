/*
 * Turns a sale and the ticket options into the finished texts of an invoice.
 * construireContenuFacture only reads the sale, choosing a fallback where a field is absent and
 * formatting the amounts. completerDosages does change the sale, so it must run first for the
 * dosages it finds to appear in the line labels.
 */
#include "ui/receipt/contenu_facture.h"

#include "core/api/enregistrements_ventes.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/nom_produit.h"

#include <QHash>

#include <QByteArray>

namespace cerulia {

namespace {

// Treats an absent value and an empty string alike, so the fallbacks below cover both.
bool renseigne(const std::optional<QString> &t)
{
    return t && !t->isEmpty();
}

} // namespace

QImage imageDepuisDataUrl(const QString &url)
{
    // Seule une image embarquée est acceptée : jamais de chemin ni d'adresse à charger.
    if (!url.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return {};
    // The first comma parts header from data: "data:image/png;base64,AAAA" gives the header
    // "data:image/png;base64" and the data "AAAA".
    const qsizetype virgule = url.indexOf(QLatin1Char(','));
    if (virgule < 0)
        return {};
    const QString entete = url.left(virgule);
    if (!entete.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return {};
    // Without the abort option, Qt skips invalid characters and would hand damaged bytes to the
    // image decoder.
    const auto decodage = QByteArray::fromBase64Encoding(url.mid(virgule + 1).toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!decodage)
        return {};
    return QImage::fromData(*decodage);
}

ContenuFacture construireContenuFacture(const Vente &vente, const OptionsTicket &options)
{
    ContenuFacture c;
    if (options.logoSurTicket && renseigne(options.logoDataUrl))
        c.logo = imageDepuisDataUrl(*options.logoDataUrl);

    const std::optional<Pharmacie> &ph = vente.pharmacie;
    c.nomPharmacie = ph ? ph->nom : QStringLiteral("Pharmacie");
    c.entete = options.entete;
    if (ph) {
        c.ligneAdresse = ph->adresse.value_or(QString());
        if (renseigne(ph->telephone))
            c.ligneAdresse += QStringLiteral(" · ") + *ph->telephone;
        if (renseigne(ph->numeroAutorisation))
            c.ligneAutorisation = QStringLiteral("Autorisation : ") + *ph->numeroAutorisation;
    }

    // Without an invoice number, the first eight characters of the sale id stand in. A differing
    // offline number follows in brackets, as in "F-12 (H-3)".
    c.numero = renseigne(vente.numeroFacture) ? *vente.numeroFacture : vente.id.left(8);
    // Réimprimée après le rejeu : le numéro du ticket remis hors ligne reste lisible.
    if (renseigne(vente.numeroHorsLigne) && vente.numeroHorsLigne != vente.numeroFacture)
        c.numero += QStringLiteral(" (") + *vente.numeroHorsLigne + QLatin1Char(')');
    c.dateHeure = formaterDateHeure(vente.createdAt);

    // The linked client's name wins, then the name typed on the sale, then the counter label. A
    // telephone number is added only from a linked client.
    QString nomClient;
    if (vente.client && !vente.client->nom.isEmpty())
        nomClient = vente.client->nom;
    else if (renseigne(vente.clientNom))
        nomClient = *vente.clientNom;
    else
        nomClient = QStringLiteral("Comptoir");
    c.ligneClient = QStringLiteral("Client : ") + nomClient;
    if (vente.client && renseigne(vente.client->telephone))
        c.ligneClient += QStringLiteral(" · ") + *vente.client->telephone;

    for (const LigneVente &l : vente.lignes) {
        c.lignes.append({libelleEtDosage(l.libelle, l.dosage), formaterMontant(l.prixUnitaire), QString::number(l.quantite),
                         formaterMontant(l.prixUnitaire * l.quantite)});
    }
    // Le total est celui de la vente, jamais recalculé depuis les lignes.
    c.total = formaterMontant(vente.montantTotal);
    // For a credit sale of 10000 with 4000 paid, the remainder is 6000. For other statuses both
    // fields stay unset, which differs from a zero amount.
    if (vente.statut == QLatin1String("CREDIT")) {
        c.paye = formaterMontant(vente.montantPaye);
        c.reste = formaterMontant(vente.montantTotal - vente.montantPaye);
    }
    // Le reçu et la monnaie : seulement ce qui a été saisi et couvre le total.
    if (vente.modePaiement == QLatin1String("ESPECES") && vente.montantRecu && *vente.montantRecu >= vente.montantTotal) {
        // 5000 received for a total of 4200 gives 800 in change. An exact payment still shows a
        // change of zero; a smaller one leaves both fields unset.
        c.recu = formaterMontant(*vente.montantRecu);
        c.monnaie = formaterMontant(*vente.montantRecu - vente.montantTotal);
    }
    c.ligneMode = QStringLiteral("Mode de paiement : ") + libelleModePaiement(vente.modePaiement);
    c.pied = options.pied;
    return c;
}

void completerDosages(Vente &vente, const QList<Medicament> &catalogue)
{
    // Gathering the ids first means the catalogue is walked once, however many lines lack a
    // dosage, and not at all when none does.
    QHash<QString, QString> manquants; // id du produit → dosage trouvé
    for (const LigneVente &l : std::as_const(vente.lignes))
        if (!renseigne(l.dosage) && renseigne(l.medicamentId))
            manquants.insert(*l.medicamentId, QString());
    if (manquants.isEmpty())
        return;
    for (const Medicament &m : catalogue) {
        // An empty value means nothing found yet, so if an id occurs twice in the catalogue, its
        // first non-empty dosage is kept.
        const auto it = manquants.find(m.id);
        if (it != manquants.end() && it->isEmpty() && renseigne(m.dosage))
            *it = *m.dosage;
    }
    // Lines that already had a dosage keep it, and those whose product gave none stay unchanged.
    for (LigneVente &l : vente.lignes)
        if (!renseigne(l.dosage) && renseigne(l.medicamentId) && !manquants.value(*l.medicamentId).isEmpty())
            l.dosage = manquants.value(*l.medicamentId);
}

} // namespace cerulia
