// Catalogue de la pharmacie : produits, code-barres, photos.
#include "enregistrements.h"

namespace cerulia::demo {

// Shared by the queries whose rows go to produitJson, so a field added there must be added here
// too. The trailing space is needed because « FROM … » is appended directly. The photo itself is
// not in the list, which avoids loading images with the catalogue.
const QString colonnesProduit = QStringLiteral(
    "id, libelle, dci, code, code_barre, forme, dosage, conditionnement, categorie, fabricant, description, "
    "photo_cle, prix, prix_achat, stock, seuil_alerte, necessite_ordonnance, statut ");

// Builds the product as the client sees it. Column names in snake case become camel case keys, and
// amounts pass through texteMontant. A NULL purchase price must be tested before reel(), which
// would turn it into 0 and show an unknown price as free.
QJsonObject produitJson(const Ligne &m)
{
    QJsonObject o{{QStringLiteral("id"), m.texte(QStringLiteral("id"))},
                  {QStringLiteral("libelle"), m.texte(QStringLiteral("libelle"))},
                  {QStringLiteral("codeBarre"), texteOuNul(m.valeur(QStringLiteral("code_barre")))},
                  {QStringLiteral("photoKey"), texteOuNul(m.valeur(QStringLiteral("photo_cle")))},
                  {QStringLiteral("prix"), texteMontant(m.reel(QStringLiteral("prix")))},
                  {QStringLiteral("prixAchat"), m.nul(QStringLiteral("prix_achat"))
                       ? QJsonValue(QJsonValue::Null)
                       : QJsonValue(texteMontant(m.reel(QStringLiteral("prix_achat"))))},
                  {QStringLiteral("stock"), m.entier(QStringLiteral("stock"))},
                  {QStringLiteral("seuilAlerte"), m.entier(QStringLiteral("seuil_alerte"))},
                  {QStringLiteral("necessiteOrdonnance"), m.entier(QStringLiteral("necessite_ordonnance")) != 0},
                  {QStringLiteral("statut"), m.texte(QStringLiteral("statut"))}};
    // These columns have the same name in the table and in the JSON, so one loop covers them.
    for (const char *c : {"dci", "code", "forme", "dosage", "conditionnement", "categorie", "fabricant", "description"})
        o.insert(QString::fromLatin1(c), texteOuNul(m.valeur(QString::fromLatin1(c))));
    return o;
}

// The search also requires the product to belong to ctx.pharmacie(). The id of another pharmacy's
// product gives the same empty result as an unknown id, and the callers answer 404.
std::optional<Ligne> produit(Contexte &ctx, const QString &id)
{
    return ctx.base.premiere(QStringLiteral("SELECT ") + colonnesProduit
                                 + QStringLiteral("FROM medicaments WHERE id = ? AND pharmacie_id = ?"),
                             {id, ctx.pharmacie()});
}

namespace {

struct ChampTexte
{
    const char *json;
    const char *colonne;
};
// The order matters: creer reads the values by position, with codeBarre at index 2, and lists them
// in the same order as the INSERT columns. A field added in the middle would shift the later ones.
const ChampTexte champsTextes[] = {{"dci", "dci"},
                                   {"code", "code"},
                                   {"codeBarre", "code_barre"},
                                   {"forme", "forme"},
                                   {"dosage", "dosage"},
                                   {"conditionnement", "conditionnement"},
                                   {"categorie", "categorie"},
                                   {"fabricant", "fabricant"},
                                   {"description", "description"}};

// Barcodes are unique within one pharmacy; two pharmacies may use the same one. sauf excludes the
// product being edited, which would otherwise conflict with itself when its own code is sent back.
// The 409 names the product that holds the code.
void verifierCodeBarreLibre(Contexte &ctx, const QString &code, const QString &sauf)
{
    const auto autre = ctx.base.premiere(
        QStringLiteral("SELECT libelle FROM medicaments WHERE pharmacie_id = ? AND code_barre = ? AND id <> ?"),
        {ctx.pharmacie(), code, sauf});
    if (autre)
        refuser(409, QStringLiteral("Ce code-barres est déjà celui de « %1 ».").arg(autre->texte(QStringLiteral("libelle"))));
}

Reponse lister(Contexte &ctx)
{
    QJsonArray liste;
    // Sorting ignores ASCII case, and the id separates products with the same name, so the order
    // stays the same from one call to the next.
    for (const Ligne &m : ctx.base.lire(QStringLiteral("SELECT ") + colonnesProduit
                                            + QStringLiteral("FROM medicaments WHERE pharmacie_id = ? "
                                                             "ORDER BY libelle COLLATE NOCASE, id"),
                                        {ctx.pharmacie()}))
        liste.append(produitJson(m));
    return Reponse::json(liste);
}

// Adds a product to the current pharmacy. libelle and prix are dereferenced without a test in the
// INSERT, which relies on c.verifier() not returning when one of them is missing. The reply is
// read back from the table, so it includes the effect of the initial stock movement.
Reponse creer(Contexte &ctx)
{
    Corps c(ctx.json);
    const auto libelle = c.texte(QStringLiteral("libelle"), true, 200);
    if (libelle && libelle->size() < 2)
        c.erreur(QStringLiteral("Le libellé doit compter au moins 2 caractères."));
    const auto prix = c.nombre(QStringLiteral("prix"), true);
    const auto prixAchat = c.nombre(QStringLiteral("prixAchat"));
    const auto stock = c.entier(QStringLiteral("stock"));
    const auto seuil = c.entier(QStringLiteral("seuilAlerte"));
    const auto ordonnance = c.booleen(QStringLiteral("necessiteOrdonnance"));
    QList<QVariant> textes;
    for (const ChampTexte &t : champsTextes) {
        // Comparing with a QByteArray compares the characters; two const char pointers would only
        // compare addresses. The description may reach 4000 characters, the other texts 200.
        const auto v = c.texte(QString::fromLatin1(t.json), false, t.json == QByteArray("description") ? 4000 : 200);
        textes << (v ? QVariant(*v) : QVariant());
    }
    c.verifier();
    const QString codeBarre = textes[2].toString();
    if (!codeBarre.isEmpty())
        verifierCodeBarreLibre(ctx, codeBarre, QString());
    const QString id = nouvelId();
    // The row is inserted with stock 0 and status RUPTURE whatever the client sent. With « stock:
    // 12 », the INSERT still writes 0 and the 12 goes to mouvementStock as an INITIAL movement.
    // Without a stock, or with 0, no movement is created and the product stays in RUPTURE.
    const qint64 s = stock.value_or(0);
    ctx.base.executer(QStringLiteral("INSERT INTO medicaments (id, pharmacie_id, libelle, dci, code, code_barre, forme, "
                                     "dosage, conditionnement, categorie, fabricant, description, prix, prix_achat, "
                                     "stock, seuil_alerte, necessite_ordonnance, statut, cree_le) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 'RUPTURE', ?)"),
                      {id, ctx.pharmacie(), *libelle, textes[0], textes[1], textes[2], textes[3], textes[4],
                       textes[5], textes[6], textes[7], textes[8], *prix,
                       prixAchat ? QVariant(*prixAchat) : QVariant(), seuil.value_or(5),
                       ordonnance.value_or(false) ? 1 : 0, ctx.momentTexte()});
    if (s > 0)
        mouvementStock(ctx, id, s, QStringLiteral("INITIAL"), QString());
    return Reponse::json(produitJson(*produit(ctx, id)), 201);
}

// Applies a partial update: only keys present in the body are touched. Accepted changes are
// collected as column and value pairs, and nothing is written until c.verifier() has passed. Stock
// is not among the keys handled here.
Reponse modifier(Contexte &ctx)
{
    const QString id = ctx.params.value(0);
    const auto avant = produit(ctx, id);
    if (!avant)
        refuser(404, QStringLiteral("Produit introuvable."));
    Corps c(ctx.json);
    QList<std::pair<QString, QVariant>> changes;
    if (c.present(QStringLiteral("libelle"))) {
        const auto l = c.texte(QStringLiteral("libelle"), true, 200);
        if (l && l->size() < 2)
            c.erreur(QStringLiteral("Le libellé doit compter au moins 2 caractères."));
        else if (l)
            changes.append({QStringLiteral("libelle"), *l});
    }
    if (c.present(QStringLiteral("prix"))) {
        if (const auto p = c.nombre(QStringLiteral("prix"), true))
            changes.append({QStringLiteral("prix"), *p});
    }
    if (c.present(QStringLiteral("prixAchat"))) {
        // If no number is read, the column is set to NULL, which is how a purchase price is
        // removed. The sale price above is different: without a value it is left unchanged.
        const auto p = c.nombre(QStringLiteral("prixAchat"));
        changes.append({QStringLiteral("prix_achat"), p ? QVariant(*p) : QVariant()});
    }
    if (c.present(QStringLiteral("seuilAlerte"))) {
        if (const auto s = c.entier(QStringLiteral("seuilAlerte"), true))
            changes.append({QStringLiteral("seuil_alerte"), *s});
    }
    if (c.present(QStringLiteral("necessiteOrdonnance"))) {
        if (const auto o = c.booleen(QStringLiteral("necessiteOrdonnance")))
            changes.append({QStringLiteral("necessite_ordonnance"), *o ? 1 : 0});
    }
    for (const ChampTexte &t : champsTextes) {
        const QString n = QString::fromLatin1(t.json);
        if (!c.present(n))
            continue;
        const auto v = c.texte(n, false, n == QLatin1String("description") ? 4000 : 200);
        // A text field that is present but yields no value is cleared, whereas an absent one was
        // skipped above.
        changes.append({QString::fromLatin1(t.colonne), v ? QVariant(*v) : QVariant()});
    }
    if (c.present(QStringLiteral("statut"))) {
        // Only ACTIF and RETIRE can be requested, and RUPTURE follows from the stock. Asking for
        // ACTIF on a product with stock 0 stores RUPTURE; with stock 3 it stores ACTIF.
        const QString s = ctx.json.value(QStringLiteral("statut")).toString();
        if (s == QLatin1String("RETIRE"))
            changes.append({QStringLiteral("statut"), s});
        else if (s == QLatin1String("ACTIF"))
            // Remis en vente sans stock, le produit reste en rupture.
            changes.append({QStringLiteral("statut"),
                            avant->entier(QStringLiteral("stock")) > 0 ? QStringLiteral("ACTIF") : QStringLiteral("RUPTURE")});
        else
            c.erreur(QStringLiteral("Le champ « statut » vaut ACTIF ou RETIRE."));
    }
    c.verifier();
    for (const auto &[colonne, valeur] : changes) {
        if (colonne == QLatin1String("code_barre") && !valeur.isNull())
            verifierCodeBarreLibre(ctx, valeur.toString(), id);
        // The column name is inserted into the SQL text because a parameter cannot stand for one.
        // It comes from the literals above or from champsTextes, never from the request, and must
        // remain so. The WHERE needs no pharmacy because produit() has already checked who owns
        // the id.
        ctx.base.executer(QStringLiteral("UPDATE medicaments SET %1 = ? WHERE id = ?").arg(colonne), {valeur, id});
    }
    return Reponse::json(produitJson(*produit(ctx, id)));
}

} // namespace

// Catalogue routes require Acces::Officine and work on the caller's own pharmacy, while the photo
// can be read by anyone. In the paths, « {} » marks a part that handlers read with
// ctx.params.value(0).
void routesCatalogue(Routeur &r)
{
    r.ajouter("GET", QStringLiteral("/pharmacies/me/catalogue"), Acces::Officine, lister);
    r.ajouter("POST", QStringLiteral("/pharmacies/me/catalogue"), Acces::Officine, creer);
    r.ajouter("PATCH", QStringLiteral("/pharmacies/me/catalogue/{}"), Acces::Officine, modifier);
    r.ajouter("GET", QStringLiteral("/pharmacies/me/catalogue/code-barre/{}"), Acces::Officine, [](Contexte &ctx) {
        const auto m = ctx.base.premiere(QStringLiteral("SELECT ") + colonnesProduit
                                             + QStringLiteral("FROM medicaments WHERE pharmacie_id = ? AND code_barre = ?"),
                                         {ctx.pharmacie(), ctx.params.value(0)});
        if (!m)
            refuser(404, QStringLiteral("Aucun produit ne porte le code-barres « %1 ».").arg(ctx.params.value(0)));
        return Reponse::json(produitJson(*m));
    });
    r.ajouter("POST", QStringLiteral("/pharmacies/me/catalogue/{}/photo"), Acces::Officine, [](Contexte &ctx) {
        const QString id = ctx.params.value(0);
        // Ownership is checked before the image is read, because the UPDATE below filters on the
        // id alone.
        if (!produit(ctx, id))
            refuser(404, QStringLiteral("Produit introuvable."));
        const Image img = imageEnvoyee(ctx);
        // Each upload gets a new key, so a client can tell from photoKey that the picture has
        // changed. The address returned below depends only on the product and stays the same.
        const QString cle = QStringLiteral("photos/%1/%2").arg(id, nouvelId());
        ctx.base.executer(QStringLiteral("UPDATE medicaments SET photo = ?, photo_type = ?, photo_cle = ? WHERE id = ?"),
                          {img.contenu, QString::fromLatin1(img.type), cle, id});
        return Reponse::json(QJsonObject{{QStringLiteral("photoKey"), cle},
                                         {QStringLiteral("photoUrl"), ctx.adresseApi + QStringLiteral("/medicaments/%1/photo").arg(id)}});
    });
    // Adresse publique : chargée comme une image, sans jeton.
    r.ajouter("GET", QStringLiteral("/medicaments/{}/photo"), Acces::Public, [](Contexte &ctx) {
        // No account is attached to this request, so the search uses the id alone, without a
        // pharmacy.
        const auto m = ctx.base.premiere(QStringLiteral("SELECT photo, photo_type FROM medicaments WHERE id = ?"),
                                         {ctx.params.value(0)});
        // An unknown product and a product without a photo both give 404.
        if (!m || m->nul(QStringLiteral("photo")))
            refuser(404, QStringLiteral("Aucune photo pour ce produit."));
        return Reponse::fichier(m->octets(QStringLiteral("photo")), m->texte(QStringLiteral("photo_type")).toLatin1());
    });
}

} // namespace cerulia::demo
