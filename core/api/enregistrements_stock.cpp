/*
 * Builds lot and stock alert records from JSON values. Each depuisJson starts with objet(), so a
 * value that is not an object gives a record of empty texts, zeros and absent optionals instead of
 * an error. AlertesStock fills its lists through liste, which calls the depuisJson of each alert
 * type. When liste reads lots, it also calls partagerTextes on each one so that equal texts share
 * storage.
 */
#include "core/api/enregistrements_stock.h"

#include "core/api/lecture_json.h"

namespace cerulia {

using namespace cerulia::json;

// liste() detects this method by its call form; if the name or parameter changed, lists would
// still compile but sharing would silently stop.
void Lot::partagerTextes(ReserveTextes &reserve)
{
    // Produits, fournisseurs, numéros et dates se répètent d'un lot à l'autre.
    for (QString *t : {&medicament.id, &medicament.libelle})
        reserve.partager(*t);
    reserve.partager(numeroLot);
    reserve.partager(datePeremption);
    if (fournisseur) {
        reserve.partager(fournisseur->id);
        reserve.partager(fournisseur->nom);
    }
}

Lot Lot::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Lot l;
    l.id = texte(o.value(u"id"));
    l.numeroLot = texteOuRien(o.value(u"numeroLot"));
    l.datePeremption = texteOuRien(o.value(u"datePeremption"));
    l.quantite = entier(o.value(u"quantite"));
    const QJsonObject produit = objet(o.value(u"medicament"));
    l.medicament = {texte(produit.value(u"id")), texte(produit.value(u"libelle"))};
    // An empty object still yields a supplier, while null or a missing key leaves the optional
    // empty.
    l.fournisseur = objetOuRien<Fournisseur>(o.value(u"fournisseur"));
    return l;
}

AlerteStockBas AlerteStockBas::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    AlerteStockBas a;
    a.medicamentId = texte(o.value(u"medicamentId"));
    a.libelle = texte(o.value(u"libelle"));
    a.stock = entier(o.value(u"stock"));
    return a;
}

AlertePeremption AlertePeremption::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    AlertePeremption a;
    a.lotId = texte(o.value(u"lotId"));
    a.medicament = texte(o.value(u"medicament"));
    a.numeroLot = texteOuRien(o.value(u"numeroLot"));
    // Unlike in Lot, a missing date becomes empty text here.
    a.datePeremption = texte(o.value(u"datePeremption"));
    a.quantite = entier(o.value(u"quantite"));
    return a;
}

AlerteSurvendu AlerteSurvendu::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    AlerteSurvendu a;
    a.medicamentId = texte(o.value(u"medicamentId"));
    a.libelle = texte(o.value(u"libelle"));
    a.unites = entier(o.value(u"unites"));
    return a;
}

AlertesStock AlertesStock::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    AlertesStock a;
    a.stockBas = liste<AlerteStockBas>(o.value(u"stockBas"));
    a.peremption = liste<AlertePeremption>(o.value(u"peremption"));
    a.survendus = liste<AlerteSurvendu>(o.value(u"survendus"));
    return a;
}

} // namespace cerulia
