// Tableau de bord et rapports, calculés depuis les ventes, le stock et les commandes.
#include "enregistrements.h"

#include <QRegularExpression>

namespace cerulia::demo {

namespace {

// Valeur du stock au prix d'achat, ou au prix de vente quand l'achat n'est pas connu.
double valeurStock(Contexte &ctx)
{
    // The outer COALESCE gives 0 for a pharmacy with no product, where SUM would be NULL. Ten
    // units bought at 700 and four without a purchase price sold at 1000 give 7000 + 4000 = 11000.
    // Withdrawn products do not count, whatever stock they still carry.
    return arrondi(ctx.base.scalaire(QStringLiteral("SELECT COALESCE(SUM(stock * COALESCE(prix_achat, prix)), 0) "
                                                    "FROM medicaments WHERE pharmacie_id = ? AND statut <> 'RETIRE'"),
                                     {ctx.pharmacie()}).toDouble());
}

Reponse dashboard(Contexte &ctx)
{
    // Runs before the queries, so that the order counts below are read after it has done its work.
    redirigerExpirees(ctx);
    const QString jour = ctx.maintenant.date().toString(Qt::ISODate);
    // Times are ISO text, so a bare date works as a bound: « 2024-05-17 » sorts before any moment
    // of that day, and the next date, excluded, closes it. An aggregate without GROUP BY yields
    // one row even when there is no sale, hence the later use of ventes without a test.
    const auto ventes = ctx.base.premiere(
        QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(montant_total), 0) AS total FROM ventes "
                       "WHERE pharmacie_id = ? AND statut <> 'ANNULEE' AND cree_le >= ? AND cree_le < ?"),
        {ctx.pharmacie(), jour, ctx.maintenant.date().addDays(1).toString(Qt::ISODate)});
    // Covers open credits of whatever date, not just today's. A sale of 10000 with 3000 paid adds
    // 7000.
    const double credits = ctx.base.scalaire(
        QStringLiteral("SELECT COALESCE(SUM(montant_total - montant_paye), 0) FROM ventes WHERE pharmacie_id = ? AND statut = 'CREDIT'"),
        {ctx.pharmacie()}).toDouble();
    // Filled oldest order first, with the id settling ties so that the list keeps a steady order
    // between two calls.
    QJsonArray urgentes;
    // À traiter par la pharmacie : ordonnances à lire, commandes payées ou en préparation.
    for (const Ligne &c : ctx.base.lire(
             QStringLiteral("SELECT id, status, ordonnance_id, mode_remise, montant_total FROM commandes WHERE pharmacie_id = ? "
                            "AND status IN ('ORDONNANCE_A_VERIFIER', 'PAYEE', 'EN_PREPARATION') ORDER BY cree_le, id"),
             {ctx.pharmacie()}))
        urgentes.append(QJsonObject{{QStringLiteral("id"), c.texte(QStringLiteral("id"))},
                                    {QStringLiteral("status"), c.texte(QStringLiteral("status"))},
                                    {QStringLiteral("ordonnanceId"), texteOuNul(c.valeur(QStringLiteral("ordonnance_id")))},
                                    {QStringLiteral("modeRemise"), c.texte(QStringLiteral("mode_remise"))},
                                    {QStringLiteral("montantTotal"), c.reel(QStringLiteral("montant_total"))}});
    // Counts by exclusion: a status outside these four end states is in progress, and a new end
    // state must be added here. Orders counted here can also appear among the urgent ones or those
    // to confirm, so the figures are not meant to be added up.
    const qint64 enCours = ctx.base.scalaire(
        QStringLiteral("SELECT COUNT(*) FROM commandes WHERE pharmacie_id = ? AND status NOT IN "
                       "('LIVREE', 'RETIREE', 'ANNULEE', 'ORDONNANCE_REFUSEE')"),
        {ctx.pharmacie()}).toLongLong();
    // Awaiting payment is not enough: the order must also carry a routing deadline. Of the three
    // such orders in the demo data, two have one.
    const qint64 aConfirmer = ctx.base.scalaire(
        QStringLiteral("SELECT COUNT(*) FROM commandes WHERE pharmacie_id = ? AND status = 'EN_ATTENTE_PAIEMENT' "
                       "AND routage_expire_le IS NOT NULL"),
        {ctx.pharmacie()}).toLongLong();
    // Includes low stock as well as empty shelves: with a threshold of 5, a product at 5 counts
    // and one at 6 does not.
    const qint64 rupture = ctx.base.scalaire(
        QStringLiteral("SELECT COUNT(*) FROM medicaments WHERE pharmacie_id = ? AND statut <> 'RETIRE' AND stock <= seuil_alerte"),
        {ctx.pharmacie()}).toLongLong();
    // medicament_id is the key of that table, so this is a number of products, not of units
    // oversold.
    const qint64 survendus = ctx.base.scalaire(QStringLiteral("SELECT COUNT(*) FROM survendus WHERE pharmacie_id = ?"),
                                               {ctx.pharmacie()}).toLongLong();
    return Reponse::json(QJsonObject{
        {QStringLiteral("ventesDuJour"), QJsonObject{{QStringLiteral("total"), arrondi(ventes->reel(QStringLiteral("total")))},
                                                     {QStringLiteral("nombre"), ventes->entier(QStringLiteral("n"))}}},
        {QStringLiteral("valeurStock"), valeurStock(ctx)},
        {QStringLiteral("creditsEnCours"), arrondi(credits)},
        {QStringLiteral("alertes"), QJsonObject{{QStringLiteral("rupture"), rupture},
                                                {QStringLiteral("peremption"), qint64(lotsProchesPeremption(ctx).size())},
                                                {QStringLiteral("survendu"), survendus}}},
        {QStringLiteral("commandesEnLigneEnCours"), enCours},
        {QStringLiteral("commandesUrgentes"), urgentes},
        {QStringLiteral("commandesAConfirmer"), aConfirmer}});
}

