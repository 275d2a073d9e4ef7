/*
 * Holds the state of one order's screen without widgets and derives from it what the page may
 * show, send or allow. The order read decides the panels, the status buttons and whether the
 * catalogue is needed; the catalogue then feeds the line dosages and the quote search. m_plies
 * shares the ranks of m_produits and m_offerts holds ranks into both, so they are replaced or
 * emptied together. An action runs from commencerAction to actionTerminee, and m_occupe stays set
 * in between, even after actionEchouee.
 */
#include "ui/orders/logique_commande.h"

#include "ui/widgets/nom_produit.h"
#include "ui/widgets/recherche_texte.h"
#include "ui/widgets/saisie_nombres.h"

#include <algorithm>
#include <utility>

namespace cerulia {

void LogiqueCommande::commandeLue(Commande commande)
{
    m_commande = std::move(commande);
}

void LogiqueCommande::lectureEchouee(const std::optional<QString> &message)
{
    m_message = message.value_or(QStringLiteral("Erreur de chargement."));
}

bool LogiqueCommande::afficheRoutage() const
{
    return m_commande && estCommandeRoutee(*m_commande);
}

bool LogiqueCommande::afficheChiffrage() const
{
    return m_commande && necessiteChiffrage(*m_commande);
}

bool LogiqueCommande::afficheOrdonnance() const
{
    return m_commande && m_commande->ordonnanceId.has_value();
}

bool LogiqueCommande::afficheLivraison() const
{
    return m_commande && m_commande->status == QLatin1String("EN_PREPARATION") && m_commande->estLivraison();
}

bool LogiqueCommande::doitLireCatalogue() const
{
    if (afficheChiffrage())
        return true;
    // Là où le pharmacien vérifie ou prépare les produits : validation, payée, préparation.
    static const QStringList verifications{QStringLiteral("ORDONNANCE_A_VERIFIER"), QStringLiteral("PAYEE"),
                                           QStringLiteral("EN_PREPARATION")};
    if (!m_commande || !verifications.contains(m_commande->status))
        return false;
    return std::any_of(m_commande->lignes.cbegin(), m_commande->lignes.cend(),
                       [](const LigneCommande &l) { return l.medicamentId.has_value(); });
}

QString LogiqueCommande::libelleLigne(const LigneCommande &ligne) const
{
    if (!ligne.medicamentId)
        return ligne.libelle;
    // An id absent from the catalogue gives an empty dosage, and the label then stays as the
    // server sent it. Both texts are folded before the comparison, so a dosage of « 500 MG » is
    // not added to a label already ending in « 500 mg ».
    const QString dosage = m_dosages.value(*ligne.medicamentId).trimmed();
    if (dosage.isEmpty() || plierTexte(ligne.libelle).contains(plierTexte(dosage)))
        return ligne.libelle;
    return ligne.libelle + QLatin1Char(' ') + dosage;
}

QList<ActionStatut> LogiqueCommande::actions() const
{
    if (!m_commande)
        return {};
    return actionsStatut(m_commande->status, necessiteChiffrage(*m_commande));
}

QString LogiqueCommande::texteTempsRestant(const QDateTime &maintenant) const
{
    const std::optional<QDateTime> echeance = m_commande ? echeanceRoutage(*m_commande) : std::nullopt;
    if (!echeance)
        return {};
    const qint64 reste = maintenant.secsTo(*echeance);
    // Exactly zero seconds left counts as expired, the same limit as in routageExpire, so the text
    // and the expiry flag change together.
    if (reste <= 0)
        return QStringLiteral("⏱️ Délai de confirmation dépassé : la commande a été redirigée vers une autre pharmacie.");
    return QStringLiteral("⏱️ Redirection automatique dans %1.").arg(dureeRestante(reste));
}

bool LogiqueCommande::routageExpire(const QDateTime &maintenant) const
{
    const std::optional<QDateTime> echeance = m_commande ? echeanceRoutage(*m_commande) : std::nullopt;
    return echeance && maintenant.secsTo(*echeance) <= 0;
}

bool LogiqueCommande::commencerAction()
{
    if (m_occupe)
        return false;
    m_occupe = true;
    m_message.clear();
    return true;
}

void LogiqueCommande::actionEchouee(const std::optional<QString> &message, const QString &repli)
{
    // m_occupe is untouched here: the caller must still call actionTerminee, or every later
    // commencerAction returns false.
    m_message = message.value_or(repli);
}

QString LogiqueCommande::nomLivreur(const Livreur &livreur)
{
    return livreur.user.nomComplet.isEmpty() ? QStringLiteral("Livreur") : livreur.user.nomComplet;
}

LogiqueCommande::CatalogueDevis LogiqueCommande::preparerCatalogue(QList<Medicament> produits)
{
    CatalogueDevis c;
    c.produits.reserve(produits.size());
    c.plies.reserve(produits.size());
    // Dosages are collected before the status filter, so an order line naming a withdrawn product
    // still gets its dosage.
    for (Medicament &m : produits) {
        if (m.dosage && !m.dosage->trimmed().isEmpty())
            c.dosages.insert(m.id, *m.dosage);
        // Rupture et retiré ne sont jamais offerts.
        if (m.statut != QLatin1String("ACTIF"))
            continue;
        // The folded text is built before m is moved from, and both appends happen for the same
        // product, which keeps the ranks aligned.
        c.plies.append(plierTexte(libelleEtDosage(m)));
        c.produits.append(std::move(m));
    }
    return c;
}

void LogiqueCommande::definirCatalogue(CatalogueDevis catalogue)
{
    m_produits = std::move(catalogue.produits);
    m_plies = std::move(catalogue.plies);
    m_dosages = std::move(catalogue.dosages);
    m_offerts.clear();
    m_offerts.reserve(m_produits.size());
    // The search typed so far is applied to the new catalogue; an empty search is contained in
    // every text and keeps them all.
    for (qsizetype i = 0; i < m_produits.size(); ++i)
        if (m_plies[i].contains(m_recherchePliee))
            m_offerts.append(i);
}

LogiqueCommande::CatalogueDevis LogiqueCommande::rendreCatalogue()
{
    // std::exchange leaves empty containers behind, and the ranks go too since they would point
    // into an empty list. The selection survives, because each Choix holds its own Medicament.
    CatalogueDevis c{std::exchange(m_produits, {}), std::exchange(m_plies, {}), std::exchange(m_dosages, {})};
    m_offerts.clear();
    return c;
}

void LogiqueCommande::definirRecherche(const QString &texte)
{
    const QString pliee = plierTexte(texte.trimmed());
    m_recherche = texte;
    if (pliee == m_recherchePliee)
        return;
    // Ce qui contient la nouvelle recherche contient l'ancienne : on ne relit que les retenus.
    const bool prolonge = pliee.contains(m_recherchePliee);
    m_recherchePliee = pliee;
    QList<qsizetype> offerts;
    // Going from « para » to « parac » tests only the ranks in m_offerts; going back to « para »
    // or over to « ibu » rescans every active product.
    if (prolonge) {
        for (const qsizetype i : std::as_const(m_offerts))
            if (m_plies[i].contains(pliee))
                offerts.append(i);
    } else {
        offerts.reserve(m_produits.size());
        for (qsizetype i = 0; i < m_produits.size(); ++i)
            if (m_plies[i].contains(pliee))
                offerts.append(i);
    }
    m_offerts = std::move(offerts);
}

QList<Medicament> LogiqueCommande::produitsOfferts() const
{
    QList<Medicament> offerts;
    for (const qsizetype i : m_offerts)
        offerts.append(m_produits[i]);
    return offerts;
}

void LogiqueCommande::ajouterProduit(const QString &id)
{
    // A second call for the same product raises its line instead of adding another, so an id
    // appears at most once in m_selection; at 9999 it stays at 9999.
    if (Choix *c = choix(id)) {
        // Une saisie refusée est remplacée par la quantité comptée, une de plus.
        c->quantite = std::min(c->quantite + 1, quantiteMax);
        c->saisieRefusee = false;
        return;
    }
    for (const Medicament &m : m_produits)
        if (m.id == id) {
            m_selection.append({m, 1});
            return;
        }
}

// The pointer aims into m_selection, so it must not be used after a line is added or removed.
LogiqueCommande::Choix *LogiqueCommande::choix(const QString &id)
{
    for (Choix &c : m_selection)
        if (c.produit.id == id)
            return &c;
    return nullptr;
}

void LogiqueCommande::retirer(const QString &id)
{
    m_selection.removeIf([&](const Choix &c) { return c.produit.id == id; });
}

LogiqueCommande::Saisie LogiqueCommande::saisirQuantite(const QString &id, const QString &texte)
{
    Choix *c = choix(id);
    if (!c)
        return Saisie::Retiree;
    const QString t = texte.trimmed();
    // Vide ou un signe seul : la saisie n'est pas finie.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) {
        // The last accepted quantity is kept while the field is empty; only quitterQuantite turns
        // an empty field into a removal.
        c->saisieRefusee = false;
        return Saisie::EnCours;
    }
    const std::optional<qint64> q = lireEntier(t);
    if (q && *q <= 0) {
        retirer(id);
        return Saisie::Retiree;
    }
    // « 10000 » is marked refused and c->quantite keeps its last accepted value, for example 3,
    // which is why peutChiffrer says no while the mark stands.
    if (!q || *q > quantiteMax) {
        // Jamais arrondi ni plafonné en silence : ce qui partirait ne serait pas ce qui est écrit.
        c->saisieRefusee = true;
        return Saisie::Refusee;
    }
    c->quantite = int(*q);
    c->saisieRefusee = false;
    return Saisie::Posee;
}

