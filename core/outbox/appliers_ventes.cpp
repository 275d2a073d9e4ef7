// Applicateurs de la vente, du règlement d'un crédit et de la caisse.

#include "core/outbox/appliers_internes.h"
#include "core/outbox/appliers_outils.h"

#include "core/storage/cache_lecture.h"

#include <QJsonArray>

#include <algorithm>

namespace cerulia::applicateurs {

namespace {

constexpr qsizetype limiteVentes = 100;
constexpr double seuilSolde = 0.001;

// Le prix du produit recopié en texte : un texte tel quel, un nombre en forme courte.
QString prixEnTexte(const QJsonValue &prix)
{
    if (prix.isString())
        return prix.toString();
    if (prix.isDouble())
        return texteDecimal(prix.toDouble());
    return QStringLiteral("0");
}

// Un texte donné par le corps, sinon rien (les formulaires omettent les champs vides).
bool estRenseigne(const QJsonValue &valeur)
{
    return !valeur.isUndefined() && !valeur.isNull()
        && !(valeur.isString() && valeur.toString().isEmpty());
}

QJsonValue premierRenseigne(const QJsonValue &a, const QJsonValue &b)
{
    if (estRenseigne(a))
        return a;
    if (estRenseigne(b))
        return b;
    return QJsonValue(QJsonValue::Null);
}

QJsonObject extrait(const QJsonObject &source, std::initializer_list<const char *> champs)
{
    QJsonObject resultat;
    for (const char *champ : champs)
        resultat.insert(QLatin1String(champ), ouNull(source, QLatin1String(champ)));
    return resultat;
}

// Une liste de crédits concerne ce client quand elle n'est filtrée sur aucun client,
// ou sur celui-là.
bool listeCreditsConcernee(const QString &chemin, const QJsonValue &clientId)
{
    const QString filtre = valeurRequete(chemin, QStringLiteral("clientId"));
    return filtre.isEmpty() || (clientId.isString() && filtre == clientId.toString());
}

QJsonObject ajouter(QJsonObject objet, const QString &champ, double increment)
{
    objet.insert(champ, enNombre(objet.value(champ)) + increment);
    return objet;
}

// Règlement d'un enregistrement de vente : le payé grandit, soldé à 0,001 près.
QJsonObject regler(QJsonObject vente, double montant)
{
    const double paye = enNombre(vente.value(QLatin1String("montantPaye"))) + montant;
    vente.insert(QLatin1String("montantPaye"), texteDecimal(paye));
    if (enNombre(vente.value(QLatin1String("montantTotal"))) - paye <= seuilSolde)
        vente.insert(QLatin1String("statut"), QStringLiteral("PAYEE"));
    return vente;
}

// Le stock d'un produit vendu baisse de la quantité de sa première ligne ; à 0 il est en rupture.
QJsonObject baisserStock(QJsonObject produit, double quantite)
{
    const double stock = std::max(0.0, enNombre(produit.value(QLatin1String("stock"))) - quantite);
    produit.insert(QLatin1String("stock"), stock);
    if (stock == 0)
        produit.insert(QLatin1String("statut"), QStringLiteral("RUPTURE"));
    return produit;
}

// Un produit vendu : son id, la quantité de sa première ligne, sa fiche en cache avant la vente.
struct ProduitVendu
{
    QJsonValue id;
    double quantite;
    std::optional<QJsonObject> fiche;
};

} // namespace

SortieApplicateur vente(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QJsonObject &corps = entree.corps;
    const auto pharmacie = objetEnCache(cache, pages::pharmacie);
    const QJsonArray lignesCorps = corps.value(QLatin1String("lignes")).toArray();

    // Chaque produit vendu, avec la quantité de sa première ligne.
    std::vector<ProduitVendu> vendus;
    for (const QJsonValue &l : lignesCorps) {
        const QJsonObject ligne = l.toObject();
        const QJsonValue id = ligne.value(QLatin1String("medicamentId"));
        if (std::none_of(vendus.begin(), vendus.end(), [&](const ProduitVendu &p) { return p.id == id; }))
            vendus.push_back({id, enNombre(ligne.value(QLatin1String("quantite"))), std::nullopt});
    }
    // Seules les fiches des produits vendus sont lues et réécrites, pas le catalogue entier.
    // Chaque fiche du produit (le catalogue peut le porter deux fois) voit son stock
    // baisser ; les lignes prennent la première, telle qu'avant la baisse (les prix n'en
    // dépendent pas). Catalogue absent : aucune fiche.
    for (ProduitVendu &p : vendus)
        cache.patcherElements(pages::catalogue, p.id, [&](const QJsonObject &produit) {
            if (!p.fiche)
                p.fiche = produit;
            return baisserStock(produit, p.quantite);
        });

    // Lignes, dans l'ordre du corps ; un produit absent du catalogue en cache ne compte pas.
    QJsonArray lignes;
    double total = 0;
    for (qsizetype i = 0; i < lignesCorps.size(); ++i) {
        const QJsonObject ligne = lignesCorps.at(i).toObject();
        const QJsonValue id = ligne.value(QLatin1String("medicamentId"));
        const auto &produit =
            std::find_if(vendus.begin(), vendus.end(), [&](const ProduitVendu &p) { return p.id == id; })->fiche;
        const QString prixUnitaire =
            produit ? prixEnTexte(produit->value(QLatin1String("prix"))) : QStringLiteral("0");
        const QJsonValue quantite = ligne.value(QLatin1String("quantite"));
        lignes.append(QJsonObject{
            {QStringLiteral("id"), entree.localId + QStringLiteral("-l") + QString::number(i)},
            {QStringLiteral("libelle"),
             produit ? ouNull(*produit, QStringLiteral("libelle")) : QJsonValue(QStringLiteral("Produit"))},
            {QStringLiteral("prixUnitaire"), prixUnitaire},
            {QStringLiteral("quantite"), ouNull(ligne, QStringLiteral("quantite"))},
        });
        total += enNombre(prixUnitaire) * enNombre(quantite);
    }

    const bool credit = corps.value(QLatin1String("modePaiement")) == QLatin1String("CREDIT");
    const double paye = credit ? enNombre(corps.value(QLatin1String("montantPaye"))) : total;
    const double restant = total - paye;

    const QJsonValue clientId = corps.value(QLatin1String("clientId"));
    const auto client = cache.lireElement(pages::clients, clientId);

    const QString numero = numeroFactureHorsLigne(entree.moment);
    QJsonObject enregistrement{
        {QStringLiteral("id"), entree.localId},
        {QStringLiteral("numeroFacture"), numero},
        {QStringLiteral("modePaiement"), ouNull(corps, QStringLiteral("modePaiement"))},
        {QStringLiteral("statut"), credit ? QStringLiteral("CREDIT") : QStringLiteral("PAYEE")},
        {QStringLiteral("montantTotal"), texteDecimal(total)},
        {QStringLiteral("montantPaye"), texteDecimal(paye)},
        {QStringLiteral("clientNom"),
         premierRenseigne(corps.value(QLatin1String("clientNom")),
                          client ? client->value(QLatin1String("nom")) : QJsonValue())},
        {QStringLiteral("clientTelephone"),
         premierRenseigne(corps.value(QLatin1String("clientTelephone")),
                          client ? client->value(QLatin1String("telephone")) : QJsonValue())},
        {QStringLiteral("createdAt"), entree.maintenant},
        {QStringLiteral("client"),
         client ? QJsonValue(extrait(*client, {"id", "nom", "telephone", "adresse"}))
                : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("pharmacie"),
         pharmacie ? QJsonValue(extrait(*pharmacie, {"nom", "adresse", "telephone", "email",
                                                     "numeroAutorisation"}))
                   : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("lignes"), lignes},
    };

    cache.insererEnTete(pages::ventes, enregistrement, limiteVentes);

    cache.ecrire(pages::ventes + QLatin1Char('/') + entree.localId, enregistrement);

    if (credit && restant > 0) {
        QJsonObject entreeCredit = enregistrement;
        entreeCredit.insert(QLatin1String("restant"), restant);
        for (const QString &chemin : cache.listesSousPrefixe(pages::credits))
            if (listeCreditsConcernee(chemin, clientId))
                cache.insererEnTete(chemin, entreeCredit);
    }

    // La fiche du client montre la vente dans son historique, et ce qu'il doit encore.
    if (clientId.isString() && !clientId.toString().isEmpty())
        patcherObjet(cache, pages::clients + QLatin1Char('/') + clientId.toString(), [&](QJsonObject fiche) {
            QJsonArray historique = fiche.value(QLatin1String("ventes")).toArray();
            historique.prepend(enregistrement);
            fiche.insert(QLatin1String("ventes"), historique);
            fiche = ajouter(fiche, QStringLiteral("totalAchats"), total);
            return ajouter(fiche, QStringLiteral("creditsEnCours"), std::max(0.0, restant));
        });

    patcherObjet(cache, pages::tableauDeBord, [&](QJsonObject tableau) {
        QJsonObject duJour = tableau.value(QLatin1String("ventesDuJour")).toObject();
        duJour = ajouter(duJour, QStringLiteral("total"), total);
        duJour = ajouter(duJour, QStringLiteral("nombre"), 1);
        tableau.insert(QLatin1String("ventesDuJour"), duJour);
        return ajouter(tableau, QStringLiteral("creditsEnCours"), restant);
    });

    patcherObjet(cache, pages::caisse, [&](QJsonObject caisse) {
        caisse = ajouter(caisse, QStringLiteral("nombreVentes"), 1);
        caisse = ajouter(caisse, QStringLiteral("totalEncaisse"), paye);
        return ajouter(caisse, QStringLiteral("totalTheorique"), paye);
    });

    // Le corps mis en file date la vente sur le serveur au moment où elle a été faite.
    QJsonObject corpsEnFile = corps;
    corpsEnFile.insert(QLatin1String("effectueLe"), entree.maintenant);
    return {QJsonObject{{QStringLiteral("id"), entree.localId},
                        {QStringLiteral("montantTotal"), texteDecimal(total)},
                        {QStringLiteral("numeroFacture"), numero}},
            corpsEnFile};
}

SortieApplicateur reglementCredit(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QString idVente = entree.parametres.value(0);
    const QJsonValue id(idVente);
    const double montant = enNombre(entree.corps.value(QLatin1String("montant")));

    std::optional<QJsonObject> depuisDetail;

    const auto depuisListe = cache.patcherElement(pages::ventes, id, [&](const QJsonObject &vente) {
        return regler(vente, montant);
    });

    std::optional<QJsonObject> depuisCredits;
    for (const QString &chemin : cache.listesSousPrefixe(pages::credits)) {
        const QList<QJsonObject> reglees = cache.patcherElements(chemin, id, [&](const QJsonObject &credit) {
            QJsonObject reglee = regler(credit, montant);
            reglee.insert(QLatin1String("restant"),
                          std::max(0.0, enNombre(reglee.value(QLatin1String("restant"))) - montant));
            return reglee;
        });
        if (!depuisCredits && !reglees.isEmpty())
            depuisCredits = reglees.first();
        // Un crédit soldé quitte la liste, qu'il vienne d'être réglé ou non.
        cache.retirerElements(chemin, [](const QJsonValue &element) {
            return element.isObject() && enNombre(element.toObject().value(QLatin1String("restant"))) <= seuilSolde;
        });
    }

    patcherObjet(cache, pages::ventes + QLatin1Char('/') + idVente, [&](const QJsonObject &detail) {
        depuisDetail = regler(detail, montant);
        return *depuisDetail;
    });

    // La fiche du client : la vente réglée dans son historique (plus de badge « crédit »
    // une fois soldée) et ce qu'il doit encore.
    const std::optional<QJsonObject> &reglee = depuisDetail ? depuisDetail : depuisListe ? depuisListe : depuisCredits;
    const QJsonValue clientId = reglee ? reglee->value(QLatin1String("client")).toObject().value(QLatin1String("id"))
                                       : QJsonValue();
    if (clientId.isString() && !clientId.toString().isEmpty())
        patcherObjet(cache, pages::clients + QLatin1Char('/') + clientId.toString(), [&](QJsonObject fiche) {
            QJsonArray historique = fiche.value(QLatin1String("ventes")).toArray();
            for (auto v = historique.begin(); v != historique.end(); ++v)
                if (v->toObject().value(QLatin1String("id")) == id)
                    *v = regler(v->toObject(), montant);
            fiche.insert(QLatin1String("ventes"), historique);
            fiche.insert(QLatin1String("creditsEnCours"),
                         std::max(0.0, enNombre(fiche.value(QLatin1String("creditsEnCours"))) - montant));
            return fiche;
        });

    patcherObjet(cache, pages::tableauDeBord, [&](QJsonObject tableau) {
        tableau.insert(QLatin1String("creditsEnCours"),
                       std::max(0.0, enNombre(tableau.value(QLatin1String("creditsEnCours"))) - montant));
        return tableau;
    });

    if (depuisDetail)
        return {*depuisDetail, std::nullopt};
    if (depuisListe)
        return {*depuisListe, std::nullopt};
    if (depuisCredits)
        return {*depuisCredits, std::nullopt};
    return {QJsonObject{{QStringLiteral("id"), idVente}}, std::nullopt};
}

SortieApplicateur ouvertureCaisse(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const double fond = enNombre(entree.corps.value(QLatin1String("fondInitial")));
    const QJsonObject caisse{
        {QStringLiteral("id"), entree.localId},
        {QStringLiteral("fondInitial"), texteDecimal(fond)},
        {QStringLiteral("ouvertAt"), entree.maintenant},
        {QStringLiteral("nombreVentes"), 0},
        {QStringLiteral("totalEncaisse"), 0},
        {QStringLiteral("totalTheorique"), fond},
    };
    cache.ecrire(pages::caisse, caisse);
    return {caisse, std::nullopt};
}

SortieApplicateur fermetureCaisse(CacheLecture &cache, const EntreeApplicateur &entree)
{
    // Plus aucune caisse ouverte.
    cache.ecrire(pages::caisse, QJsonValue(QJsonValue::Null));
    return {QJsonObject{{QStringLiteral("id"), entree.localId}, {QStringLiteral("fermeAt"), entree.maintenant}},
            std::nullopt};
}

} // namespace cerulia::applicateurs
