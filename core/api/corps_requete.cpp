/*
 * Turns filled-in form structs into the JSON objects sent as request bodies. Each record's
 * versJson first writes the fields that go out unconditionally, even empty or zero, then hands the
 * optional ones to the ajouterSiRenseigne overloads, which decide whether the key appears. The
 * keys are plain strings shared with the server, so a typo in one compiles and changes the request
 * silently.
 */
#include "core/api/corps_requete.h"

#include <QJsonArray>

namespace cerulia {

void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, const QString &valeur)
{
    // The trim serves the test alone: "  " is left out, while " 12 " is inserted with its blanks.
    if (!valeur.trimmed().isEmpty())
        corps.insert(cle, valeur);
}

void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, const std::optional<QString> &valeur)
{
    // There are two ways to be absent: nullopt stops here, and a present but blank text is dropped
    // by the QString overload called with *valeur.
    if (valeur)
        ajouterSiRenseigne(corps, cle, *valeur);
}

void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, std::optional<double> valeur)
{
    // Presence decides, not the value: 0 is inserted, so a seuilAlerte or a stock of 0 does go
    // out.
    if (valeur)
        corps.insert(cle, *valeur);
}

void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, std::optional<Montant> valeur)
{
    if (valeur)
        corps.insert(cle, valeur->versJson());
}

void ajouterSiRenseigne(QJsonObject &corps, QStringView cle, std::optional<bool> valeur)
{
    // An explicit false is sent; nullopt alone leaves the key out.
    if (valeur)
        corps.insert(cle, *valeur);
}

QJsonObject LigneQuantite::versJson() const
{
    return QJsonObject{{QStringLiteral("medicamentId"), medicamentId},
                       {QStringLiteral("quantite"), quantite}};
}

QJsonObject DonneesInscription::versJson() const
{
    QJsonObject c{{QStringLiteral("telephone"), telephone},
                  {QStringLiteral("nomComplet"), nomComplet},
                  {QStringLiteral("pharmacieNom"), pharmacieNom},
                  {QStringLiteral("password"), password}};
    ajouterSiRenseigne(c, u"email", email);
    ajouterSiRenseigne(c, u"adresse", adresse);
    ajouterSiRenseigne(c, u"latitude", latitude);
    ajouterSiRenseigne(c, u"longitude", longitude);
    return c;
}

QJsonObject DonneesProfil::versJson() const
{
    // Le profil envoie chaque texte tel que tapé, vide compris : vider un champ l'efface
    // côté serveur au lieu de garder l'ancienne valeur derrière « Profil enregistré. ».
    QJsonObject c{{QStringLiteral("nom"), nom},
                  {QStringLiteral("adresse"), adresse},
                  {QStringLiteral("telephone"), telephone},
                  {QStringLiteral("email"), email},
                  {QStringLiteral("description"), description},
                  {QStringLiteral("horaires"), horaires},
                  {QStringLiteral("numeroAutorisation"), numeroAutorisation},
                  {QStringLiteral("gardePermanente"), gardePermanente}};
    // Unlike the texts above, an unset coordinate is omitted, so this body cannot ask for a stored
    // position to be cleared.
    ajouterSiRenseigne(c, u"latitude", latitude);
    ajouterSiRenseigne(c, u"longitude", longitude);
    return c;
}

QJsonObject DonneesMedicament::versJson() const
{
    // Both keys are present in every body, so a modification sends libelle and prix again even if
    // neither changed.
    QJsonObject c{{QStringLiteral("libelle"), libelle}, {QStringLiteral("prix"), prix.versJson()}};
    ajouterSiRenseigne(c, u"prixAchat", prixAchat);
    ajouterSiRenseigne(c, u"dci", dci);
    ajouterSiRenseigne(c, u"codeBarre", codeBarre);
    ajouterSiRenseigne(c, u"forme", forme);
    ajouterSiRenseigne(c, u"dosage", dosage);
    ajouterSiRenseigne(c, u"conditionnement", conditionnement);
    ajouterSiRenseigne(c, u"categorie", categorie);
    ajouterSiRenseigne(c, u"fabricant", fabricant);
    ajouterSiRenseigne(c, u"description", description);
    ajouterSiRenseigne(c, u"seuilAlerte", seuilAlerte);
    ajouterSiRenseigne(c, u"necessiteOrdonnance", necessiteOrdonnance);
    // Nothing here tells a creation from a modification: the caller keeps the key out by leaving
    // stock at nullopt.
    ajouterSiRenseigne(c, u"stock", stock);
    return c;
}

QJsonObject DonneesClient::versJson() const
{
    QJsonObject c{{QStringLiteral("nom"), nom}};
    ajouterSiRenseigne(c, u"telephone", telephone);
    ajouterSiRenseigne(c, u"adresse", adresse);
    ajouterSiRenseigne(c, u"notes", notes);
    return c;
}

QJsonObject DonneesFournisseur::versJson() const
{
    QJsonObject c{{QStringLiteral("nom"), nom}};
    ajouterSiRenseigne(c, u"telephone", telephone);
    ajouterSiRenseigne(c, u"adresse", adresse);
    return c;
}

QJsonObject DonneesVente::versJson() const
{
    // The lines keep their order, and an empty list gives an empty array rather than a missing
    // key.
    QJsonArray tableau;
    for (const LigneQuantite &l : lignes)
        tableau.append(l.versJson());
    QJsonObject c{{QStringLiteral("lignes"), tableau}, {QStringLiteral("modePaiement"), modePaiement}};
    // The comparison is exact, case included. In another mode, a montantPaye of 500 left in the
    // struct is ignored; with CREDIT, 500 or even 0 is sent, and nullopt is omitted.
    if (modePaiement == QLatin1String("CREDIT"))
        ajouterSiRenseigne(c, u"montantPaye", montantPaye);
    // The two client fields are tested separately, so a sale may carry both, one or neither.
    ajouterSiRenseigne(c, u"clientId", clientId);
    ajouterSiRenseigne(c, u"clientNom", clientNom);
    return c;
}

QJsonObject DonneesReception::versJson() const
{
    QJsonObject c{{QStringLiteral("medicamentId"), medicamentId}, {QStringLiteral("quantite"), quantite}};
    ajouterSiRenseigne(c, u"numeroLot", numeroLot);
    // The date travels as text and is not parsed here, so its format is up to whoever fills the
    // struct.
    ajouterSiRenseigne(c, u"datePeremption", datePeremption);
    ajouterSiRenseigne(c, u"prixAchat", prixAchat);
    ajouterSiRenseigne(c, u"fournisseurId", fournisseurId);
    return c;
}

QJsonObject DonneesAjustement::versJson() const
{
    return QJsonObject{{QStringLiteral("medicamentId"), medicamentId},
                       {QStringLiteral("nouvelleQuantite"), nouvelleQuantite}};
}

} // namespace cerulia