LogiqueCommande::Saisie LogiqueCommande::quitterQuantite(const QString &id, const QString &texte)
{
    if (texte.trimmed().isEmpty()) {
        retirer(id);
        return Saisie::Retiree;
    }
    return saisirQuantite(id, texte);
}

QString LogiqueCommande::messageQuantite() const
{
    for (const Choix &c : m_selection)
        if (c.saisieRefusee)
            return QStringLiteral("Quantité refusée pour « %1 » : entrez un nombre entier de 1 à %2.")
                .arg(libelleEtDosage(c.produit))
                .arg(quantiteMax);
    return {};
}

bool LogiqueCommande::peutChiffrer() const
{
    if (m_occupe || m_selection.isEmpty())
        return false;
    return std::none_of(m_selection.cbegin(), m_selection.cend(), [](const Choix &c) { return c.saisieRefusee; });
}

Montant LogiqueCommande::totalDevis() const
{
    Montant total;
    // A product at 1500 with quantity 3 and another at 200 with quantity 2 give 4500 + 400 = 4900.
    // A refused line still counts with its last accepted quantity.
    for (const Choix &c : m_selection)
        total += c.produit.prix * c.quantite;
    return total;
}

QList<LigneQuantite> LogiqueCommande::lignesDevis() const
{
    QList<LigneQuantite> lignes;
    for (const Choix &c : m_selection)
        lignes.append({c.produit.id, c.quantite});
    return lignes;
}

} // namespace cerulia