// Two checks complete each other: the pattern fixes the shape, the parser rules out days that do
// not exist. « 2024-02-30 » passes the first and fails the second. An empty text is refused too,
// so the caller handles a missing bound before coming here.
QDate lireDate(const QString &texte, const QString &nom)
{
    static const QRegularExpression forme(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate d = QDate::fromString(texte, Qt::ISODate);
    if (!forme.match(texte).hasMatch() || !d.isValid())
        refuser(400, QStringLiteral("« %1 » doit être une date AAAA-MM-JJ.").arg(nom));
    return d;
}

// The queries on sales share one filter and the same three bindings, so the totals, the daily
// series, the payment modes and the top products describe the same set of sales.
Reponse rapport(Contexte &ctx)
{
    const QString duTexte = ctx.parametre(QStringLiteral("du"));
    const QString auTexte = ctx.parametre(QStringLiteral("au"));
    // Sans bornes : les 30 derniers jours, aujourd'hui compris.
    const QDate au = auTexte.isEmpty() ? ctx.maintenant.date() : lireDate(auTexte, QStringLiteral("au"));
    // Counted back from au, even when au was given: with au on 30 May, du is 1 May, thirty days
    // with both ends included.
    const QDate du = duTexte.isEmpty() ? au.addDays(-29) : lireDate(duTexte, QStringLiteral("du"));
    // Compared once both defaults are filled in, so a lone du in the future is refused as well.
    if (du > au)
        refuser(400, QStringLiteral("La date de début (%1) suit la date de fin (%2).")
                         .arg(du.toString(Qt::ISODate), au.toString(Qt::ISODate)));
    // Ten years make 3652 or 3653 days, so the limit leaves a few days of slack. It also bounds
    // the daily loop below, at 3661 entries.
    if (du.daysTo(au) > 3660)
        refuser(400, QStringLiteral("Période trop longue : dix ans au plus."));
    const QString debut = du.toString(Qt::ISODate);
    // The day after the last one, used as an excluded bound so that sales made during the whole of
    // au are kept.
    const QString fin = au.addDays(1).toString(Qt::ISODate);
    // Each query using this must give ventes the alias v and bind pharmacy, start and end in that
    // order.
    const QString filtre = QStringLiteral("v.pharmacie_id = ? AND v.statut <> 'ANNULEE' AND v.cree_le >= ? AND v.cree_le < ?");

    const auto tot = ctx.base.premiere(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(montant_total), 0) AS ca FROM ventes v WHERE ")
                                           + filtre,
                                       {ctx.pharmacie(), debut, fin});
    // Kept apart from the totals because the join repeats a sale once per line, which would
    // inflate montant_total. Three units sold at 1000 and bought at 700 give a margin of 900. A
    // line without a purchase price counts among the articles but adds 0 to the margin, rather
    // than its full selling price.
    const auto art = ctx.base.premiere(
        QStringLiteral("SELECT COALESCE(SUM(l.quantite), 0) AS n, "
                       "COALESCE(SUM(CASE WHEN l.prix_achat IS NULL THEN 0 ELSE (l.prix_unitaire - l.prix_achat) * l.quantite END), 0) AS marge "
                       "FROM lignes_vente l JOIN ventes v ON v.id = l.vente_id WHERE ") + filtre,
        {ctx.pharmacie(), debut, fin});
    const double ca = arrondi(tot->reel(QStringLiteral("ca")));
    const qint64 n = tot->entier(QStringLiteral("n"));
    const double marge = arrondi(art->reel(QStringLiteral("marge")));

    // The query returns no row for a day without sales; the map lets the loop below find the gaps.
    // The first ten characters of cree_le are its date.
    QHash<QString, double> parJour;
    for (const Ligne &j : ctx.base.lire(QStringLiteral("SELECT substr(cree_le, 1, 10) AS jour, SUM(montant_total) AS montant FROM ventes v WHERE ")
                                            + filtre + QStringLiteral(" GROUP BY jour"),
                                        {ctx.pharmacie(), debut, fin}))
        parJour.insert(j.texte(QStringLiteral("jour")), j.reel(QStringLiteral("montant")));
    QJsonArray serie;
    // One entry per day, in order, even without sales: value() then gives 0, so a chart has no
    // holes.
    for (QDate d = du; d <= au; d = d.addDays(1))
        serie.append(QJsonObject{{QStringLiteral("date"), d.toString(Qt::ISODate)},
                                 {QStringLiteral("montant"), arrondi(parJour.value(d.toString(Qt::ISODate)))}});
    QJsonArray parMode;
    // Largest amount first, with the mode's name to settle equal amounts.
    for (const Ligne &m : ctx.base.lire(QStringLiteral("SELECT mode_paiement, COUNT(*) AS n, SUM(montant_total) AS montant FROM ventes v WHERE ")
                                            + filtre + QStringLiteral(" GROUP BY mode_paiement ORDER BY montant DESC, mode_paiement"),
                                        {ctx.pharmacie(), debut, fin}))
        parMode.append(QJsonObject{{QStringLiteral("mode"), m.texte(QStringLiteral("mode_paiement"))},
                                   {QStringLiteral("count"), m.entier(QStringLiteral("n"))},
                                   {QStringLiteral("montant"), arrondi(m.reel(QStringLiteral("montant")))}});
    QJsonArray top;
    // Grouping on the product id keeps a product together when its label differs between sales; a
    // line with no product falls back on its label. The rank goes by units sold, then by revenue.
    for (const Ligne &p : ctx.base.lire(
             QStringLiteral("SELECT l.libelle, SUM(l.quantite) AS q, SUM(l.quantite * l.prix_unitaire) AS ca FROM lignes_vente l "
                            "JOIN ventes v ON v.id = l.vente_id WHERE ") + filtre
                 + QStringLiteral(" GROUP BY COALESCE(l.medicament_id, l.libelle) ORDER BY q DESC, ca DESC, l.libelle LIMIT 10"),
             {ctx.pharmacie(), debut, fin}))
        top.append(QJsonObject{{QStringLiteral("libelle"), p.texte(QStringLiteral("libelle"))},
                               {QStringLiteral("quantite"), p.entier(QStringLiteral("q"))},
                               {QStringLiteral("ca"), arrondi(p.reel(QStringLiteral("ca")))}});
    // Without sales the average basket and the margin rate are 0 instead of a division by zero.
    // The rate is a percentage with one decimal: 1000 of margin on 3000 gives 333.3, rounded to
    // 333, then 33.3. The period shows au itself, not the excluded bound. valeurStock is the stock
    // as it stands now, whatever the period asked for.
    return Reponse::json(QJsonObject{
        {QStringLiteral("periode"), QJsonObject{{QStringLiteral("du"), debut}, {QStringLiteral("au"), au.toString(Qt::ISODate)}}},
        {QStringLiteral("ca"), ca},
        {QStringLiteral("nombreVentes"), n},
        {QStringLiteral("panierMoyen"), n > 0 ? arrondi(ca / double(n)) : 0.0},
        {QStringLiteral("nbArticles"), art->entier(QStringLiteral("n"))},
        {QStringLiteral("margeEstimee"), marge},
        {QStringLiteral("tauxMarge"), ca > 0 ? std::round(marge / ca * 1000.0) / 10.0 : 0.0},
        {QStringLiteral("valeurStock"), valeurStock(ctx)},
        {QStringLiteral("serie"), serie},
        {QStringLiteral("parMode"), parMode},
        {QStringLiteral("topProduits"), top}});
}

} // namespace

void routesRapports(Routeur &r)
{
    // Both handlers filter on ctx.pharmacie(), so they need an access level that comes with a
    // pharmacy.
    r.ajouter("GET", QStringLiteral("/officine/dashboard"), Acces::Officine, dashboard);
    r.ajouter("GET", QStringLiteral("/officine/rapports"), Acces::Officine, rapport);
}

} // namespace cerulia::demo
