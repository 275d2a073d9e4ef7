// Commandes en ligne : lecture, transitions de statut, chiffrage des ordonnances, routage,
// livreurs et fichiers d'ordonnance.
#include "enregistrements.h"

#include <QSet>

namespace cerulia::demo {

// Statuses a request may name; transition() rejects others before it looks at the order. REDIRIGEE
// is deliberately not among them: it appears only as a target in the history, while the redirected
// order itself stays in EN_ATTENTE_PAIEMENT.
const QStringList statutsCommande{
    QStringLiteral("EN_ATTENTE_PAIEMENT"), QStringLiteral("PAYEE"),          QStringLiteral("ORDONNANCE_A_VERIFIER"),
    QStringLiteral("ORDONNANCE_REFUSEE"),  QStringLiteral("EN_PREPARATION"), QStringLiteral("PRETE_RETRAIT"),
    QStringLiteral("EN_LIVRAISON"),        QStringLiteral("LIVREE"),         QStringLiteral("RETIREE"),
    QStringLiteral("ANNULEE")};

// Expiry is handled on access: commande() and the order list call this before reading, so a
// pharmacy no longer sees an order whose deadline has passed. The deadline itself counts as
// expired (<=). The dates are compared as stored, so they need the same sortable form as
// maintenantTexte().
void redirigerExpirees(Contexte &ctx)
{
    // Une commande routée sans réponse avant l'échéance part vers une autre pharmacie.
    const QList<Ligne> expirees = ctx.base.lire(
        QStringLiteral("SELECT id FROM commandes WHERE pharmacie_id = ? AND status = 'EN_ATTENTE_PAIEMENT' "
                       "AND routage_expire_le IS NOT NULL AND routage_expire_le <= ?"),
        {ctx.pharmacie(), ctx.maintenantTexte()});
    for (const Ligne &c : expirees) {
        // With pharmacie_id cleared, the order no longer matches the query above, so a second call
        // does not redirect it twice. The status is left unchanged.
        ctx.base.executer(QStringLiteral("UPDATE commandes SET pharmacie_id = NULL, routage_expire_le = NULL WHERE id = ?"),
                          {c.texte(QStringLiteral("id"))});
        // The order no longer names its pharmacy at this point; this row keeps track of which one
        // let the deadline pass.
        ctx.base.executer(QStringLiteral("INSERT INTO historique_commandes (id, commande_id, de, vers, commentaire, "
                                         "pharmacie_id, le) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {nouvelId(), c.texte(QStringLiteral("id")), QStringLiteral("EN_ATTENTE_PAIEMENT"),
                           QStringLiteral("REDIRIGEE"), QStringLiteral("Délai de confirmation dépassé"), ctx.pharmacie(),
                           ctx.maintenantTexte()});
    }
}

// Expects a row holding the columns of selectCommande, and runs its own queries for the lines and
// the delivery person.
QJsonObject commandeJson(Base &base, const Ligne &c)
{
    QJsonArray lignes;
    for (const Ligne &l : base.lire(QStringLiteral("SELECT id, medicament_id, libelle, prix, quantite FROM lignes_commande "
                                                   "WHERE commande_id = ? ORDER BY rang"),
                                    {c.texte(QStringLiteral("id"))}))
        lignes.append(QJsonObject{{QStringLiteral("id"), l.texte(QStringLiteral("id"))},
                                  {QStringLiteral("medicamentId"), texteOuNul(l.valeur(QStringLiteral("medicament_id")))},
                                  {QStringLiteral("libelle"), l.texte(QStringLiteral("libelle"))},
                                  {QStringLiteral("quantite"), l.entier(QStringLiteral("quantite"))},
                                  {QStringLiteral("prix"), texteMontant(l.reel(QStringLiteral("prix")))}});
    QJsonValue livreur = QJsonValue::Null;
    // livreur stays null both when nobody is assigned and when the join finds no delivery person
    // with a user account.
    if (!c.nul(QStringLiteral("livreur_id"))) {
        if (const auto l = base.premiere(QStringLiteral("SELECT l.id, u.nom_complet FROM livreurs l JOIN utilisateurs u "
                                                        "ON u.id = l.utilisateur_id WHERE l.id = ?"),
                                         {c.valeur(QStringLiteral("livreur_id"))}))
            livreur = QJsonObject{{QStringLiteral("id"), l->texte(QStringLiteral("id"))},
                                  {QStringLiteral("user"), QJsonObject{{QStringLiteral("nomComplet"), l->texte(QStringLiteral("nom_complet"))}}}};
    }
    return {{QStringLiteral("id"), c.texte(QStringLiteral("id"))},
            {QStringLiteral("status"), c.texte(QStringLiteral("status"))},
            {QStringLiteral("createdAt"), c.texte(QStringLiteral("cree_le"))},
            {QStringLiteral("lignes"), lignes},
            {QStringLiteral("montantTotal"), texteMontant(c.reel(QStringLiteral("montant_total")))},
            {QStringLiteral("modeRemise"), c.texte(QStringLiteral("mode_remise"))},
            {QStringLiteral("adresse"), texteOuNul(c.valeur(QStringLiteral("adresse")))},
            {QStringLiteral("ordonnanceId"), texteOuNul(c.valeur(QStringLiteral("ordonnance_id")))},
            {QStringLiteral("routageExpireAt"), texteOuNul(c.valeur(QStringLiteral("routage_expire_le")))},
            {QStringLiteral("patientNom"), texteOuNul(c.valeur(QStringLiteral("patient_nom")))},
            {QStringLiteral("livreur"), livreur}};
}

namespace {

// Has to cover every column commandeJson() reads. The trailing space lets callers append their
// WHERE clause.
const QString selectCommande = QStringLiteral(
    "SELECT id, status, cree_le, montant_total, mode_remise, adresse, ordonnance_id, routage_expire_le, patient_nom, "
    "livreur_id FROM commandes ");

// Common entry point for handlers working on one order. It redirects expired orders first, so an
// order past its deadline gives the same 404 as an unknown one or one held by another pharmacy.
// The returned row is a snapshot: after an UPDATE, handlers call this again to build their reply.
Ligne commande(Contexte &ctx, const QString &id)
{
    redirigerExpirees(ctx);
    const auto c = ctx.base.premiere(selectCommande + QStringLiteral("WHERE id = ? AND pharmacie_id = ?"), {id, ctx.pharmacie()});
    if (!c)
        refuser(404, QStringLiteral("Commande introuvable."));
    return *c;
}

// Writes only the trace and leaves the order untouched. The pharmacy comes from the context, not
// from the order, so the entry stays correct even when the order has just been detached from it.
void historiser(Contexte &ctx, const QString &id, const QString &de, const QString &vers, const QVariant &commentaire)
{
    ctx.base.executer(QStringLiteral("INSERT INTO historique_commandes (id, commande_id, de, vers, commentaire, pharmacie_id, le) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {nouvelId(), id, de, vers, commentaire, ctx.pharmacie(), ctx.momentTexte()});
}

// Keeps the status and its history in step. It checks neither the current status nor the
// transition table: the caller must have verified that the order really is in "de".
void changerStatut(Contexte &ctx, const QString &id, const QString &de, const QString &vers, const QVariant &commentaire)
{
    ctx.base.executer(QStringLiteral("UPDATE commandes SET status = ? WHERE id = ?"), {vers, id});
    historiser(ctx, id, de, vers, commentaire);
}

// Transitions que la pharmacie peut demander ; les autres statuts viennent de la plateforme.
const QHash<QString, QSet<QString>> transitions{
    {QStringLiteral("ORDONNANCE_A_VERIFIER"), {QStringLiteral("EN_PREPARATION"), QStringLiteral("ORDONNANCE_REFUSEE")}},
    {QStringLiteral("PAYEE"), {QStringLiteral("EN_PREPARATION")}},
    {QStringLiteral("EN_PREPARATION"), {QStringLiteral("PRETE_RETRAIT")}},
    {QStringLiteral("PRETE_RETRAIT"), {QStringLiteral("RETIREE")}},
    {QStringLiteral("EN_LIVRAISON"), {QStringLiteral("LIVREE")}}};

Reponse transition(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto vers = c.texte(QStringLiteral("status"), true, 40);
    const auto commentaire = c.texte(QStringLiteral("commentaire"), false, 1000);
    // An unknown status is an input error reported with the others by verifier(); a known status
    // that the order cannot reach gets a 409 further down.
    if (vers && !statutsCommande.contains(*vers))
        c.erreur(QStringLiteral("Statut de commande inconnu : %1.").arg(*vers));
    c.verifier();
    const Ligne cmd = commande(ctx, ctx.params.value(0));
    const QString id = cmd.texte(QStringLiteral("id"));
    const QString de = cmd.texte(QStringLiteral("status"));
    // value() returns an empty set for a status without an entry, so LIVREE or ANNULEE lead
    // nowhere. EN_LIVRAISON is not a target in the table either: only assigner() sets it, because
    // it needs a delivery person.
    if (!transitions.value(de).contains(*vers))
        refuser(409, QStringLiteral("Transition refusée : une commande %1 ne peut pas passer à %2.").arg(de, *vers));
    const QList<Ligne> lignes = ctx.base.lire(
        QStringLiteral("SELECT medicament_id, libelle, quantite FROM lignes_commande WHERE commande_id = ? ORDER BY rang"), {id});
    if (*vers == QLatin1String("EN_PREPARATION")) {
        // An order still in ORDONNANCE_A_VERIFIER may have no lines yet; without this test it
        // would go into preparation with nothing to take from stock.
        if (lignes.isEmpty())
            refuser(409, QStringLiteral("Chiffrez d’abord l’ordonnance : la commande n’a aucun produit."));
        // La préparation met les produits de côté : le stock baisse ici.
        QHash<QString, qint64> besoin;
        // Quantities are added up per product before the stock is compared. Two lines of 3 and 4
        // of the same product need 7: with 5 in stock the order is refused, although each line
        // alone would pass. Lines without medicament_id do not count towards stock.
        for (const Ligne &l : lignes)
            if (!l.nul(QStringLiteral("medicament_id")))
                besoin[l.texte(QStringLiteral("medicament_id"))] += l.entier(QStringLiteral("quantite"));
        for (auto it = besoin.cbegin(); it != besoin.cend(); ++it) {
            // A product that produit() does not find is skipped: it is neither checked nor moved,
            // and does not block the order.
            const auto m = produit(ctx, it.key());
            if (m && m->entier(QStringLiteral("stock")) < it.value())
                refuser(409, QStringLiteral("Stock insuffisant pour « %1 » : %2 en stock, %3 commandé(s).")
                                 .arg(m->texte(QStringLiteral("libelle"))).arg(m->entier(QStringLiteral("stock"))).arg(it.value()));
            // The delta is negative because the goods leave the stock, and the order id is the
            // reference that ties the movement to this order.
            if (m)
                mouvementStock(ctx, it.key(), -it.value(), QStringLiteral("COMMANDE"), id);
        }
    }
    changerStatut(ctx, id, de, *vers, commentaire ? QVariant(*commentaire) : QVariant());
    return Reponse::json(commandeJson(ctx.base, commande(ctx, id)));
}

// Replaces all the lines of an order with those of the quote, computes the total, then hands the
// order over to payment. The status is checked first, so an order already quoted cannot have its
// lines changed through here.
Reponse definirLignes(Contexte &ctx)
{
    const Ligne cmd = commande(ctx, ctx.params.value(0));
    const QString id = cmd.texte(QStringLiteral("id"));
    if (cmd.texte(QStringLiteral("status")) != QLatin1String("ORDONNANCE_A_VERIFIER"))
        refuser(409, QStringLiteral("Seule une commande dont l’ordonnance est à vérifier peut être chiffrée."));
    Corps c(ctx.json);
    const QJsonValue v = ctx.json.value(QStringLiteral("lignes"));
    // toArray() gives an empty array when the value is not one, so the loop below simply does not
    // run and this error is the only one about the lines.
    if (!v.isArray() || v.toArray().isEmpty())
        c.erreur(QStringLiteral("Le chiffrage compte au moins une ligne (« lignes »)."));
    struct Demande
    {
        QString medicament;
        qint64 quantite;
    };
    // The whole request is decoded into this list before the first write, so a malformed line is
    // reported while the existing lines are still in place.
    QList<Demande> demandes;
    const QJsonArray lignes = v.toArray();
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        // An element that is not an object becomes an empty one, so both its fields are missing.
        // Each line has its own Corps, whose verifier() is not called; a faulty line adds a single
        // message to the main Corps, numbered from 1.
        Corps l(lignes[i].toObject());
        const auto med = l.texte(QStringLiteral("medicamentId"), true, 100);
        const auto q = l.entier(QStringLiteral("quantite"), true, 1);
        if (!med || !q)
            c.erreur(QStringLiteral("Ligne %1 : « medicamentId » et « quantite » (entier positif) sont obligatoires.").arg(i + 1));
        else
            demandes.append({*med, *q});
    }
    c.verifier();
    // The new lines replace the old ones instead of adding to them, so rang can start again at 0.
    ctx.base.executer(QStringLiteral("DELETE FROM lignes_commande WHERE commande_id = ?"), {id});
    double total = 0;
    int rang = 0;
    for (const Demande &d : demandes) {
        // Each product is looked up again in the catalogue; the request supplies only the id and
        // the quantity, never a price or a label.
        const auto m = produit(ctx, d.medicament);
        if (!m)
            refuser(422, QStringLiteral("Produit introuvable dans le catalogue : %1.").arg(d.medicament));
        // Any status other than ACTIF is refused. The quantity is not compared with the stock
        // here; that happens when transition() moves the order to EN_PREPARATION.
        if (m->texte(QStringLiteral("statut")) != QLatin1String("ACTIF"))
            refuser(422, QStringLiteral("« %1 » n’est pas disponible à la vente.").arg(m->texte(QStringLiteral("libelle"))));
        // Le prix est celui du catalogue au moment du chiffrage.
        const double prix = m->reel(QStringLiteral("prix"));
        // Adds unrounded amounts; rounding takes place once, when the total is stored. Two units
        // at 1500 and three at 250 give 3000 + 750 = 3750.
        total += prix * double(d.quantite);
        // Label and price are copied into the line, so a later change in the catalogue does not
        // alter a quote already sent. rang++ keeps the order of the request, which commandeJson()
        // follows.
        ctx.base.executer(QStringLiteral("INSERT INTO lignes_commande (id, commande_id, rang, medicament_id, libelle, prix, quantite) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {nouvelId(), id, rang++, d.medicament, m->texte(QStringLiteral("libelle")), prix, d.quantite});
    }
    ctx.base.executer(QStringLiteral("UPDATE commandes SET montant_total = ? WHERE id = ?"), {arrondi(total), id});
    // Le patient est invité à payer le devis.
    changerStatut(ctx, id, QStringLiteral("ORDONNANCE_A_VERIFIER"), QStringLiteral("EN_ATTENTE_PAIEMENT"),
                  QStringLiteral("Ordonnance chiffrée"));
    return Reponse::json(commandeJson(ctx.base, commande(ctx, id)));
}

// Shared guard for confirming and refusing. An order awaits an answer only while it is in
// EN_ATTENTE_PAIEMENT with a deadline set. Confirming clears the deadline, so a second
// confirmation gets a 409; after a refusal or an expired deadline, commande() already answers 404.
Ligne commandeRoutee(Contexte &ctx)
{
    const Ligne cmd = commande(ctx, ctx.params.value(0));
    if (cmd.texte(QStringLiteral("status")) != QLatin1String("EN_ATTENTE_PAIEMENT") || cmd.nul(QStringLiteral("routage_expire_le")))
        refuser(409, QStringLiteral("Cette commande n’attend pas de confirmation de votre part."));
    return cmd;
}

Reponse livreurs(Contexte &ctx)
{
    QJsonArray liste;
    // The inner join leaves out a delivery person without a user account. The id breaks ties
    // between identical names and keeps the list stable.
    for (const Ligne &l : ctx.base.lire(QStringLiteral("SELECT l.id, u.nom_complet, u.telephone FROM livreurs l "
                                                       "JOIN utilisateurs u ON u.id = l.utilisateur_id ORDER BY u.nom_complet, l.id")))
        liste.append(QJsonObject{{QStringLiteral("id"), l.texte(QStringLiteral("id"))},
                                 {QStringLiteral("user"), QJsonObject{{QStringLiteral("nomComplet"), l.texte(QStringLiteral("nom_complet"))},
                                                                      {QStringLiteral("telephone"), texteOuNul(l.valeur(QStringLiteral("telephone")))}}}});
    return Reponse::json(liste);
}

Reponse assigner(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto commandeId = c.texte(QStringLiteral("commandeId"), true, 100);
    const auto livreurId = c.texte(QStringLiteral("livreurId"), true, 100);
    // Both ids are dereferenced from here on, so the check has to come first.
    c.verifier();
    const Ligne cmd = commande(ctx, *commandeId);
    // Both conditions are needed: a pickup order follows the PRETE_RETRAIT path instead. Since
    // assigning moves the order to EN_LIVRAISON, a second assignment of the same order ends here
    // with a 409.
    if (cmd.texte(QStringLiteral("status")) != QLatin1String("EN_PREPARATION")
        || cmd.texte(QStringLiteral("mode_remise")) != QLatin1String("LIVRAISON_DOMICILE"))
        refuser(409, QStringLiteral("Seule une commande en préparation à livrer à domicile peut être confiée à un livreur."));
    if (!ctx.base.scalaire(QStringLiteral("SELECT 1 FROM livreurs WHERE id = ?"), {*livreurId}).isValid())
        refuser(404, QStringLiteral("Livreur introuvable."));
    const QString id = nouvelId();
    ctx.base.executer(QStringLiteral("INSERT INTO livraisons (id, commande_id, livreur_id, cree_le) VALUES (?, ?, ?, ?)"),
                      {id, *commandeId, *livreurId, ctx.momentTexte()});
    // commandeJson() finds the delivery person through this column, not through livraisons, so it
    // has to be set before the order is read back for the reply.
    ctx.base.executer(QStringLiteral("UPDATE commandes SET livreur_id = ? WHERE id = ?"), {*livreurId, *commandeId});
    // The literal starting status is correct because it was checked above and nothing in between
    // changes it.
    changerStatut(ctx, *commandeId, QStringLiteral("EN_PREPARATION"), QStringLiteral("EN_LIVRAISON"), QVariant());
    return Reponse::json(QJsonObject{{QStringLiteral("id"), id},
                                     {QStringLiteral("commande"), commandeJson(ctx.base, commande(ctx, *commandeId))}});
}

} // namespace

void routesCommandes(Routeur &r)
{
    r.ajouter("GET", QStringLiteral("/commandes"), Acces::Officine, [](Contexte &ctx) {
        // The list does not go through commande(), so it has to redirect expired orders itself
        // before the query.
        redirigerExpirees(ctx);
        QJsonArray liste;
        for (const Ligne &c : ctx.base.lire(selectCommande + QStringLiteral("WHERE pharmacie_id = ? ORDER BY cree_le DESC, id"),
                                            {ctx.pharmacie()}))
            liste.append(commandeJson(ctx.base, c));
        return Reponse::json(liste);
    });
    r.ajouter("GET", QStringLiteral("/commandes/{}"), Acces::Officine,
              [](Contexte &ctx) { return Reponse::json(commandeJson(ctx.base, commande(ctx, ctx.params.value(0)))); });
    r.ajouter("PATCH", QStringLiteral("/commandes/{}/statut"), Acces::Officine, transition);
    r.ajouter("PATCH", QStringLiteral("/commandes/{}/lignes"), Acces::Officine, definirLignes);
    r.ajouter("POST", QStringLiteral("/routage/commandes/{}/confirmer"), Acces::Officine, [](Contexte &ctx) {
        const Ligne cmd = commandeRoutee(ctx);
        const QString id = cmd.texte(QStringLiteral("id"));
        // Confirmée, la commande reste ici et attend le paiement du patient.
        ctx.base.executer(QStringLiteral("UPDATE commandes SET routage_expire_le = NULL WHERE id = ?"), {id});
        // The status is the same on both sides: confirming changes only the deadline, and this
        // entry is what shows that the pharmacy answered.
        historiser(ctx, id, QStringLiteral("EN_ATTENTE_PAIEMENT"), QStringLiteral("EN_ATTENTE_PAIEMENT"),
                   QStringLiteral("Disponibilité confirmée"));
        return Reponse::json(commandeJson(ctx.base, commande(ctx, id)));
    });
    r.ajouter("POST", QStringLiteral("/routage/commandes/{}/refuser"), Acces::Officine, [](Contexte &ctx) {
        const Ligne cmd = commandeRoutee(ctx);
        const QString id = cmd.texte(QStringLiteral("id"));
        // Same update as for an expired deadline: the order loses its pharmacy but stays in
        // EN_ATTENTE_PAIEMENT. Only the history comment tells the two cases apart.
        ctx.base.executer(QStringLiteral("UPDATE commandes SET pharmacie_id = NULL, routage_expire_le = NULL WHERE id = ?"), {id});
        historiser(ctx, id, QStringLiteral("EN_ATTENTE_PAIEMENT"), QStringLiteral("REDIRIGEE"), QStringLiteral("Refusée par la pharmacie"));
        // Replies with the id and a message instead of the full order, because commande() would
        // now answer 404 for this pharmacy.
        return Reponse::json(QJsonObject{{QStringLiteral("id"), id},
                                         {QStringLiteral("message"), QStringLiteral("Commande redirigée vers une autre pharmacie.")}});
    });
    r.ajouter("GET", QStringLiteral("/livreurs"), Acces::Officine, livreurs);
    r.ajouter("POST", QStringLiteral("/livraisons/assigner"), Acces::Officine, assigner);
    // Le fichier d'ordonnance n'est servi qu'avec un jeton de la pharmacie de la commande.
    r.ajouter("GET", QStringLiteral("/ordonnances/{}/fichier"), Acces::Officine, [](Contexte &ctx) {
        // The join ties the file to an order currently held by this pharmacy, so access ends once
        // that order is redirected elsewhere. Several orders may point to the same prescription;
        // LIMIT 1 is enough to prove the link.
        const auto o = ctx.base.premiere(QStringLiteral("SELECT o.contenu, o.type FROM ordonnances o JOIN commandes c "
                                                        "ON c.ordonnance_id = o.id WHERE o.id = ? AND c.pharmacie_id = ? LIMIT 1"),
                                         {ctx.params.value(0), ctx.pharmacie()});
        if (!o)
            refuser(404, QStringLiteral("Ordonnance introuvable."));
        return Reponse::fichier(o->octets(QStringLiteral("contenu")), o->texte(QStringLiteral("type")).toLatin1());
    });
}

} // namespace cerulia::demo
