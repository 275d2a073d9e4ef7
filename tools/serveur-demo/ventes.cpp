// Ventes au comptoir, règlements des crédits, caisse.
#include "enregistrements.h"

#include <QSet>

namespace cerulia::demo {

// Records counter sales, takes repayments on credit sales and works out the till. creerVente
// checks the request, copies labels and prices into lignes_vente, then passes each product to
// mouvementStock; regler adds repayments until the sale becomes PAYEE. The till holds no running
// total: caisseJson recomputes its figures from ventes and reglements dated since the opening.
// This works because acompte keeps the money received at the sale while montant_paye grows with
// each repayment. venteJson gives sales the same shape across the routes, from rows read with
// colonnesVente.
const QString colonnesVente = QStringLiteral(
    "id, numero_facture, mode_paiement, statut, montant_total, montant_paye, acompte, client_id, client_nom, "
    "client_telephone, pharmacie_id, cree_le, numero_hors_ligne ");

QJsonObject clientJson(const Ligne &c)
{
    return {{QStringLiteral("id"), c.texte(QStringLiteral("id"))},
            {QStringLiteral("nom"), c.texte(QStringLiteral("nom"))},
            {QStringLiteral("telephone"), texteOuNul(c.valeur(QStringLiteral("telephone")))},
            {QStringLiteral("adresse"), texteOuNul(c.valeur(QStringLiteral("adresse")))},
            {QStringLiteral("notes"), texteOuNul(c.valeur(QStringLiteral("notes")))},
            {QStringLiteral("createdAt"), c.texte(QStringLiteral("cree_le"))}};
}

// Completes a sale row with up to three more queries: its lines, its client and its pharmacy. No
// pharmacy check is made here, so the caller must pass a row already read for the right one.
QJsonObject venteJson(Base &base, const Ligne &v)
{
    QJsonArray lignes;
    // Le dosage du produit vendu, en plus (facultatif pour le poste) : deux lignes au même
    // libellé (« Paracétamol comprimé » 500 mg et 1 g) restent distinctes sur le ticket.
    for (const Ligne &l : base.lire(QStringLiteral("SELECT l.id, l.medicament_id, l.libelle, l.prix_unitaire, l.quantite, "
                                                   "m.dosage FROM lignes_vente l LEFT JOIN medicaments m "
                                                   "ON m.id = l.medicament_id WHERE l.vente_id = ? ORDER BY l.rang"),
                                    {v.texte(QStringLiteral("id"))})) {
        // The label and unit price are those stored with the sale; only the dosage comes from the
        // product as it is now. The LEFT JOIN keeps the line even if the product row is gone.
        QJsonObject ligne{{QStringLiteral("id"), l.texte(QStringLiteral("id"))},
                          {QStringLiteral("medicamentId"), texteOuNul(l.valeur(QStringLiteral("medicament_id")))},
                          {QStringLiteral("libelle"), l.texte(QStringLiteral("libelle"))},
                          {QStringLiteral("prixUnitaire"), texteMontant(l.reel(QStringLiteral("prix_unitaire")))},
                          {QStringLiteral("quantite"), l.entier(QStringLiteral("quantite"))}};
        if (!l.nul(QStringLiteral("dosage")) && !l.texte(QStringLiteral("dosage")).isEmpty())
            ligne.insert(QStringLiteral("dosage"), l.texte(QStringLiteral("dosage")));
        lignes.append(ligne);
    }
    QJsonValue client = QJsonValue::Null;
    // client stays null when the sale has no client record or when that record is not found.
    // clientNom and clientTelephone come from the sale itself and are sent in both cases.
    if (!v.nul(QStringLiteral("client_id"))) {
        if (const auto c = base.premiere(QStringLiteral("SELECT id, nom, telephone, adresse FROM clients WHERE id = ?"),
                                         {v.valeur(QStringLiteral("client_id"))}))
            client = QJsonObject{{QStringLiteral("id"), c->texte(QStringLiteral("id"))},
                                 {QStringLiteral("nom"), c->texte(QStringLiteral("nom"))},
                                 {QStringLiteral("telephone"), texteOuNul(c->valeur(QStringLiteral("telephone")))},
                                 {QStringLiteral("adresse"), texteOuNul(c->valeur(QStringLiteral("adresse")))}};
    }
    QJsonValue pharmacie = QJsonValue::Null;
    if (const auto p = base.premiere(QStringLiteral("SELECT nom, adresse, telephone, email, numero_autorisation "
                                                    "FROM pharmacies WHERE id = ?"),
                                     {v.valeur(QStringLiteral("pharmacie_id"))}))
        pharmacie = QJsonObject{{QStringLiteral("nom"), p->texte(QStringLiteral("nom"))},
                                {QStringLiteral("adresse"), texteOuNul(p->valeur(QStringLiteral("adresse")))},
                                {QStringLiteral("telephone"), texteOuNul(p->valeur(QStringLiteral("telephone")))},
                                {QStringLiteral("email"), texteOuNul(p->valeur(QStringLiteral("email")))},
                                {QStringLiteral("numeroAutorisation"), texteOuNul(p->valeur(QStringLiteral("numero_autorisation")))}};
    return {{QStringLiteral("id"), v.texte(QStringLiteral("id"))},
            {QStringLiteral("numeroFacture"), v.texte(QStringLiteral("numero_facture"))},
            {QStringLiteral("numeroHorsLigne"), texteOuNul(v.valeur(QStringLiteral("numero_hors_ligne")))},
            {QStringLiteral("modePaiement"), v.texte(QStringLiteral("mode_paiement"))},
            {QStringLiteral("statut"), v.texte(QStringLiteral("statut"))},
            {QStringLiteral("montantTotal"), texteMontant(v.reel(QStringLiteral("montant_total")))},
            {QStringLiteral("montantPaye"), texteMontant(v.reel(QStringLiteral("montant_paye")))},
            {QStringLiteral("clientNom"), texteOuNul(v.valeur(QStringLiteral("client_nom")))},
            {QStringLiteral("clientTelephone"), texteOuNul(v.valeur(QStringLiteral("client_telephone")))},
            {QStringLiteral("createdAt"), v.texte(QStringLiteral("cree_le"))},
            {QStringLiteral("client"), client},
            {QStringLiteral("pharmacie"), pharmacie},
            {QStringLiteral("lignes"), lignes}};
}

namespace {

// Filtering on the pharmacy as well as the id makes another pharmacy's sale look absent, so the
// routes answer 404 for it.
std::optional<Ligne> vente(Contexte &ctx, const QString &id)
{
    return ctx.base.premiere(QStringLiteral("SELECT ") + colonnesVente
                                 + QStringLiteral("FROM ventes WHERE id = ? AND pharmacie_id = ?"),
                             {id, ctx.pharmacie()});
}

// Adds what is still owed: a total of 50 000 with 20 000 paid gives 30 000. restant is a number,
// unlike montantTotal and montantPaye, which go out as text.
QJsonObject creditJson(Base &base, const Ligne &v)
{
    QJsonObject o = venteJson(base, v);
    o.insert(QStringLiteral("restant"),
             arrondi(v.reel(QStringLiteral("montant_total")) - v.reel(QStringLiteral("montant_paye"))));
    return o;
}

const QSet<QString> modes{QStringLiteral("ESPECES"), QStringLiteral("MOBILE_MONEY"), QStringLiteral("CARTE"),
                          QStringLiteral("CREDIT")};

// Checks come first (fields, products, stock, client, deposit), and the writes follow: invoice
// number, sale, lines, stock movements. Keep that order, so that a sale refused by a check uses no
// invoice number and moves no stock. The total is computed from the product prices, not taken from
// the request.
Reponse creerVente(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto mode = c.texte(QStringLiteral("modePaiement"), true, 30);
    if (mode && !modes.contains(*mode))
        c.erreur(QStringLiteral("Mode de paiement inconnu : %1 (ESPECES, MOBILE_MONEY, CARTE ou CREDIT).").arg(*mode));
    const auto paye = c.nombre(QStringLiteral("montantPaye"));
    const auto clientId = c.texte(QStringLiteral("clientId"), false, 100);
    const auto clientNom = c.texte(QStringLiteral("clientNom"), false, 200);
    const auto clientTel = c.texte(QStringLiteral("clientTelephone"), false, 30);
    const QJsonValue lignesJson = ctx.json.value(QStringLiteral("lignes"));
    struct LigneDemandee
    {
        QString medicament;
        qint64 quantite;
    };
    QList<LigneDemandee> demandees;
    if (!lignesJson.isArray() || lignesJson.toArray().isEmpty())
        c.erreur(QStringLiteral("Une vente compte au moins une ligne (« lignes »)."));
    const QJsonArray lignes = lignesJson.toArray();
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        // This Corps only serves to read the line; verifier is not called on it. A faulty line is
        // reported on c instead, with its number counted from 1. A value that is not an object
        // becomes an empty one here and is caught by the test below.
        Corps l(lignes[i].toObject());
        const auto med = l.texte(QStringLiteral("medicamentId"), true, 100);
        const auto q = l.entier(QStringLiteral("quantite"), true, 1);
        if (!lignes[i].isObject() || !med || !q)
            c.erreur(QStringLiteral("Ligne %1 : « medicamentId » et « quantite » (entier positif) sont obligatoires.").arg(i + 1));
        else
            demandees.append({*med, *q});
    }
    c.verifier();

