/*
 * Turns the sales and credits that were read into display rows, then filters and totals those rows
 * locally. batirLignes prepares each row once, with both its texts and its filter keys, and
 * definir stores the result beside the lists it came from. After that, etat, lignesFiltrees and
 * texteTotaux all decide through passe, so the table, its state and its totals agree on which rows
 * count. The rows passed to definir must have been built from the same sales and credits.
 */
#include "ui/sales/logique_journal.h"

#include "ui/widgets/formats.h"
#include "ui/widgets/recherche_texte.h"

#include <QDateTime>
#include <QSet>

namespace cerulia {

QString nomClientVente(const Vente &vente, const QString &repli)
{
    // An empty name counts as missing at each step, so a linked client without a name still lets
    // the typed name through.
    if (vente.client && !vente.client->nom.isEmpty())
        return vente.client->nom;
    if (vente.clientNom && !vente.clientNom->isEmpty())
        return *vente.clientNom;
    return repli;
}

Montant totalCredits(const QList<Credit> &credits)
{
    Montant total;
    for (const Credit &c : credits)
        total += c.restant;
    return total;
}

QString tonStatut(const QString &statut)
{
    if (statut == QLatin1String("CREDIT"))
        return QStringLiteral("ambre");
    if (statut == QLatin1String("ANNULEE"))
        return QStringLiteral("rouge");
    return QStringLiteral("vert");
}

bool FiltresJournal::actifs() const
{
    // Client text made only of spaces does not count as a filter, which matches the trimming done
    // in passe.
    return du.isValid() || au.isValid() || !client.trimmed().isEmpty() || !mode.isEmpty() || !statut.isEmpty();
}

QList<LigneJournal> LogiqueJournal::batirLignes(const QList<Vente> &ventes, const QList<Credit> &credits)
{
    // The ids of sales with an open credit go into a set first, so each sale needs one lookup
    // instead of a scan of all the credits.
    QSet<QString> avecCredit;
    for (const Credit &c : credits)
        avecCredit.insert(c.vente.id);
    QList<LigneJournal> lignes;
    lignes.reserve(ventes.size());
    for (const Vente &v : ventes) {
        LigneJournal l;
        l.id = v.id;
        l.facture = v.numeroFacture && !v.numeroFacture->isEmpty() ? *v.numeroFacture : QStringLiteral("—");
        // Faite hors ligne : le numéro de son ticket papier à côté de celui du serveur.
        if (v.numeroHorsLigne && !v.numeroHorsLigne->isEmpty() && v.numeroHorsLigne != v.numeroFacture)
            l.facture += QStringLiteral(" (") + *v.numeroHorsLigne + QLatin1Char(')');
        l.date = formaterDateHeure(v.createdAt);
        l.client = nomClientVente(v, QStringLiteral("—"));
        l.paiement = libelleModePaiement(v.modePaiement);
        l.statut = v.statut;
        l.ton = tonStatut(v.statut);
        l.montant = formaterMontant(v.montantTotal);
        l.creditOuvert = avecCredit.contains(v.id);
        // The filter bounds are plain days, so the sale is placed on its local day. Text that
        // cannot be parsed leaves the date invalid, which passe relies on.
        l.jour = QDateTime::fromString(v.createdAt, Qt::ISODateWithMs).toLocalTime().date();
        // The search key uses an empty fallback rather than the displayed dash, so typing a dash
        // does not find the sales without a client.
        l.clientPlie = plierTexte(nomClientVente(v, QString()));
        l.modePaiement = v.modePaiement;
        l.montantTotal = v.montantTotal;
        lignes.append(std::move(l));
    }
    return lignes;
}

bool LogiqueJournal::passe(const LigneJournal &l, const FiltresJournal &f)
{
    // Une date illisible ne passe pas un filtre de période : on ne sait pas où la ranger.
    if (f.du.isValid() && (!l.jour.isValid() || l.jour < f.du))
        return false;
    if (f.au.isValid() && (!l.jour.isValid() || l.jour > f.au))
        return false;
    const QString client = plierTexte(f.client.trimmed());
    if (!client.isEmpty() && !l.clientPlie.contains(client))
        return false;
    if (!f.mode.isEmpty() && l.modePaiement != f.mode)
        return false;
    return f.statut.isEmpty() || l.statut == f.statut;
}

void LogiqueJournal::definir(QList<Vente> ventes, QList<Credit> credits, QList<LigneJournal> lignes)
{
    m_ventes = std::move(ventes);
    m_credits = std::move(credits);
    m_lignes = std::move(lignes);
    // The error is not cleared here; only definirErreur or a failed reading changes it.
    ++m_lectures;
}

void LogiqueJournal::lectureEchouee(QString message)
{
    m_erreur = std::move(message);
    // A failure counts as a reading too, so etat leaves Chargement even when the first one fails.
    ++m_lectures;
}

LogiqueJournal::Etat LogiqueJournal::etat() const
{
    // Tant que la première lecture n'est pas revenue, rien ne dit qu'il n'y a aucune vente.
    if (m_lectures == 0)
        return Etat::Chargement;
    if (m_lignes.isEmpty())
        return Etat::Vide;
    // One matching row settles the answer, so the loop stops there without building the filtered
    // list.
    for (const LigneJournal &l : m_lignes)
        if (passe(l, m_filtres))
            return Etat::Lignes;
    return Etat::AucunResultat;
}

QList<LigneJournal> LogiqueJournal::lignesFiltrees() const
{
    // Without filters the list is returned as it is; Qt shares its data, so no row is copied at
    // this point.
    if (!m_filtres.actifs())
        return m_lignes;
    QList<LigneJournal> r;
    for (const LigneJournal &l : m_lignes)
        if (passe(l, m_filtres))
            r.append(l);
    return r;
}

QString LogiqueJournal::texteTotaux() const
{
    int nombre = 0;
    Montant total;
    for (const LigneJournal &l : m_lignes) {
        if (!passe(l, m_filtres))
            continue;
        ++nombre;
        // Cancelled sales count but add nothing: rows of 20 000 and 25 000 plus a cancelled 10 000
        // give 3 sales and 45 000.
        if (l.statut != QLatin1String("ANNULEE"))
            total += l.montantTotal;
    }
    const auto ventes = [](qsizetype n) {
        return QString::number(n) + (n > 1 ? QStringLiteral(" ventes") : QStringLiteral(" vente"));
    };
    QString texte = ventes(nombre);
    if (m_filtres.actifs())
        texte += QStringLiteral(" sur ") + QString::number(m_lignes.size());
    return texte + QStringLiteral(" · ") + formaterMontant(total);
}

QString LogiqueJournal::messageFiltres() const
{
    // Equal dates are accepted, since both bounds are inclusive and select that single day.
    if (m_filtres.du.isValid() && m_filtres.au.isValid() && m_filtres.du > m_filtres.au)
        return QStringLiteral("La date de début est après la date de fin.");
    return {};
}

QString LogiqueJournal::teteCredits() const
{
    return QStringLiteral("💳 Crédits en cours (%1)").arg(m_credits.size());
}

std::optional<Credit> LogiqueJournal::credit(const QString &venteId) const
{
    // Returns a copy, so the result outlives a later definir.
    for (const Credit &c : m_credits)
        if (c.vente.id == venteId)
            return c;
    return std::nullopt;
}

} // namespace cerulia
