/*
 * Rebuilds the pharmacy, its products, clients and suppliers from the server's JSON. Each
 * depuisJson fills a fresh record key by key with the helpers of lecture_json.h, using the
 * "OuRien" variants for fields that may be absent. For products read in a list, partagerTextes can
 * then pass the repeated texts through a common reserve.
 */
#include "core/api/enregistrements_officine.h"

#include "core/api/lecture_json.h"

namespace cerulia {

using namespace cerulia::json;

Pharmacie Pharmacie::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Pharmacie p;
    p.id = texte(o.value(u"id"));
    p.nom = texte(o.value(u"nom"));
    p.adresse = texteOuRien(o.value(u"adresse"));
    p.telephone = texteOuRien(o.value(u"telephone"));
    p.email = texteOuRien(o.value(u"email"));
    p.description = texteOuRien(o.value(u"description"));
    p.horaires = texteOuRien(o.value(u"horaires"));
    p.numeroAutorisation = texteOuRien(o.value(u"numeroAutorisation"));
    p.gardePermanente = booleen(o.value(u"gardePermanente"));
    // Kept optional because 0 is a real coordinate and must not stand for an unknown position.
    p.latitude = nombreOuRien(o.value(u"latitude"));
    p.longitude = nombreOuRien(o.value(u"longitude"));
    return p;
}

Medicament Medicament::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Medicament m;
    m.id = texte(o.value(u"id"));
    m.libelle = texte(o.value(u"libelle"));
    m.dci = texteOuRien(o.value(u"dci"));
    m.code = texteOuRien(o.value(u"code"));
    m.codeBarre = texteOuRien(o.value(u"codeBarre"));
    m.forme = texteOuRien(o.value(u"forme"));
    m.dosage = texteOuRien(o.value(u"dosage"));
    m.conditionnement = texteOuRien(o.value(u"conditionnement"));
    m.categorie = texteOuRien(o.value(u"categorie"));
    m.fabricant = texteOuRien(o.value(u"fabricant"));
    m.description = texteOuRien(o.value(u"description"));
    m.photoKey = texteOuRien(o.value(u"photoKey"));
    m.prix = Montant::lire(o.value(u"prix"));
    // Goes into an optional, unlike prix just above, so that an unknown purchase price can be told
    // from a price of 0.
    m.prixAchat = Montant::depuisJson(o.value(u"prixAchat"));
    m.stock = entier(o.value(u"stock"));
    m.seuilAlerte = entier(o.value(u"seuilAlerte"));
    m.necessiteOrdonnance = booleen(o.value(u"necessiteOrdonnance"));
    m.statut = texte(o.value(u"statut"));
    return m;
}

// To be called once the record is read, since depuisJson assigns these texts anew. Fields such as
// id, libelle and codeBarre are left out of the sharing.
void Medicament::partagerTextes(ReserveTextes &reserve)
{
    // The list holds pointers so that reserve works on the members themselves; a list of values
    // would hold copies and leave the record unchanged.
    for (std::optional<QString> *t : {&dci, &forme, &dosage, &conditionnement, &categorie, &fabricant})
        reserve.partager(*t);
    reserve.partager(statut);
}

Client Client::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Client c;
    c.id = texte(o.value(u"id"));
    c.nom = texte(o.value(u"nom"));
    c.telephone = texteOuRien(o.value(u"telephone"));
    c.adresse = texteOuRien(o.value(u"adresse"));
    c.notes = texteOuRien(o.value(u"notes"));
    c.createdAt = texte(o.value(u"createdAt"));
    return c;
}

Fournisseur Fournisseur::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Fournisseur f;
    f.id = texte(o.value(u"id"));
    f.nom = texte(o.value(u"nom"));
    // Optional on reading, whereas DonneesFournisseur holds plain texts and omits the blank ones
    // when writing.
    f.telephone = texteOuRien(o.value(u"telephone"));
    f.adresse = texteOuRien(o.value(u"adresse"));
    return f;
}

} // namespace cerulia