    // Stock et statut vérifiés par produit, toutes lignes réunies.
    QHash<QString, qint64> parProduit;
    // The rows read in this pass serve again for the stock test, the total and the stored lines,
    // so a product keeps one price throughout the sale.
    QHash<QString, Ligne> produits;
    for (const LigneDemandee &d : demandees) {
        const auto m = produit(ctx, d.medicament);
        if (!m)
            refuser(422, QStringLiteral("Produit introuvable dans le catalogue : %1.").arg(d.medicament));
        produits.insert(d.medicament, *m);
        // The same product can be on several lines. With 5 in stock, lines of 3 and 4 would each
        // fit alone, but together they ask for 7 and are refused.
        parProduit[d.medicament] += d.quantite;
    }
    // Une vente faite hors ligne a déjà eu lieu au comptoir : on l'enregistre même si le stock
    // connu du serveur ne suffit plus (il est ramené à 0, l'écart reste dans les mouvements).
    // Un produit retiré reste vendable par son code-barres, en ligne comme au rejeu.
    if (!ctx.horsLigne) {
        for (auto it = parProduit.cbegin(); it != parProduit.cend(); ++it) {
            const Ligne &m = produits[it.key()];
            const QString libelle = m.texte(QStringLiteral("libelle"));
            if (m.entier(QStringLiteral("stock")) < it.value())
                refuser(422, QStringLiteral("Stock insuffisant pour « %1 » : %2 en stock, %3 demandé(s).")
                                 .arg(libelle).arg(m.entier(QStringLiteral("stock"))).arg(it.value()));
        }
    }
    std::optional<Ligne> client;
    if (clientId) {
        client = ctx.base.premiere(QStringLiteral("SELECT id, nom, telephone FROM clients WHERE id = ? AND pharmacie_id = ?"),
                                   {*clientId, ctx.pharmacie()});
        if (!client)
            refuser(422, QStringLiteral("Client introuvable : %1.").arg(*clientId));
    }
    const bool credit = *mode == QLatin1String("CREDIT");
    if (credit && !client)
        refuser(422, QStringLiteral("Une vente à crédit exige un client enregistré (« clientId »)."));

