#include "core/outbox/appliers.h"

#include "core/outbox/appliers_internes.h"
#include "core/outbox/identifiants.h"
#include "core/storage/cache_lecture.h"

#include <array>

namespace cerulia {

namespace {

using Applicateur = SortieApplicateur (*)(CacheLecture &, const EntreeApplicateur &);

// Où vit l'enregistrement que le serveur rend : là, sa réponse remplace champ par champ
// celui que l'applicateur a fabriqué.
enum class Lieux { Aucun, Vente, Client, Produit, Lot, Caisse, Fournisseur, Pharmacie };

struct EntreeTable
{
    const char *methode;
    const char *motif; // « * » : un segment de chemin quelconque, passé en paramètre
    bool creer; // l'écriture crée quelque chose : son id local part en file
    Applicateur applicateur;
    Lieux lieux;
};

// Parcourue dans cet ordre ; la première entrée qui convient l'emporte.
const std::array<EntreeTable, 12> table{{
    {"POST", "/officine/ventes", true, &applicateurs::vente, Lieux::Vente},
    {"POST", "/officine/ventes/*/reglement", false, &applicateurs::reglementCredit, Lieux::Vente},
    {"POST", "/pharmacies/me/clients", true, &applicateurs::nouveauClient, Lieux::Client},
    {"PATCH", "/pharmacies/me/clients/*", false, &applicateurs::majClient, Lieux::Client},
    {"POST", "/pharmacies/me/catalogue", true, &applicateurs::nouveauProduit, Lieux::Produit},
    {"PATCH", "/pharmacies/me/catalogue/*", false, &applicateurs::majProduit, Lieux::Produit},
    {"POST", "/officine/stock/reception", true, &applicateurs::reception, Lieux::Lot},
    {"POST", "/officine/stock/ajustement", true, &applicateurs::ajustementStock, Lieux::Aucun},
    {"POST", "/officine/caisse/ouvrir", true, &applicateurs::ouvertureCaisse, Lieux::Caisse},
    {"POST", "/officine/caisse/fermer", false, &applicateurs::fermetureCaisse, Lieux::Aucun},
    {"POST", "/officine/fournisseurs", true, &applicateurs::nouveauFournisseur, Lieux::Fournisseur},
    {"PATCH", "/pharmacies/me", false, &applicateurs::majProfil, Lieux::Pharmacie},
}};

// Le chemin entier doit suivre le motif ; un segment variable n'est jamais vide.
std::optional<QStringList> correspondre(const QString &motif, const QString &chemin)
{
    const QStringList attendus = motif.split(QLatin1Char('/'));
    const QStringList segments = chemin.split(QLatin1Char('/'));
    if (attendus.size() != segments.size())
        return std::nullopt;
    QStringList parametres;
    for (qsizetype i = 0; i < attendus.size(); ++i) {
        if (attendus.at(i) == QLatin1String("*")) {
            if (segments.at(i).isEmpty())
                return std::nullopt;
            parametres.append(segments.at(i));
        } else if (attendus.at(i) != segments.at(i)) {
            return std::nullopt;
        }
    }
    return parametres;
}

struct Trouvee
{
    const EntreeTable *entree;
    QStringList parametres;
};

std::optional<Trouvee> trouver(const QString &methode, const QString &chemin)
{
    const QString sansRequete = cheminSansRequete(chemin);
    for (const EntreeTable &entree : table) {
        if (methode != QLatin1String(entree.methode))
            continue;
        if (auto parametres = correspondre(QString::fromLatin1(entree.motif), sansRequete))
            return Trouvee{&entree, std::move(*parametres)};
    }
    return std::nullopt;
}

EntreeApplicateur entreeDe(const Trouvee &trouvee, const std::optional<QJsonValue> &corps, QString localId,
                           QDateTime moment)
{
    EntreeApplicateur entree;
    entree.corps = corps && corps->isObject() ? corps->toObject() : QJsonObject{};
    entree.parametres = trouvee.parametres;
    entree.localId = std::move(localId);
    entree.moment = std::move(moment);
    entree.maintenant = horodatageIso(entree.moment);
    return entree;
}

// Les champs de la réponse du serveur l'emportent ; ceux qu'il ne rend pas (le
// « restant » d'un crédit, l'historique d'une fiche client) restent.
QJsonObject fusionner(QJsonObject cible, const QJsonObject &serveur)
{
    for (auto champ = serveur.begin(); champ != serveur.end(); ++champ)
        cible.insert(champ.key(), champ.value());
    return cible;
}

void fusionnerElement(CacheLecture &cache, const QString &chemin, const QString &id, const QJsonObject &serveur)
{
    cache.patcherElements(chemin, QJsonValue(id), [&](const QJsonObject &e) { return fusionner(e, serveur); });
}

// Une page-objet prend la réponse quand elle décrit la même chose (même id, ou sans id).
void fusionnerObjet(CacheLecture &cache, const QString &chemin, const QString &id, const QJsonObject &serveur)
{
    patcherObjet(cache, chemin, [&](const QJsonObject &objet) {
        const QJsonValue idObjet = objet.value(QLatin1String("id"));
        if (!id.isEmpty() && idObjet.isString() && idObjet.toString() != id)
            return objet;
        return fusionner(objet, serveur);
    });
}

void placerReponse(CacheLecture &cache, Lieux lieux, const QString &id, const QJsonObject &serveur)
{
    switch (lieux) {
    case Lieux::Aucun:
        return;
    case Lieux::Vente:
        fusionnerElement(cache, pages::ventes, id, serveur);
        for (const QString &chemin : cache.listesSousPrefixe(pages::credits)) {
            fusionnerElement(cache, chemin, id, serveur);
            // Le serveur peut dire soldé ce que la copie croyait encore dû.
            if (serveur.contains(QLatin1String("restant")))
                cache.retirerElements(chemin, [&](const QJsonValue &e) {
                    return e.isObject() && e.toObject().value(QLatin1String("id")) == QJsonValue(id)
                        && enMontant(e.toObject().value(QLatin1String("restant"))) <= Montant();
                });
        }
        fusionnerObjet(cache, pages::ventes + QLatin1Char('/') + id, id, serveur);
        return;
    case Lieux::Client:
        for (const QString &chemin : cache.listesSousPrefixe(pages::clients))
            if (cheminSansRequete(chemin) == pages::clients)
                fusionnerElement(cache, chemin, id, serveur);
        fusionnerObjet(cache, pages::clients + QLatin1Char('/') + id, id, serveur);
        return;
    case Lieux::Produit:
        fusionnerElement(cache, pages::catalogue, id, serveur);
        return;
    case Lieux::Lot:
        for (const QString &chemin : cache.listesSousPrefixe(pages::lots))
            fusionnerElement(cache, chemin, id, serveur);
        return;
    case Lieux::Caisse:
        fusionnerObjet(cache, pages::caisse, id, serveur);
        return;
    case Lieux::Fournisseur:
        fusionnerElement(cache, pages::fournisseurs, id, serveur);
        return;
    case Lieux::Pharmacie:
        fusionnerObjet(cache, pages::pharmacie, QString(), serveur);
        return;
    }
}

} // namespace

bool aApplicateurHorsLigne(const QString &methode, const QString &chemin)
{
    return trouver(methode, chemin).has_value();
}

std::optional<ResultatHorsLigne> appliquerHorsLigne(CacheLecture &cache, const QString &methode,
                                                    const QString &chemin,
                                                    const std::optional<QJsonValue> &corps,
                                                    const Horloge &horloge)
{
    const auto trouvee = trouver(methode, chemin);
    if (!trouvee)
        return std::nullopt;

    const EntreeApplicateur entree
        = entreeDe(*trouvee, corps, nouvelIdLocal(), horloge ? horloge() : maintenantSysteme());
    SortieApplicateur sortie = trouvee->entree->applicateur(cache, entree);
    ResultatHorsLigne resultat;
    resultat.reponse = std::move(sortie.reponse);
    resultat.corps = std::move(sortie.corps);
    if (trouvee->entree->creer)
        resultat.localId = entree.localId;
    return resultat;
}

void reappliquerHorsLigne(CacheLecture &cache, const QString &methode, const QString &chemin,
                          const std::optional<QJsonValue> &corps, const std::optional<QString> &localId,
                          const QDateTime &moment)
{
    const auto trouvee = trouver(methode, chemin);
    if (!trouvee)
        return;
    // Une écriture qui ne crée rien n'a pas d'id local gardé : un neuf ne sert qu'à sa réponse.
    trouvee->entree->applicateur(cache, entreeDe(*trouvee, corps, localId.value_or(nouvelIdLocal()), moment));
}

bool appliquerEnLigne(CacheLecture &cache, const QString &methode, const QString &chemin,
                      const std::optional<QJsonValue> &corps, const QJsonValue &reponse, const QDateTime &moment)
{
    const auto trouvee = trouver(methode, chemin);
    if (!trouvee)
        return false;
    const QJsonObject serveur = reponse.isObject() ? reponse.toObject() : QJsonObject{};
    const QJsonValue idServeur = serveur.value(QLatin1String("id"));
    // Une création prend l'id du serveur ; sans lui (réponse non utilisée), un id local neuf
    // que rien ne désigne plus tard (lot, caisse).
    QString id = nouvelIdLocal();
    if (trouvee->entree->creer && idServeur.isString() && !idServeur.toString().isEmpty())
        id = idServeur.toString();
    trouvee->entree->applicateur(cache, entreeDe(*trouvee, corps, id, moment));

    // L'id de ce que la réponse décrit : la création, ou la fiche nommée par le chemin.
    const QString idLieu = trouvee->entree->creer ? id : trouvee->parametres.value(0);
    if (!serveur.isEmpty() && (idLieu.isEmpty() || !idServeur.isString() || idServeur.toString() == idLieu))
        placerReponse(cache, trouvee->entree->lieux, idLieu, serveur);
    return true;
}

PagesPerimees pagesPerimees(const QString &methode, const QString &chemin, const std::optional<QJsonValue> &corps)
{
    // Les commandes n'ont pas d'applicateur : le serveur décide du statut qui suit. Leur
    // liste, la commande et le tableau de bord (compteurs, urgences) ne sont plus vrais.
    const QStringList segments = cheminSansRequete(chemin).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString commande;
    if (segments.size() >= 3 && segments.at(0) == QLatin1String("commandes"))
        commande = segments.at(1); // « /commandes/<id>/statut », « …/lignes »
    else if (segments.size() >= 4 && segments.at(0) == QLatin1String("routage")
             && segments.at(1) == QLatin1String("commandes"))
        commande = segments.at(2); // « /routage/commandes/<id>/confirmer », « …/refuser »
    else if (methode == QLatin1String("POST") && segments == QStringList{QStringLiteral("livraisons"), QStringLiteral("assigner")})
        commande = corps && corps->isObject() ? corps->toObject().value(QLatin1String("commandeId")).toString()
                                              : QString();
    else
        return {};
    PagesPerimees perimees;
    perimees.aRelire = QStringList{QStringLiteral("/commandes"), pages::tableauDeBord};
    perimees.aOublier = perimees.aRelire;
    if (!commande.isEmpty())
        perimees.aOublier.append(QStringLiteral("/commandes/") + commande);
    return perimees;
}

} // namespace cerulia
