// Applicateurs du catalogue et du stock : produit créé ou modifié, réception, ajustement.

#include "core/outbox/appliers_internes.h"
#include "core/outbox/appliers_outils.h"

#include "core/storage/cache_lecture.h"

#include <QJsonArray>

namespace cerulia::applicateurs {

namespace {

// A reception or a non-zero adjustment only ever moves a product from RUPTURE to ACTIF; any other
// status is left as found.
const QString actif = QStringLiteral("ACTIF");
const QString rupture = QStringLiteral("RUPTURE");

// Un montant pris au corps, en texte court ; null quand le corps ne le donne pas.
QJsonValue montantOuNull(const QJsonObject &corps, const QString &champ)
{
    const QJsonValue valeur = corps.value(champ);
    // Tested before the conversion, because enMontant would read a missing price as 0 and the
    // difference between unknown and free would be lost.
    if (valeur.isUndefined() || valeur.isNull())
        return QJsonValue(QJsonValue::Null);
    return enMontant(valeur).texteDecimal();
}

QJsonValue ouDefaut(const QJsonObject &corps, const QString &champ, const QJsonValue &defaut)
{
    const QJsonValue valeur = corps.value(champ);
    // An explicit null counts as absent. A value that is given passes through unconverted, so a
    // stock sent as text stays text.
    return valeur.isUndefined() || valeur.isNull() ? defaut : valeur;
}

// Transforme, dans le catalogue en cache, le produit de cet id (lui seul est lu et
// réécrit) ; rend la fiche modifiée.
std::optional<QJsonObject> modifierProduit(CacheLecture &cache, const QJsonValue &id,
                                           const CacheLecture::TransformationElement &modification)
{
    // An empty result means no record was modified; majProduit relies on that to choose its
    // response.
    return cache.patcherElement(pages::catalogue, id, modification);
}

QJsonObject seulementId(const QString &id)
{
    return QJsonObject{{QStringLiteral("id"), id}};
}

} // namespace

SortieApplicateur nouveauProduit(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QJsonObject &corps = entree.corps;
    // The two prices treat absence differently: a missing prixAchat stays null, while a missing
    // prix becomes an amount of 0.
    QJsonObject produit{
        {QStringLiteral("id"), entree.localId},
        {QStringLiteral("libelle"), ouNull(corps, QStringLiteral("libelle"))},
        {QStringLiteral("photoKey"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("prixAchat"), montantOuNull(corps, QStringLiteral("prixAchat"))},
        {QStringLiteral("prix"), enMontant(corps.value(QLatin1String("prix"))).texteDecimal()},
        {QStringLiteral("seuilAlerte"), ouDefaut(corps, QStringLiteral("seuilAlerte"), 5)},
        {QStringLiteral("necessiteOrdonnance"), ouDefaut(corps, QStringLiteral("necessiteOrdonnance"), false)},
    };
    for (const char *champ : {"dci", "code", "codeBarre", "forme", "dosage", "conditionnement",
                              "categorie", "fabricant", "description"})
        produit.insert(QLatin1String(champ), ouNull(corps, QLatin1String(champ)));
    const QJsonValue stock = ouDefaut(corps, QStringLiteral("stock"), 0);
    produit.insert(QLatin1String("stock"), stock);
    // Read through enNombre because the stock keeps the type the body gave it: 12 and « 12 » both
    // give ACTIF, while 0, a negative number or unreadable text gives RUPTURE.
    produit.insert(QLatin1String("statut"), enNombre(stock) > 0 ? actif : rupture);

    cache.insererEnTete(pages::catalogue, produit);
    return {produit, std::nullopt};
}

SortieApplicateur majProduit(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QString id = entree.parametres.value(0);
    const QJsonObject &corps = entree.corps;
    const auto modifie = modifierProduit(cache, QJsonValue(id), [&](QJsonObject produit) {
        for (auto champ = corps.begin(); champ != corps.end(); ++champ) {
            // Held back for the loop below. Copied here, a null price would erase the cached one,
            // and a numeric price would be stored without its conversion to text.
            if (champ.key() == QLatin1String("prix") || champ.key() == QLatin1String("prixAchat"))
                continue;
            produit.insert(champ.key(), champ.value());
        }
        // Les prix ne remplacent ceux du cache que lorsque le corps les donne.
        for (const char *champ : {"prix", "prixAchat"}) {
            const QJsonValue valeur = corps.value(QLatin1String(champ));
            if (!valeur.isUndefined() && !valeur.isNull())
                produit.insert(QLatin1String(champ), enMontant(valeur).texteDecimal());
        }
        return produit;
    });
    // The full merged record when the product is in cache, otherwise just its id, since the body
    // alone does not describe the product.
    return {modifie ? QJsonValue(*modifie) : QJsonValue(seulementId(id)), std::nullopt};
}

SortieApplicateur reception(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QJsonObject &corps = entree.corps;
    const QJsonValue medicamentId = corps.value(QLatin1String("medicamentId"));
    const double quantite = enNombre(corps.value(QLatin1String("quantite")));

    // Filled by the modification below, which therefore has to run before the lot is built.
    QString libelle; // vide quand le produit n'est pas en cache
    modifierProduit(cache, medicamentId, [&](QJsonObject produit) {
        // The quantity is added to the cached stock, so each run counts: 12 in stock and 30
        // received give 42. The sum is stored as a number even if the old stock was text.
        const double stock = enNombre(produit.value(QLatin1String("stock"))) + quantite;
        produit.insert(QLatin1String("stock"), stock);
        // Un produit retiré de la vente le reste, même réapprovisionné.
        if (produit.value(QLatin1String("statut")) == rupture && stock > 0)
            produit.insert(QLatin1String("statut"), actif);
        libelle = produit.value(QLatin1String("libelle")).toString();
        return produit;
    });

    // The body gives only the supplier's id; the name comes from the cached list. When it is not
    // found there, the lot carries a null supplier and is still recorded.
    const auto fournisseur = cache.lireElement(pages::fournisseurs, corps.value(QLatin1String("fournisseurId")));

    const QJsonObject lot{
        {QStringLiteral("id"), entree.localId},
        {QStringLiteral("numeroLot"), ouNull(corps, QStringLiteral("numeroLot"))},
        {QStringLiteral("datePeremption"), ouNull(corps, QStringLiteral("datePeremption"))},
        {QStringLiteral("quantite"), quantite},
        // L'id aussi, comme la plateforme : deux produits peuvent porter le même libellé.
        {QStringLiteral("medicament"), QJsonObject{{QStringLiteral("id"), medicamentId}, {QStringLiteral("libelle"), libelle}}},
        {QStringLiteral("fournisseur"),
         fournisseur ? QJsonValue(QJsonObject{{QStringLiteral("nom"), ouNull(*fournisseur, QStringLiteral("nom"))}})
                     : QJsonValue(QJsonValue::Null)},
    };
    // An id that is not text becomes an empty string. It can then match no filtered list, and the
    // lot goes only to the unfiltered ones.
    const QString idProduit = medicamentId.isString() ? medicamentId.toString() : QString();
    for (const QString &chemin : cache.listesSousPrefixe(pages::lots)) {
        const QString filtre = valeurRequete(chemin, QStringLiteral("medicamentId"));
        // A lot of product p1 enters « /officine/stock/lots » and « …?medicamentId=p1 », but not «
        // …?medicamentId=p2 », which would otherwise show another product's lot.
        if (filtre.isEmpty() || filtre == idProduit)
            cache.insererEnTete(chemin, lot);
    }
    return {seulementId(entree.localId), std::nullopt};
}

SortieApplicateur ajustementStock(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const double quantite = enNombre(entree.corps.value(QLatin1String("nouvelleQuantite")));
    modifierProduit(cache, entree.corps.value(QLatin1String("medicamentId")), [&](QJsonObject produit) {
        // The counted quantity replaces the stock instead of being added: 12 in cache and 9
        // counted give 9. Unlike a reception, running it twice leaves the same stock.
        produit.insert(QLatin1String("stock"), quantite);
        // Zero writes RUPTURE over whatever status was there, while another quantity touches the
        // status only to lift RUPTURE.
        if (quantite == 0)
            produit.insert(QLatin1String("statut"), rupture);
        else if (produit.value(QLatin1String("statut")) == rupture)
            produit.insert(QLatin1String("statut"), actif);
        return produit;
    });
    // This id names the adjustment, not the product; the adjustment itself is not stored in any
    // cached page.
    return {seulementId(entree.localId), std::nullopt};
}

} // namespace cerulia::applicateurs
