/*
 * Rebuilds orders, couriers, the dashboard and reports from the server's JSON. Each depuisJson
 * takes its value as an object through objet, then reads it key by key with the helpers of
 * lecture_json.h, and nested lists go through liste with their record type. The dashboard reads
 * its urgent orders with Commande, so a change to that reader reaches both.
 */
#include "core/api/enregistrements_commandes.h"

#include "core/api/lecture_json.h"

namespace cerulia {

using namespace cerulia::json;

LigneCommande LigneCommande::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    LigneCommande l;
    l.libelle = texte(o.value(u"libelle"));
    l.quantite = entier(o.value(u"quantite"));
    l.prix = Montant::lire(o.value(u"prix"));
    l.medicamentId = texteOuRien(o.value(u"medicamentId"));
    return l;
}

Commande Commande::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Commande c;
    c.id = texte(o.value(u"id"));
    c.status = texte(o.value(u"status"));
    c.createdAt = texte(o.value(u"createdAt"));
    c.lignes = liste<LigneCommande>(o.value(u"lignes"));
    c.montantTotal = Montant::lire(o.value(u"montantTotal"));
    c.modeRemise = texte(o.value(u"modeRemise"));
    c.adresse = texteOuRien(o.value(u"adresse"));
    c.ordonnanceId = texteOuRien(o.value(u"ordonnanceId"));
    c.routageExpireAt = texteOuRien(o.value(u"routageExpireAt"));
    c.patientNom = texteOuRien(o.value(u"patientNom"));
    // A blank name counts as no name, so testing the optional is enough for the caller. A name
    // that is kept also keeps its surrounding blanks.
    if (c.patientNom && c.patientNom->trimmed().isEmpty())
        c.patientNom.reset();
    // Testing for an object separates two cases: with a null or missing livreur, livreurNom stays
    // nullopt, while a courier without a name still gets a text.
    if (o.value(u"livreur").isObject()) {
        // The name sits two levels down, in livreur.user.nomComplet. A value of "  " is trimmed to
        // nothing and gives "Livreur".
        const QString nom = texte(objet(objet(o.value(u"livreur")).value(u"user")).value(u"nomComplet")).trimmed();
        c.livreurNom = nom.isEmpty() ? QStringLiteral("Livreur") : nom;
    }
    return c;
}

Livreur Livreur::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Livreur l;
    l.id = texte(o.value(u"id"));
    // Stored as received, without the trimming or the replacement text used in Commande, so a
    // blank name stays blank here.
    l.user.nomComplet = texte(objet(o.value(u"user")).value(u"nomComplet"));
    return l;
}

TableauDeBord TableauDeBord::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    TableauDeBord t;
    const QJsonObject jour = objet(o.value(u"ventesDuJour"));
    t.ventesDuJour.total = Montant::lire(jour.value(u"total"));
    t.ventesDuJour.nombre = entier(jour.value(u"nombre"));
    t.valeurStock = Montant::lire(o.value(u"valeurStock"));
    t.creditsEnCours = Montant::lire(o.value(u"creditsEnCours"));
    const QJsonObject alertes = objet(o.value(u"alertes"));
    t.alertes.rupture = entier(alertes.value(u"rupture"));
    t.alertes.peremption = entier(alertes.value(u"peremption"));
    t.alertes.survendu = entier(alertes.value(u"survendu"));
    t.commandesEnLigneEnCours = entier(o.value(u"commandesEnLigneEnCours"));
    // These summaries go through the full order reader; without a livreur key, for instance,
    // livreurNom stays nullopt.
    t.commandesUrgentes = liste<Commande>(o.value(u"commandesUrgentes"));
    t.commandesAConfirmer = entier(o.value(u"commandesAConfirmer"));
    return t;
}

Rapport::PointSerie Rapport::PointSerie::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    // The values are matched to the members by position: they must follow the declaration order in
    // the header, as in the two readers below.
    return {texte(o.value(u"date")), Montant::lire(o.value(u"montant"))};
}

Rapport::ParMode Rapport::ParMode::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    return {texte(o.value(u"mode")), entier(o.value(u"count")), Montant::lire(o.value(u"montant"))};
}

Rapport::TopProduit Rapport::TopProduit::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    return {texte(o.value(u"libelle")), entier(o.value(u"quantite")), Montant::lire(o.value(u"ca"))};
}

Rapport Rapport::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Rapport r;
    const QJsonObject periode = objet(o.value(u"periode"));
    r.periode.du = texte(periode.value(u"du"));
    r.periode.au = texte(periode.value(u"au"));
    r.ca = Montant::lire(o.value(u"ca"));
    r.nombreVentes = entier(o.value(u"nombreVentes"));
    r.panierMoyen = Montant::lire(o.value(u"panierMoyen"));
    r.nbArticles = entier(o.value(u"nbArticles"));
    r.margeEstimee = Montant::lire(o.value(u"margeEstimee"));
    // A rate can have a fractional part, hence nombre and a double where the counts use entier.
    r.tauxMarge = nombre(o.value(u"tauxMarge"));
    r.valeurStock = Montant::lire(o.value(u"valeurStock"));
    r.serie = liste<PointSerie>(o.value(u"serie"));
    r.parMode = liste<ParMode>(o.value(u"parMode"));
    // Nothing is sorted here: the ranking relies on the order sent by the server.
    r.topProduits = liste<TopProduit>(o.value(u"topProduits"));
    return r;
}

} // namespace cerulia
