// Fichier clients (avec leurs achats et leurs crédits) et fournisseurs.
#include "enregistrements.h"

namespace cerulia::demo {

namespace {

// The trailing space matters because each caller appends its WHERE clause directly. The columns
// are the ones clientJson() can count on, so a field added there has to be selected here as well.
const QString selectClient = QStringLiteral("SELECT id, nom, telephone, adresse, notes, cree_le FROM clients ");

// Takes the text by value, so the spaces are removed from a copy and the caller's string stays
// intact. Only the plain space character goes; dots and dashes in a number stay.
QString sansEspaces(QString t)
{
    t.remove(QLatin1Char(' '));
    return t;
}

// SQL only limits the rows to the current pharmacy and sorts them; the search itself runs here,
// row by row.
Reponse lister(Contexte &ctx)
{
    // Recherche sur le nom (sans casse ni accents retenus) et sur le téléphone (sans espaces).
    const QString q = ctx.parametre(QStringLiteral("q")).trimmed();
    QJsonArray liste;
    for (const Ligne &c : ctx.base.lire(selectClient + QStringLiteral("WHERE pharmacie_id = ? ORDER BY nom COLLATE NOCASE, id"),
                                        {ctx.pharmacie()})) {
        // An empty q keeps every client. Otherwise one match is enough, in the name or in the
        // phone. With q = "771 23", the phone "77 123 45 67" becomes "771234567", which contains
        // "77123", so the client is kept. As q is trimmed and not empty, it still has characters
        // once its spaces are removed and cannot match every number.
        if (!q.isEmpty() && !c.texte(QStringLiteral("nom")).contains(q, Qt::CaseInsensitive)
            && !sansEspaces(c.texte(QStringLiteral("telephone"))).contains(sansEspaces(q)))
            continue;
        liste.append(clientJson(c));
    }
    return Reponse::json(liste);
}

struct ChampsClient
{
    std::optional<QString> nom, telephone, adresse, notes;
};

// Shared by creation and modification. Errors accumulate in the Corps and verifier() runs last, so
// one pass covers all the fields before anything is written.
ChampsClient lireChamps(Corps &c, bool creation)
{
    ChampsClient f;
    // On creation the name is always read as required. On modification it is read only if the body
    // carries it, so a PATCH on the phone alone does not have to repeat the name.
    if (creation || c.present(QStringLiteral("nom"))) {
        f.nom = c.texte(QStringLiteral("nom"), true, 200);
        if (f.nom && f.nom->size() < 2)
            c.erreur(QStringLiteral("Le nom du client doit compter au moins 2 caractères."));
    }
    f.telephone = c.texte(QStringLiteral("telephone"), false, 30);
    f.adresse = c.texte(QStringLiteral("adresse"), false, 500);
    f.notes = c.texte(QStringLiteral("notes"), false, 2000);
    c.verifier();
    return f;
}

// An absent value becomes an invalid QVariant, not an empty string, so the optional columns can
// tell "nothing" from text.
QVariant ouNul(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// *f.nom is dereferenced without a test: this relies on lireChamps() not returning when the
// required name is missing.
Reponse creer(Contexte &ctx)
{
    Corps c(ctx.json);
    const ChampsClient f = lireChamps(c, true);
    const QString id = nouvelId();
    ctx.base.executer(QStringLiteral("INSERT INTO clients (id, pharmacie_id, nom, telephone, adresse, notes, cree_le) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {id, ctx.pharmacie(), *f.nom, ouNul(f.telephone), ouNul(f.adresse), ouNul(f.notes), ctx.momentTexte()});
    // The row is read back by the id generated above, so the reply has the same shape as the list
    // entries and shows what was stored.
    return Reponse::json(clientJson(*ctx.base.premiere(selectClient + QStringLiteral("WHERE id = ?"), {id})), 201);
}

Reponse modifier(Contexte &ctx)
{
    const QString id = ctx.params.value(0);
    // This is the only ownership check in the method. The UPDATEs and the final read below filter
    // on id alone, so it has to stay ahead of them.
    if (!ctx.base.scalaire(QStringLiteral("SELECT 1 FROM clients WHERE id = ? AND pharmacie_id = ?"), {id, ctx.pharmacie()}).isValid())
        refuser(404, QStringLiteral("Client introuvable."));
    Corps c(ctx.json);
    const ChampsClient f = lireChamps(c, false);
    // Un champ absent du corps garde sa valeur ; présent et vide, il est effacé.
    if (f.nom)
        ctx.base.executer(QStringLiteral("UPDATE clients SET nom = ? WHERE id = ?"), {*f.nom, id});
    // Each name serves both as JSON key and as column name. It is inserted into the SQL text with
    // arg(), which is acceptable only because it comes from this fixed list; the values stay bound
    // parameters.
    for (const auto &[nom, valeur] : {std::pair{QStringLiteral("telephone"), f.telephone},
                                      std::pair{QStringLiteral("adresse"), f.adresse},
                                      std::pair{QStringLiteral("notes"), f.notes}}) {
        // An empty optional alone cannot tell an absent field from an erased one, so the body is
        // asked again. With {"notes": ""} only notes is updated, and telephone and adresse keep
        // their values.
        if (c.present(nom))
            ctx.base.executer(QStringLiteral("UPDATE clients SET %1 = ? WHERE id = ?").arg(nom), {ouNul(valeur), id});
    }
    return Reponse::json(clientJson(*ctx.base.premiere(selectClient + QStringLiteral("WHERE id = ?"), {id})));
}

Reponse detail(Contexte &ctx)
{
    const auto c = ctx.base.premiere(selectClient + QStringLiteral("WHERE id = ? AND pharmacie_id = ?"),
                                     {ctx.params.value(0), ctx.pharmacie()});
    if (!c)
        refuser(404, QStringLiteral("Client introuvable."));
    QJsonObject o = clientJson(*c);
    // An aggregate without GROUP BY always returns one row, so t is used without a test, and
    // COALESCE gives 0 for a client without sales. Example: a settled sale of 5000, a CREDIT sale
    // of 3000 with 1000 paid and an ANNULEE sale of 800 give achats = 8000 and du = 2000.
    const auto t = ctx.base.premiere(
        QStringLiteral("SELECT COALESCE(SUM(montant_total), 0) AS achats, "
                       "COALESCE(SUM(CASE WHEN statut = 'CREDIT' THEN montant_total - montant_paye ELSE 0 END), 0) AS du "
                       "FROM ventes WHERE client_id = ? AND statut <> 'ANNULEE'"),
        {c->texte(QStringLiteral("id"))});
    o.insert(QStringLiteral("totalAchats"), arrondi(t->reel(QStringLiteral("achats"))));
    o.insert(QStringLiteral("creditsEnCours"), arrondi(t->reel(QStringLiteral("du"))));
    QJsonArray ventes;
    // Unlike the totals, this list includes cancelled sales and stops at the 100 most recent, so
    // its sum may differ from totalAchats. colonnesVente has to end with a separator, since FROM
    // follows it directly.
    for (const Ligne &v : ctx.base.lire(QStringLiteral("SELECT ") + colonnesVente
                                            + QStringLiteral("FROM ventes WHERE client_id = ? ORDER BY cree_le DESC, id LIMIT 100"),
                                        {c->texte(QStringLiteral("id"))}))
        ventes.append(venteJson(ctx.base, v));
    o.insert(QStringLiteral("ventes"), ventes);
    return Reponse::json(o);
}

QJsonObject fournisseurJson(const Ligne &f)
{
    return {{QStringLiteral("id"), f.texte(QStringLiteral("id"))},
            {QStringLiteral("nom"), f.texte(QStringLiteral("nom"))},
            {QStringLiteral("telephone"), texteOuNul(f.valeur(QStringLiteral("telephone")))},
            {QStringLiteral("adresse"), texteOuNul(f.valeur(QStringLiteral("adresse")))}};
}

const QString selectFournisseur = QStringLiteral("SELECT id, nom, telephone, adresse FROM fournisseurs ");

} // namespace

void routesClients(Routeur &r)
{
    r.ajouter("GET", QStringLiteral("/pharmacies/me/clients"), Acces::Officine, lister);
    r.ajouter("POST", QStringLiteral("/pharmacies/me/clients"), Acces::Officine, creer);
    r.ajouter("PATCH", QStringLiteral("/pharmacies/me/clients/{}"), Acces::Officine, modifier);
    r.ajouter("GET", QStringLiteral("/pharmacies/me/clients/{}"), Acces::Officine, detail);
    r.ajouter("GET", QStringLiteral("/officine/fournisseurs"), Acces::Officine, [](Contexte &ctx) {
        QJsonArray liste;
        for (const Ligne &f : ctx.base.lire(selectFournisseur + QStringLiteral("WHERE pharmacie_id = ? ORDER BY nom COLLATE NOCASE, id"),
                                            {ctx.pharmacie()}))
            liste.append(fournisseurJson(f));
        return Reponse::json(liste);
    });
    r.ajouter("POST", QStringLiteral("/officine/fournisseurs"), Acces::Officine, [](Contexte &ctx) {
        Corps c(ctx.json);
        // The length test below runs only when a name was read, so a missing name is left to the
        // required check of texte().
        const auto nom = c.texte(QStringLiteral("nom"), true, 200);
        if (nom && nom->size() < 2)
            c.erreur(QStringLiteral("Le nom du fournisseur doit compter au moins 2 caractères."));
        const auto tel = c.texte(QStringLiteral("telephone"), false, 30);
        const auto adresse = c.texte(QStringLiteral("adresse"), false, 500);
        // Has to come before the INSERT, which dereferences nom without testing it.
        c.verifier();
        const QString id = nouvelId();
        ctx.base.executer(QStringLiteral("INSERT INTO fournisseurs (id, pharmacie_id, nom, telephone, adresse, cree_le) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          {id, ctx.pharmacie(), *nom, ouNul(tel), ouNul(adresse), ctx.momentTexte()});
        return Reponse::json(fournisseurJson(*ctx.base.premiere(selectFournisseur + QStringLiteral("WHERE id = ?"), {id})), 201);
    });
}

} // namespace cerulia::demo
