/*
 * Turns raw order status strings into what the order screens show: labels, pill tone, remaining
 * time and action buttons. The label and tone lookups share one table and fall back on unknown
 * values, while the prescription, routing and action rules compare the strings directly. A new
 * status therefore has to be considered both in the table and in actionsStatut().
 */
#include "ui/orders/statuts_commande.h"

#include "core/api/enregistrements_commandes.h"

#include <QHash>

namespace cerulia {

namespace {

struct Statut
{
    const char16_t *liste;
    const char16_t *tableau; // nul : la valeur elle-même
    TonStatutCommande ton;
};

// The table is a local static, built on the first call and shared afterwards, so it does not
// depend on the initialisation order of other files.
const QHash<QString, Statut> &statuts()
{
    static const QHash<QString, Statut> table{
        {QStringLiteral("EN_ATTENTE_PAIEMENT"), {u"En attente paiement", u"À confirmer", TonStatutCommande::EnCours}},
        {QStringLiteral("PAYEE"), {u"Payée", u"Payée — à préparer", TonStatutCommande::EnCours}},
        {QStringLiteral("ORDONNANCE_A_VERIFIER"), {u"Ordonnance à vérifier", u"Ordonnance à vérifier", TonStatutCommande::Attente}},
        {QStringLiteral("ORDONNANCE_REFUSEE"), {u"Ordonnance refusée", nullptr, TonStatutCommande::NonServie}},
        {QStringLiteral("EN_PREPARATION"), {u"En préparation", u"En préparation", TonStatutCommande::EnCours}},
        {QStringLiteral("PRETE_RETRAIT"), {u"Prête (retrait)", nullptr, TonStatutCommande::EnCours}},
        {QStringLiteral("EN_LIVRAISON"), {u"En livraison", nullptr, TonStatutCommande::EnCours}},
        {QStringLiteral("LIVREE"), {u"Livrée", nullptr, TonStatutCommande::Servie}},
        {QStringLiteral("RETIREE"), {u"Retirée", nullptr, TonStatutCommande::Servie}},
        {QStringLiteral("ANNULEE"), {u"Annulée", nullptr, TonStatutCommande::NonServie}},
    };
    return table;
}

} // namespace

QString nomTon(TonStatutCommande ton)
{
    // There is no default label, so a compiler that checks switches can report a tone added later.
    // EnCours leaves the switch and shares the final return with out-of-range values.
    switch (ton) {
    case TonStatutCommande::Attente:
        return QStringLiteral("ambre");
    case TonStatutCommande::Servie:
        return QStringLiteral("vert");
    case TonStatutCommande::NonServie:
        return QStringLiteral("rouge");
    case TonStatutCommande::EnCours:
        break;
    }
    return QStringLiteral("marque");
}

QString libelleStatutListe(const QString &status)
{
    const auto it = statuts().constFind(status);
    return it == statuts().cend() ? status : QString::fromUtf16(it->liste);
}

QString libelleStatutTableau(const QString &status)
{
    const auto it = statuts().constFind(status);
    // Two cases give back the raw value: a status missing from the table, and a known one without
    // a dashboard label. PRETE_RETRAIT, for example, is returned unchanged here but reads "Prête
    // (retrait)" in the list.
    return it == statuts().cend() || !it->tableau ? status : QString::fromUtf16(it->tableau);
}

TonStatutCommande tonStatutCommande(const QString &status)
{
    const auto it = statuts().constFind(status);
    return it == statuts().cend() ? TonStatutCommande::EnCours : it->ton;
}

QString libelleRemise(const QString &modeRemise)
{
    return modeRemise == QLatin1String("LIVRAISON_DOMICILE") ? QStringLiteral("Livraison") : QStringLiteral("Retrait");
}

bool necessiteChiffrage(const QString &status, bool aDesLignes)
{
    return status == QLatin1String("ORDONNANCE_A_VERIFIER") && !aDesLignes;
}

bool necessiteChiffrage(const Commande &commande)
{
    return necessiteChiffrage(commande.status, !commande.lignes.isEmpty());
}

bool estCommandeRoutee(const Commande &commande)
{
    // Both conditions count: an order awaiting payment without a deadline is not routed, and
    // neither is one that still carries a deadline after its status has moved on.
    return commande.status == QLatin1String("EN_ATTENTE_PAIEMENT") && commande.routageExpireAt.has_value();
}

std::optional<QDateTime> echeanceRoutage(const Commande &commande)
{
    if (!estCommandeRoutee(commande))
        return std::nullopt;
    // Dereferencing the optional relies on the check just above, which returns early when no
    // deadline is present.
    const QDateTime e = QDateTime::fromString(*commande.routageExpireAt, Qt::ISODateWithMs);
    return e.isValid() ? std::optional(e) : std::nullopt;
}

QString dureeRestante(qint64 secondes)
{
    // From one hour up the seconds are dropped: 7384 gives h = 2, m = 184 / 60 = 3, s = 4 and
    // reads "2 h 03 min". Below that the hours are dropped: 3599 reads "59 min 59 s". The second
    // number is padded to two digits.
    const qint64 h = secondes / 3600, m = (secondes % 3600) / 60, s = secondes % 60;
    return h > 0 ? QStringLiteral("%1 h %2 min").arg(h).arg(m, 2, 10, QLatin1Char('0'))
                 : QStringLiteral("%1 min %2 s").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QList<ActionStatut> actionsStatut(const QString &status, bool chiffrageNecessaire)
{
    const ActionStatut refuser{QStringLiteral("Refuser l’ordonnance"), QStringLiteral("ORDONNANCE_REFUSEE"), true};
    if (status == QLatin1String("ORDONNANCE_A_VERIFIER")) {
        // Without a priced line the prescription cannot be validated, so refusal is the one action
        // offered until pricing is done.
        if (chiffrageNecessaire)
            return {refuser};
        return {{QStringLiteral("Valider l’ordonnance → préparer"), QStringLiteral("EN_PREPARATION")}, refuser};
    }
    // Payée : le serveur accepte le passage en préparation, sans quoi la commande attendrait
    // pour toujours.
    if (status == QLatin1String("PAYEE"))
        return {{QStringLiteral("Commencer la préparation"), QStringLiteral("EN_PREPARATION")}};
    if (status == QLatin1String("EN_PREPARATION"))
        return {{QStringLiteral("Prête pour retrait"), QStringLiteral("PRETE_RETRAIT")}};
    if (status == QLatin1String("PRETE_RETRAIT"))
        return {{QStringLiteral("Marquer retirée"), QStringLiteral("RETIREE")}};
    if (status == QLatin1String("EN_LIVRAISON"))
        return {{QStringLiteral("Marquer livrée"), QStringLiteral("LIVREE")}};
    // Statuses not handled above, such as unpaid, refused, delivered, collected, cancelled or
    // unknown ones, offer no button.
    return {};
}

} // namespace cerulia
