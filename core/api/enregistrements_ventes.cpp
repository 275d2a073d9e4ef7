/*
 * Reads sales, credits, the till and a client's detail from JSON. The records nest: a credit and a
 * client detail each read the same object twice, once for the embedded record and once for their
 * own fields, and both reach Vente::depuisJson, which reads the sale lines in turn. Plain amounts
 * go through Montant::lire, those held as optionals through Montant::depuisJson.
 */
#include "core/api/enregistrements_ventes.h"

#include "core/api/lecture_json.h"

namespace cerulia {

using namespace cerulia::json;

LigneVente LigneVente::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    LigneVente l;
    l.id = texte(o.value(u"id"));
    l.libelle = texte(o.value(u"libelle"));
    l.prixUnitaire = Montant::lire(o.value(u"prixUnitaire"));
    l.quantite = entier(o.value(u"quantite"));
    l.medicamentId = texteOuRien(o.value(u"medicamentId"));
    l.dosage = texteOuRien(o.value(u"dosage"));
    return l;
}

Vente Vente::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Vente x;
    x.id = texte(o.value(u"id"));
    x.numeroFacture = texteOuRien(o.value(u"numeroFacture"));
    x.numeroHorsLigne = texteOuRien(o.value(u"numeroHorsLigne"));
    x.modePaiement = texte(o.value(u"modePaiement"));
    x.statut = texte(o.value(u"statut"));
    x.montantTotal = Montant::lire(o.value(u"montantTotal"));
    x.montantPaye = Montant::lire(o.value(u"montantPaye"));
    x.clientNom = texteOuRien(o.value(u"clientNom"));
    x.clientTelephone = texteOuRien(o.value(u"clientTelephone"));
    x.createdAt = texte(o.value(u"createdAt"));
    x.client = objetOuRien<Client>(o.value(u"client"));
    x.pharmacie = objetOuRien<Pharmacie>(o.value(u"pharmacie"));
    // Entries that are not objects are dropped, so this list can be shorter than the array
    // received.
    x.lignes = liste<LigneVente>(o.value(u"lignes"));
    x.montantRecu = Montant::depuisJson(o.value(u"montantRecu"));
    return x;
}

Credit Credit::depuisJson(const QJsonValue &v)
{
    Credit c;
    c.vente = Vente::depuisJson(v);
    c.restant = Montant::lire(objet(v).value(u"restant"));
    return c;
}

Caisse Caisse::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Caisse c;
    c.id = texte(o.value(u"id"));
    c.fondInitial = Montant::lire(o.value(u"fondInitial"));
    c.ouvertAt = texte(o.value(u"ouvertAt"));
    c.nombreVentes = entier(o.value(u"nombreVentes"));
    c.totalEncaisse = Montant::lire(o.value(u"totalEncaisse"));
    c.totalTheorique = Montant::lire(o.value(u"totalTheorique"));
    // Whether this is set decides attenduTiroir(): with a fund of 10000 and cash of 25000 it
    // returns 35000, and without the cash total it returns totalTheorique. Defaulting it to zero
    // would make the drawer expect the fund alone.
    c.totalEspeces = Montant::depuisJson(o.value(u"totalEspeces"));
    c.totalCarte = Montant::depuisJson(o.value(u"totalCarte"));
    c.totalMobileMoney = Montant::depuisJson(o.value(u"totalMobileMoney"));
    c.totalReglements = Montant::depuisJson(o.value(u"totalReglements"));
    return c;
}

std::optional<Caisse> Caisse::courante(const QJsonValue &v)
{
    // Without the isEmpty test, {} would become a Caisse of blanks and zeros that looks open. One
    // key is enough to pass: {"nombreVentes": 3} gives an open till with an empty id.
    if (!v.isObject() || v.toObject().isEmpty())
        return std::nullopt;
    return depuisJson(v);
}

ClientDetail ClientDetail::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    ClientDetail d;
    d.client = Client::depuisJson(v);
    d.creditsEnCours = Montant::lire(o.value(u"creditsEnCours"));
    d.totalAchats = Montant::lire(o.value(u"totalAchats"));
    d.ventes = liste<Vente>(o.value(u"ventes"));
    return d;
}

} // namespace cerulia