    double total = 0;
    for (const LigneDemandee &d : demandees)
        total += produits[d.medicament].reel(QStringLiteral("prix")) * double(d.quantite);
    total = arrondi(total);
    // Outside credit the sale counts as paid in full and montantPaye is not used. On credit it is
    // the deposit, 0 if absent.
    double acompte = total;
    if (credit) {
        acompte = arrondi(paye.value_or(0));
        if (acompte > total)
            refuser(422, QStringLiteral("L’acompte (%1 GNF) dépasse le total de la vente (%2 GNF).")
                             .arg(texteMontant(acompte), texteMontant(total)));
    }
    // Le numéro du ticket remis hors ligne, gardé pour retrouver la vente d'un reçu papier.
    const std::optional<QString> numeroHorsLigne = Corps(ctx.json).texte(QStringLiteral("numeroHorsLigne"), false, 40);
    // A deposit that covers the total settles a credit sale at once: for 50 000, a deposit of 20
    // 000 gives CREDIT and 50 000 gives PAYEE. The payment mode stays CREDIT in both cases.
    const QString statut = credit && acompte < total ? QStringLiteral("CREDIT") : QStringLiteral("PAYEE");

    // Raised first, then read back, so the value read is this sale's own number. The counter
    // belongs to the pharmacy, and nothing in this function restarts it with a new year.
    ctx.base.executer(QStringLiteral("UPDATE pharmacies SET compteur_facture = compteur_facture + 1 WHERE id = ?"),
                      {ctx.pharmacie()});
    const qint64 n = ctx.base.scalaire(QStringLiteral("SELECT compteur_facture FROM pharmacies WHERE id = ?"),
                                       {ctx.pharmacie()}).toLongLong();
    // A counter at 42 is written 000042 after the year; six digits is a minimum, so 1234567 is
    // written whole. The year comes from moment: an offline sale made in December and replayed in
    // January keeps its December year.
    const QString numero = QStringLiteral("FA-%1-%2").arg(ctx.moment.date().year()).arg(n, 6, 10, QLatin1Char('0'));
    const QString id = nouvelId();
    // montant_paye and acompte start equal, then part: regler raises the first and leaves the
    // second alone, which lets caisseJson count the deposit and the repayments separately. A name
    // or phone given in the request wins over the client record. The offline number is stored only
    // for an offline sale.
    ctx.base.executer(QStringLiteral("INSERT INTO ventes (id, pharmacie_id, numero_facture, mode_paiement, statut, "
                                     "montant_total, montant_paye, acompte, client_id, client_nom, client_telephone, "
                                     "hors_ligne, cree_le, numero_hors_ligne) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {id, ctx.pharmacie(), numero, *mode, statut, total, acompte, acompte,
                       client ? QVariant(client->texte(QStringLiteral("id"))) : QVariant(),
                       clientNom ? QVariant(*clientNom) : (client ? client->valeur(QStringLiteral("nom")) : QVariant()),
                       clientTel ? QVariant(*clientTel) : (client ? client->valeur(QStringLiteral("telephone")) : QVariant()),
                       ctx.horsLigne ? 1 : 0, ctx.momentTexte(),
                       numeroHorsLigne && ctx.horsLigne ? QVariant(*numeroHorsLigne) : QVariant()});
    int rang = 0;
    for (const LigneDemandee &d : demandees) {
        const Ligne &m = produits[d.medicament];
        // Label, selling price and purchase price are copied into the line, so a later change to
        // the product does not alter this sale. rang starts at 0 and keeps the order of the
        // request, which venteJson sorts by.
        ctx.base.executer(QStringLiteral("INSERT INTO lignes_vente (id, vente_id, rang, medicament_id, libelle, "
                                         "prix_unitaire, prix_achat, quantite) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {nouvelId(), id, rang++, d.medicament, m.texte(QStringLiteral("libelle")),
                           m.reel(QStringLiteral("prix")), m.valeur(QStringLiteral("prix_achat")), d.quantite});
    }
    // One movement per product, not per line: lines of 3 and 4 give a single movement of -7, tied
    // to the sale by its id. For an offline sale, any excess over the known stock is recorded
    // here.
    for (auto it = parProduit.cbegin(); it != parProduit.cend(); ++it)
        mouvementStock(ctx, it.key(), -it.value(), QStringLiteral("VENTE"), id);
    return Reponse::json(venteJson(ctx.base, *vente(ctx, id)), 201);
}

// Adds one repayment to a credit sale. It is kept in two places: as a dated row in reglements,
// which the till sums, and inside montant_paye, from which the rest owed is derived. Both writes
// must stay together or the two accounts drift apart.
Reponse regler(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto montant = c.nombre(QStringLiteral("montant"), true, 0);
    if (montant && *montant <= 0)
        c.erreur(QStringLiteral("Le montant versé doit être positif."));
    c.verifier();
    const auto v = vente(ctx, ctx.params.value(0));
    if (!v)
        refuser(404, QStringLiteral("Vente introuvable."));
    if (v->texte(QStringLiteral("statut")) != QLatin1String("CREDIT"))
        refuser(409, QStringLiteral("Cette vente n’a plus rien à régler."));
    const double restant = arrondi(v->reel(QStringLiteral("montant_total")) - v->reel(QStringLiteral("montant_paye")));
    const double m = arrondi(*montant);
    // The 0.001 absorbs the residue of floating-point subtraction, so that paying exactly what is
    // left is not refused.
    if (m > restant + 0.001)
        refuser(422, QStringLiteral("Le montant versé (%1 GNF) dépasse le reste à payer (%2 GNF).")
                         .arg(texteMontant(m), texteMontant(restant)));
    const QString id = v->texte(QStringLiteral("id"));
    ctx.base.executer(QStringLiteral("INSERT INTO reglements (id, vente_id, montant, cree_le) VALUES (?, ?, ?, ?)"),
                      {nouvelId(), id, m, ctx.momentTexte()});
    // The same margin decides when the debt ends. With 30 000 left, paying 10 000 keeps CREDIT and
    // paying 30 000 gives PAYEE. acompte is left alone, otherwise the till would count the
    // repayment twice.
    ctx.base.executer(QStringLiteral("UPDATE ventes SET montant_paye = montant_paye + ?, statut = ? WHERE id = ?"),
                      {m, restant - m <= 0.001 ? QStringLiteral("PAYEE") : QStringLiteral("CREDIT"), id});
    return Reponse::json(creditJson(ctx.base, *vente(ctx, id)));
}

// An open till is a row whose ferme_le is null. ouvrirCaisse refuses to open a second one; if
// there were several, the latest would be taken.
std::optional<Ligne> caisseOuverte(Contexte &ctx)
{
    return ctx.base.premiere(QStringLiteral("SELECT id, fond_initial, ouvert_le FROM caisses WHERE pharmacie_id = ? "
                                            "AND ferme_le IS NULL ORDER BY ouvert_le DESC LIMIT 1"),
                             {ctx.pharmacie()});
}

// Les ventes encaissées depuis l'ouverture : l'argent reçu au comptoir (acompte des crédits),
// puis ce qui en est au tiroir. Le tiroir tient le fond et les espèces : ventes en espèces,
// acomptes des crédits et remboursements reçus depuis l'ouverture ; la carte et le mobile
// money n'y sont pas. Les champs au-delà des cinq de la plateforme sont facultatifs pour le poste.
QJsonObject caisseJson(Contexte &ctx, const Ligne &k)
{
    const QString depuis = k.texte(QStringLiteral("ouvert_le"));
    // An aggregate without GROUP BY gives one row even when there are no sales, hence the direct
    // dereference of t and r. CASE without ELSE yields null for the other modes, which SUM skips,
    // and COALESCE turns an empty sum into 0.
    const auto t = ctx.base.premiere(
        QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(acompte), 0) AS total, "
                       "COALESCE(SUM(CASE WHEN mode_paiement IN ('ESPECES', 'CREDIT') THEN acompte END), 0) AS especes, "
                       "COALESCE(SUM(CASE WHEN mode_paiement = 'CARTE' THEN acompte END), 0) AS carte, "
                       "COALESCE(SUM(CASE WHEN mode_paiement = 'MOBILE_MONEY' THEN acompte END), 0) AS mobile "
                       "FROM ventes WHERE pharmacie_id = ? AND statut <> 'ANNULEE' AND cree_le >= ?"),
        {ctx.pharmacie(), depuis});
    // Repayments are selected by their own date, not the sale's: one received today for a sale
    // older than the opening counts in this till.
    const auto r = ctx.base.premiere(QStringLiteral("SELECT COALESCE(SUM(r.montant), 0) AS total FROM reglements r "
                                                    "JOIN ventes v ON v.id = r.vente_id "
                                                    "WHERE v.pharmacie_id = ? AND r.cree_le >= ?"),
                                     {ctx.pharmacie(), depuis});
    const double fond = k.reel(QStringLiteral("fond_initial"));
    const double encaisse = arrondi(t->reel(QStringLiteral("total")));
    const double reglements = arrondi(r->reel(QStringLiteral("total")));
    // Take a float of 100 000, a cash sale of 50 000, a credit deposit of 20 000, a card sale of
    // 30 000 and a repayment of 10 000: especes is 80 000 and totalTheorique 180 000.
    // totalEncaisse is 100 000, with the card but without the repayment.
    const double especes = arrondi(t->reel(QStringLiteral("especes")) + reglements);
    return {{QStringLiteral("id"), k.texte(QStringLiteral("id"))},
            {QStringLiteral("fondInitial"), texteMontant(fond)},
            {QStringLiteral("ouvertAt"), depuis},
            {QStringLiteral("nombreVentes"), t->entier(QStringLiteral("n"))},
            {QStringLiteral("totalEncaisse"), encaisse},
            {QStringLiteral("totalTheorique"), arrondi(fond + especes)},
            {QStringLiteral("totalEspeces"), especes},
            {QStringLiteral("totalCarte"), arrondi(t->reel(QStringLiteral("carte")))},
            {QStringLiteral("totalMobileMoney"), arrondi(t->reel(QStringLiteral("mobile")))},
            {QStringLiteral("totalReglements"), reglements}};
}

