// Stock : lots, réceptions, ajustements, mouvements et alertes.
#include "enregistrements.h"

namespace cerulia::demo {

// Keeps a pharmacy's stock in step with its lots and its movement history, and lists what needs
// attention. Stock changes here all go through mouvementStock, which updates the product, adds a
// row to mouvements and, when units leave, draws down the lots; reception creates its lot
// beforehand, and ajustement turns a counted quantity into a difference. creerVente calls the same
// function once per product sold. The survendus table links these paths: sales fill it, an
// adjustment clears it and the alerts route reads it.
void mouvementStock(Contexte &ctx, const QString &medicamentId, qint64 delta, const QString &nature,
                    const QString &reference)
{
    // A product of another pharmacy is treated as unknown. The updates and the lot query further
    // down filter on the product id alone and rely on this check.
    const auto m = ctx.base.premiere(QStringLiteral("SELECT stock, statut FROM medicaments WHERE id = ? AND pharmacie_id = ?"),
                                     {medicamentId, ctx.pharmacie()});
    if (!m)
        refuser(404, QStringLiteral("Produit introuvable."));
    const qint64 avant = m->entier(QStringLiteral("stock"));
    // Stock stops at zero: with 3 in stock and a delta of -5, apres is 0, not -2. The 2 missing
    // units are handled apart, through inscrit and survendus.
    const qint64 apres = std::max<qint64>(0, avant + delta);
    // Une vente (faite hors ligne, sur deux comptoirs) a déjà eu lieu : chaque unité sortie est
    // inscrite au mouvement, même au-delà du stock connu ; l'écart marque le produit survendu,
    // jusqu'à ce qu'un ajustement (le rayon compté) le lève.
    const bool vente = nature == QLatin1String("VENTE");
    // A sale of 5 from a stock of 3 is written as -5 with stock_apres at 0. Other natures write
    // the change that really took place.
    const qint64 inscrit = vente ? delta : apres - avant;
    // With 3 in stock, selling 5 records 2 units; a further sale of 4 from zero brings unites to
    // 6. The conflict branch touches only unites, so depuis keeps the moment of the first
    // overshoot.
    if (vente && avant + delta < 0)
        ctx.base.executer(QStringLiteral("INSERT INTO survendus (medicament_id, pharmacie_id, unites, depuis) "
                                         "VALUES (?, ?, ?, ?) ON CONFLICT(medicament_id) DO UPDATE SET "
                                         "unites = unites + excluded.unites"),
                          {medicamentId, ctx.pharmacie(), -(avant + delta), ctx.momentTexte()});
    // Done whatever the delta: a count that confirms the known stock still clears the oversold
    // mark.
    if (nature == QLatin1String("AJUSTEMENT"))
        ctx.base.executer(QStringLiteral("DELETE FROM survendus WHERE medicament_id = ?"), {medicamentId});
    QString statut = m->texte(QStringLiteral("statut"));
    if (apres == 0)
        statut = QStringLiteral("RUPTURE");
    else if (statut == QLatin1String("RUPTURE"))
        statut = QStringLiteral("ACTIF");
    ctx.base.executer(QStringLiteral("UPDATE medicaments SET stock = ?, statut = ? WHERE id = ?"),
                      {apres, statut, medicamentId});
    ctx.base.executer(QStringLiteral("INSERT INTO mouvements (id, pharmacie_id, medicament_id, nature, quantite, "
                                     "stock_apres, reference, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {nouvelId(), ctx.pharmacie(), medicamentId, nature, inscrit, apres,
                       reference.isEmpty() ? QVariant() : reference, ctx.momentTexte()});
    // Les sorties vident d'abord les lots qui périment le plus tôt.
    qint64 aSortir = avant - apres;
    // aSortir is what the known stock really lost, so units sold beyond it are not looked for in
    // the lots. Incoming units stop here: a reception has already created its lot, and an upward
    // adjustment creates none.
    if (aSortir <= 0)
        return;
    // Sorting on « IS NULL » first puts lots without an expiry date last. Lots with the same date
    // go out in order of arrival.
    const QList<Ligne> lots = ctx.base.lire(
        QStringLiteral("SELECT id, restant FROM lots WHERE medicament_id = ? AND restant > 0 "
                       "ORDER BY date_peremption IS NULL, date_peremption, recu_le"),
        {medicamentId});
    for (const Ligne &l : lots) {
        if (aSortir <= 0)
            break;
        // To take out 5 from lots holding 3 and 10, the first gives 3 and the second 2. If the
        // lots hold less than asked, the loop ends once they are all empty.
        const qint64 pris = std::min(aSortir, l.entier(QStringLiteral("restant")));
        ctx.base.executer(QStringLiteral("UPDATE lots SET restant = restant - ? WHERE id = ?"),
                          {pris, l.texte(QStringLiteral("id"))});
        aSortir -= pris;
    }
}

namespace {

// Needs libelle and fournisseur_nom in the row besides the columns of lots, as selectLots
// provides. A missing purchase price goes out as null, distinct from a price of zero.
QJsonObject lotJson(const Ligne &l)
{
    return {{QStringLiteral("id"), l.texte(QStringLiteral("id"))},
            {QStringLiteral("numeroLot"), texteOuNul(l.valeur(QStringLiteral("numero_lot")))},
            {QStringLiteral("datePeremption"), texteOuNul(l.valeur(QStringLiteral("date_peremption")))},
            {QStringLiteral("quantite"), l.entier(QStringLiteral("quantite"))},
            {QStringLiteral("restant"), l.entier(QStringLiteral("restant"))},
            {QStringLiteral("prixAchat"), l.nul(QStringLiteral("prix_achat"))
                 ? QJsonValue(QJsonValue::Null) : QJsonValue(texteMontant(l.reel(QStringLiteral("prix_achat"))))},
            {QStringLiteral("recuLe"), l.texte(QStringLiteral("recu_le"))},
            {QStringLiteral("medicament"), QJsonObject{{QStringLiteral("id"), l.texte(QStringLiteral("medicament_id"))},
                                                       {QStringLiteral("libelle"), l.texte(QStringLiteral("libelle"))}}},
            {QStringLiteral("fournisseur"), l.nul(QStringLiteral("fournisseur_id"))
                 ? QJsonValue(QJsonValue::Null)
                 : QJsonValue(QJsonObject{{QStringLiteral("id"), l.texte(QStringLiteral("fournisseur_id"))},
                                          {QStringLiteral("nom"), l.texte(QStringLiteral("fournisseur_nom"))}})}};
}

// The LEFT JOIN keeps lots received without a supplier. The text ends with a space so that a WHERE
// clause can be appended as is.
const QString selectLots = QStringLiteral(
    "SELECT l.*, m.libelle, f.nom AS fournisseur_nom FROM lots l JOIN medicaments m ON m.id = l.medicament_id "
    "LEFT JOIN fournisseurs f ON f.id = l.fournisseur_id ");

Reponse lots(Contexte &ctx)
{
    const QString med = ctx.parametre(QStringLiteral("medicamentId"));
    // Les lots en stock, du plus récent au plus ancien.
    const QList<Ligne> l = med.isEmpty()
        ? ctx.base.lire(selectLots + QStringLiteral("WHERE l.pharmacie_id = ? AND l.restant > 0 ORDER BY l.recu_le DESC, l.id"),
                        {ctx.pharmacie()})
        : ctx.base.lire(selectLots + QStringLiteral("WHERE l.pharmacie_id = ? AND l.medicament_id = ? AND l.restant > 0 "
                                                    "ORDER BY l.recu_le DESC, l.id"),
                        {ctx.pharmacie(), med});
    QJsonArray liste;
    for (const Ligne &x : l)
        liste.append(lotJson(x));
    return Reponse::json(liste);
}

// Records a delivery in order: the lot, the product's purchase price if given, then the stock
// movement. mouvementStock creates no lot, so it is inserted here, and its id becomes the
// reference of the movement.
Reponse reception(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto med = c.texte(QStringLiteral("medicamentId"), true, 100);
    const auto q = c.entier(QStringLiteral("quantite"), true, 1);
    const auto numero = c.texte(QStringLiteral("numeroLot"), false, 100);
    const auto date = c.date(QStringLiteral("datePeremption"));
    const auto prixAchat = c.nombre(QStringLiteral("prixAchat"));
    const auto fournisseur = c.texte(QStringLiteral("fournisseurId"), false, 100);
    // The code below relies on this call to stop a faulty request: med and q are dereferenced
    // without another test.
    c.verifier();
    if (!produit(ctx, *med))
        refuser(404, QStringLiteral("Produit introuvable."));
    if (fournisseur
        && !ctx.base.scalaire(QStringLiteral("SELECT 1 FROM fournisseurs WHERE id = ? AND pharmacie_id = ?"),
                              {*fournisseur, ctx.pharmacie()}).isValid())
        refuser(404, QStringLiteral("Fournisseur introuvable."));
    const QString id = nouvelId();
    // The same *q fills quantite and restant: a lot starts whole, then restant alone goes down as
    // units leave.
    ctx.base.executer(QStringLiteral("INSERT INTO lots (id, pharmacie_id, medicament_id, fournisseur_id, numero_lot, "
                                     "date_peremption, quantite, restant, prix_achat, recu_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {id, ctx.pharmacie(), *med, fournisseur ? QVariant(*fournisseur) : QVariant(),
                       numero ? QVariant(*numero) : QVariant(), date ? QVariant(*date) : QVariant(), *q, *q,
                       prixAchat ? QVariant(*prixAchat) : QVariant(), ctx.momentTexte()});
    // Le dernier prix d'achat connu sert au calcul de la marge.
    if (prixAchat)
        ctx.base.executer(QStringLiteral("UPDATE medicaments SET prix_achat = ? WHERE id = ?"), {*prixAchat, *med});
    mouvementStock(ctx, *med, *q, QStringLiteral("RECEPTION"), id);
    // Read back through selectLots because the answer shows the product and supplier names, which
    // the insert does not have.
    const auto lot = ctx.base.premiere(selectLots + QStringLiteral("WHERE l.id = ?"), {id});
    return Reponse::json(lotJson(*lot), 201);
}

// Passes on the difference between the count and the known stock. With 12 known and 9 counted,
// delta is -3 and three units leave the lots; with 15 counted, delta is +3 and the lots stay as
// they are. An equal count still writes a movement of 0.
Reponse ajustement(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto med = c.texte(QStringLiteral("medicamentId"), true, 100);
    const auto n = c.entier(QStringLiteral("nouvelleQuantite"), true, 0);
    c.verifier();
    const auto m = produit(ctx, *med);
    if (!m)
        refuser(404, QStringLiteral("Produit introuvable."));
    const qint64 delta = *n - m->entier(QStringLiteral("stock"));
    mouvementStock(ctx, *med, delta, QStringLiteral("AJUSTEMENT"), QString());
    return Reponse::json(QJsonObject{{QStringLiteral("medicamentId"), *med},
                                     {QStringLiteral("ancienneQuantite"), m->entier(QStringLiteral("stock"))},
                                     {QStringLiteral("nouvelleQuantite"), *n}});
}

// Newest first, at most 500 rows, with the id settling ties. The quantity is signed: negative for
// units that left the stock.
Reponse mouvements(Contexte &ctx)
{
    QJsonArray liste;
    for (const Ligne &l : ctx.base.lire(
             QStringLiteral("SELECT mv.*, m.libelle FROM mouvements mv JOIN medicaments m ON m.id = mv.medicament_id "
                            "WHERE mv.pharmacie_id = ? ORDER BY mv.cree_le DESC, mv.id LIMIT 500"),
             {ctx.pharmacie()}))
        liste.append(QJsonObject{
            {QStringLiteral("id"), l.texte(QStringLiteral("id"))},
            {QStringLiteral("type"), l.texte(QStringLiteral("nature"))},
            {QStringLiteral("quantite"), l.entier(QStringLiteral("quantite"))},
            {QStringLiteral("stockApres"), l.entier(QStringLiteral("stock_apres"))},
            {QStringLiteral("reference"), texteOuNul(l.valeur(QStringLiteral("reference")))},
            {QStringLiteral("createdAt"), l.texte(QStringLiteral("cree_le"))},
            {QStringLiteral("medicament"), QJsonObject{{QStringLiteral("id"), l.texte(QStringLiteral("medicament_id"))},
                                                       {QStringLiteral("libelle"), l.texte(QStringLiteral("libelle"))}}}});
    return Reponse::json(liste);
}

} // namespace

// Les lots encore en stock qui périment dans les 90 jours (ou déjà périmés).
QList<Ligne> lotsProchesPeremption(Contexte &ctx)
{
    // The limit counts from maintenant, not moment, and is inclusive: on 1 January of a common
    // year, it is 1 April. The query compares dates as ISO text, whose alphabetical order is also
    // calendar order.
    const QString limite = ctx.maintenant.date().addDays(90).toString(Qt::ISODate);
    return ctx.base.lire(
        QStringLiteral("SELECT l.id, l.numero_lot, l.date_peremption, l.restant, m.libelle FROM lots l "
                       "JOIN medicaments m ON m.id = l.medicament_id WHERE l.pharmacie_id = ? AND l.restant > 0 "
                       "AND l.date_peremption IS NOT NULL AND l.date_peremption <= ? ORDER BY l.date_peremption, l.id"),
        {ctx.pharmacie(), limite});
}

// Produits en vente dont le stock est au seuil d'alerte ou en dessous.
QList<Ligne> produitsStockBas(Contexte &ctx)
{
    // Equality counts: with a threshold of 5, a stock of 5 is listed and a stock of 6 is not. The
    // emptiest products come first.
    return ctx.base.lire(QStringLiteral("SELECT id, libelle, stock, seuil_alerte FROM medicaments WHERE pharmacie_id = ? "
                                        "AND statut <> 'RETIRE' AND stock <= seuil_alerte ORDER BY stock, libelle"),
                         {ctx.pharmacie()});
}

void routesStock(Routeur &r)
{
    r.ajouter("GET", QStringLiteral("/officine/stock/lots"), Acces::Officine, lots);
    r.ajouter("POST", QStringLiteral("/officine/stock/reception"), Acces::Officine, reception);
    r.ajouter("POST", QStringLiteral("/officine/stock/ajustement"), Acces::Officine, ajustement);
    r.ajouter("GET", QStringLiteral("/officine/stock/mouvements"), Acces::Officine, mouvements);
    r.ajouter("GET", QStringLiteral("/officine/stock/alertes"), Acces::Officine, [](Contexte &ctx) {
        // The three lists are independent: a product can be in several at once, for example
        // oversold and low in stock. A list with nothing to report goes out as an empty array.
        QJsonArray bas, peremption, survendus;
        // Vendus au-delà du stock connu (deux comptoirs hors ligne) : le rayon est à compter.
        for (const Ligne &s : ctx.base.lire(QStringLiteral("SELECT s.medicament_id, s.unites, s.depuis, m.libelle "
                                                           "FROM survendus s JOIN medicaments m ON m.id = s.medicament_id "
                                                           "WHERE s.pharmacie_id = ? ORDER BY m.libelle, m.id"),
                                            {ctx.pharmacie()}))
            survendus.append(QJsonObject{{QStringLiteral("medicamentId"), s.texte(QStringLiteral("medicament_id"))},
                                         {QStringLiteral("libelle"), s.texte(QStringLiteral("libelle"))},
                                         {QStringLiteral("unites"), s.entier(QStringLiteral("unites"))},
                                         {QStringLiteral("depuis"), s.texte(QStringLiteral("depuis"))}});
        for (const Ligne &m : produitsStockBas(ctx))
            bas.append(QJsonObject{{QStringLiteral("medicamentId"), m.texte(QStringLiteral("id"))},
                                   {QStringLiteral("libelle"), m.texte(QStringLiteral("libelle"))},
                                   {QStringLiteral("stock"), m.entier(QStringLiteral("stock"))},
                                   {QStringLiteral("seuilAlerte"), m.entier(QStringLiteral("seuil_alerte"))}});
        for (const Ligne &l : lotsProchesPeremption(ctx))
            peremption.append(QJsonObject{{QStringLiteral("lotId"), l.texte(QStringLiteral("id"))},
                                          {QStringLiteral("medicament"), l.texte(QStringLiteral("libelle"))},
                                          {QStringLiteral("numeroLot"), texteOuNul(l.valeur(QStringLiteral("numero_lot")))},
                                          {QStringLiteral("datePeremption"), l.texte(QStringLiteral("date_peremption"))},
                                          {QStringLiteral("quantite"), l.entier(QStringLiteral("restant"))}});
        return Reponse::json(QJsonObject{{QStringLiteral("stockBas"), bas},
                                         {QStringLiteral("peremption"), peremption},
                                         {QStringLiteral("survendus"), survendus}});
    });
}

} // namespace cerulia::demo
