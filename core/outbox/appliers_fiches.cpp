// Applicateurs des fiches : client créé ou modifié, fournisseur créé, profil de la pharmacie.

#include "core/outbox/appliers_internes.h"
#include "core/outbox/appliers_outils.h"

#include "core/storage/cache_lecture.h"

#include <QJsonArray>

namespace cerulia::applicateurs {

namespace {

// Les champs d'un client toujours pris au corps : absents, ils deviennent null.
QJsonObject champsClient(const QJsonObject &corps)
{
    QJsonObject champs;
    // All four keys are written every time, so an edit has to carry the whole form: in majClient,
    // a field left out of the body overwrites the cached one with null.
    for (const char *champ : {"nom", "telephone", "adresse", "notes"})
        champs.insert(QLatin1String(champ), ouNull(corps, QLatin1String(champ)));
    return champs;
}

QJsonObject fusionner(QJsonObject cible, const QJsonObject &champs)
{
    // Keys that champs lacks survive in the target, which is how an edited client keeps its
    // createdAt and the totals of its detail page.
    for (auto champ = champs.begin(); champ != champs.end(); ++champ)
        cible.insert(champ.key(), champ.value());
    return cible;
}

// La liste complète des clients et chaque résultat de recherche (« ?q= »), pas les fiches.
bool estListeClients(const QString &chemin)
{
    // « /pharmacies/me/clients?q=ali » passes, « /pharmacies/me/clients/42 » does not, though both
    // sit under the prefix the callers scan.
    return cheminSansRequete(chemin) == pages::clients;
}

} // namespace

SortieApplicateur nouveauClient(CacheLecture &cache, const EntreeApplicateur &entree)
{
    QJsonObject client = champsClient(entree.corps);
    // A local id offline, but the server's own id when appliquerEnLigne replays the creation with
    // one.
    client.insert(QLatin1String("id"), entree.localId);
    client.insert(QLatin1String("createdAt"), entree.maintenant);

    for (const QString &chemin : cache.listesSousPrefixe(pages::clients))
        if (estListeClients(chemin))
            cache.insererEnTete(chemin, client);

    // The detail page starts from a copy, so the zero totals and the empty sales list stay out of
    // the list entries and the response. Writing it now gives the new client a cached page before
    // any server read.
    QJsonObject detail = client;
    detail.insert(QLatin1String("creditsEnCours"), 0);
    detail.insert(QLatin1String("totalAchats"), 0);
    detail.insert(QLatin1String("ventes"), QJsonArray{});
    cache.ecrire(pages::clients + QLatin1Char('/') + entree.localId, detail);
    return {client, std::nullopt};
}

SortieApplicateur majClient(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QString id = entree.parametres.value(0);
    const QJsonObject champs = champsClient(entree.corps);

    for (const QString &chemin : cache.listesSousPrefixe(pages::clients))
        if (estListeClients(chemin))
            cache.patcherElement(chemin, QJsonValue(id),
                                 [&](const QJsonObject &client) { return fusionner(client, champs); });
    // Only a detail page already in cache is patched; none is built here, since the body lacks the
    // totals and the sales.
    patcherObjet(cache, pages::clients + QLatin1Char('/') + id,
                 [&](const QJsonObject &detail) { return fusionner(detail, champs); });

    QJsonObject reponse = champs;
    reponse.insert(QLatin1String("id"), id);
    return {reponse, std::nullopt};
}

SortieApplicateur nouveauFournisseur(CacheLecture &cache, const EntreeApplicateur &entree)
{
    QJsonObject fournisseur{{QStringLiteral("id"), entree.localId}};
    for (const char *champ : {"nom", "telephone", "adresse"})
        fournisseur.insert(QLatin1String(champ), ouNull(entree.corps, QLatin1String(champ)));
    cache.insererEnTete(pages::fournisseurs, fournisseur);
    return {fournisseur, std::nullopt};
}

SortieApplicateur majProfil(CacheLecture &cache, const EntreeApplicateur &entree)
{
    // Filled from inside the patch and read after it. It stays empty when the profile page is
    // missing or not an object, and the response is then the body alone.
    std::optional<QJsonObject> profil;
    patcherObjet(cache, pages::pharmacie, [&](const QJsonObject &pharmacie) {
        // Body fields go in as they are, so a field left out keeps its cached value, unlike in
        // champsClient.
        profil = fusionner(pharmacie, entree.corps);
        return *profil;
    });
    return {profil ? QJsonValue(*profil) : QJsonValue(entree.corps), std::nullopt};
}

} // namespace cerulia::applicateurs