// Opens a till dated from moment, with a float of 0 when none is given. Refusing while another is
// open is what lets caisseOuverte find the new row when the answer is built.
Reponse ouvrirCaisse(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto fond = c.nombre(QStringLiteral("fondInitial"), false, 0);
    c.verifier();
    if (const auto k = caisseOuverte(ctx)) {
        const QDateTime depuis = lireHorodatage(k->texte(QStringLiteral("ouvert_le"))).value_or(QDateTime());
        refuser(409, QStringLiteral("Une caisse est déjà ouverte (depuis le %1) : clôturez-la avant d’en ouvrir une autre.")
                         .arg(depuis.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm"))));
    }
    const QString id = nouvelId();
    ctx.base.executer(QStringLiteral("INSERT INTO caisses (id, pharmacie_id, fond_initial, ouvert_le) VALUES (?, ?, ?, ?)"),
                      {id, ctx.pharmacie(), arrondi(fond.value_or(0)), ctx.momentTexte()});
    return Reponse::json(caisseJson(ctx, *caisseOuverte(ctx)), 201);
}

// Compares the counted cash with the computed amount. Counting 178 000 against 180 000 gives an
// ecart of -2 000: negative means cash is missing. The row stores the closing time and the counted
// amount; totalTheorique and ecart are only in the answer.
Reponse fermerCaisse(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto reel = c.nombre(QStringLiteral("montantReel"), true, 0);
    c.verifier();
    const auto k = caisseOuverte(ctx);
    if (!k)
        refuser(409, QStringLiteral("Aucune caisse n’est ouverte."));
    const QJsonObject etat = caisseJson(ctx, *k);
    ctx.base.executer(QStringLiteral("UPDATE caisses SET ferme_le = ?, montant_reel = ? WHERE id = ?"),
                      {ctx.momentTexte(), arrondi(*reel), k->texte(QStringLiteral("id"))});
    const double theorique = etat.value(QStringLiteral("totalTheorique")).toDouble();
    return Reponse::json(QJsonObject{{QStringLiteral("id"), k->texte(QStringLiteral("id"))},
                                     {QStringLiteral("fermeAt"), ctx.momentTexte()},
                                     {QStringLiteral("montantReel"), arrondi(*reel)},
                                     {QStringLiteral("totalTheorique"), theorique},
                                     {QStringLiteral("ecart"), arrondi(*reel - theorique)}});
}

} // namespace

void routesVentes(Routeur &r)
{
    r.ajouter("POST", QStringLiteral("/officine/ventes"), Acces::Officine, creerVente);
    r.ajouter("GET", QStringLiteral("/officine/ventes"), Acces::Officine, [](Contexte &ctx) {
        // Les 200 plus récentes : le journal n'en montre pas davantage.
        QJsonArray liste;
        for (const Ligne &v : ctx.base.lire(QStringLiteral("SELECT ") + colonnesVente
                                                + QStringLiteral("FROM ventes WHERE pharmacie_id = ? "
                                                                 "ORDER BY cree_le DESC, id LIMIT 200"),
                                            {ctx.pharmacie()}))
            liste.append(venteJson(ctx.base, v));
        return Reponse::json(liste);
    });
    r.ajouter("GET", QStringLiteral("/officine/ventes/{}"), Acces::Officine, [](Contexte &ctx) {
        const auto v = vente(ctx, ctx.params.value(0));
        if (!v)
            refuser(404, QStringLiteral("Vente introuvable."));
        return Reponse::json(venteJson(ctx.base, *v));
    });
    r.ajouter("POST", QStringLiteral("/officine/ventes/{}/reglement"), Acces::Officine, regler);
    r.ajouter("GET", QStringLiteral("/officine/credits"), Acces::Officine, [](Contexte &ctx) {
        const QString client = ctx.parametre(QStringLiteral("clientId"));
        // %1 marks the place of the client filter, replaced by nothing or by a clause with its own
        // question mark. The client id is bound as a value, after the pharmacy, in the order of
        // the question marks.
        const QString sql = QStringLiteral("SELECT ") + colonnesVente
            + QStringLiteral("FROM ventes WHERE pharmacie_id = ? AND statut = 'CREDIT' %1 ORDER BY cree_le DESC, id");
        const QList<Ligne> l = client.isEmpty()
            ? ctx.base.lire(sql.arg(QString()), {ctx.pharmacie()})
            : ctx.base.lire(sql.arg(QStringLiteral("AND client_id = ?")), {ctx.pharmacie(), client});
        QJsonArray liste;
        for (const Ligne &v : l)
            liste.append(creditJson(ctx.base, v));
        return Reponse::json(liste);
    });
    r.ajouter("GET", QStringLiteral("/officine/caisse/courante"), Acces::Officine, [](Contexte &ctx) {
        const auto k = caisseOuverte(ctx);
        // Having no open till is a normal state here: the answer is an empty 204, not an error.
        return k ? Reponse::json(caisseJson(ctx, *k)) : Reponse::vide(204);
    });
    r.ajouter("POST", QStringLiteral("/officine/caisse/ouvrir"), Acces::Officine, ouvrirCaisse);
    r.ajouter("POST", QStringLiteral("/officine/caisse/fermer"), Acces::Officine, fermerCaisse);
}

} // namespace cerulia::demo
