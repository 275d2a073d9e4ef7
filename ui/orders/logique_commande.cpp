#include "ui/orders/logique_commande.h"

#include "ui/frame/saisie_nombres.h"

#include <algorithm>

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

QList<ActionStatut> LogiqueCommande::actions() const
{
    if (!m_commande)
        return {};
    return actionsStatut(m_commande->status, necessiteChiffrage(*m_commande));
}

QString LogiqueCommande::texteTempsRestant(const QDateTime &maintenant) const
{
    if (!afficheRoutage())
        return {};
    const QDateTime echeance = QDateTime::fromString(*m_commande->routageExpireAt, Qt::ISODateWithMs);
    if (!echeance.isValid())
        return {};
    const qint64 reste = maintenant.secsTo(echeance);
    if (reste <= 0)
        return QStringLiteral("⏱️ Délai de confirmation dépassé : la commande peut être redirigée à tout moment.");
    const qint64 h = reste / 3600, m = (reste % 3600) / 60, s = reste % 60;
    const QString duree = h > 0 ? QStringLiteral("%1 h %2 min").arg(h).arg(m, 2, 10, QLatin1Char('0'))
                                : QStringLiteral("%1 min %2 s").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("⏱️ Redirection automatique dans %1.").arg(duree);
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
    m_message = message.value_or(repli);
}

QString LogiqueCommande::nomLivreur(const Livreur &livreur)
{
    return livreur.user.nomComplet.isEmpty() ? QStringLiteral("Livreur") : livreur.user.nomComplet;
}

QList<Medicament> LogiqueCommande::produitsOfferts() const
{
    QList<Medicament> offerts;
    for (const Medicament &m : m_produits)
        if (m.statut == QLatin1String("ACTIF") && m.libelle.contains(m_recherche, Qt::CaseInsensitive))
            offerts.append(m);
    return offerts;
}

void LogiqueCommande::ajouterProduit(const QString &id)
{
    for (Choix &c : m_selection)
        if (c.produit.id == id) {
            ++c.quantite;
            return;
        }
    for (const Medicament &m : m_produits)
        if (m.id == id) {
            m_selection.append({m, 1});
            return;
        }
}

void LogiqueCommande::retirer(const QString &id)
{
    m_selection.removeIf([&](const Choix &c) { return c.produit.id == id; });
}

void LogiqueCommande::saisirQuantite(const QString &id, const QString &texte)
{
    const std::optional<qint64> q = lireEntier(texte);
    if (!q)
        return; // vide en cours de saisie, fraction, lettres : jugé en quittant le champ
    if (*q <= 0) {
        retirer(id);
        return;
    }
    for (Choix &c : m_selection)
        if (c.produit.id == id)
            c.quantite = int(std::min<qint64>(*q, 1000000));
}

void LogiqueCommande::quitterQuantite(const QString &id, const QString &texte)
{
    if (texte.trimmed().isEmpty())
        retirer(id);
    else
        saisirQuantite(id, texte);
}

Montant LogiqueCommande::totalDevis() const
{
    Montant total;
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
