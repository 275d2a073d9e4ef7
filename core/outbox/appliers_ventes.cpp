// Applicateurs de la vente, du règlement d'un crédit et de la caisse.

#include "core/outbox/appliers_internes.h"
#include "core/outbox/appliers_outils.h"

#include "core/storage/cache_lecture.h"

#include <QJsonArray>

#include <algorithm>

namespace cerulia::applicateurs {

namespace {

constexpr qsizetype limiteVentes = 100;

// Le prix du produit recopié en texte : un texte tel quel, un nombre en forme courte.
QString prixEnTexte(const QJsonValue &prix)
{
    if (prix.isString())
        return prix.toString();
    if (prix.isDouble())
        return enMontant(prix).texteDecimal();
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

// Quantité d'une ligne en nombre entier d'unités (bornée : jamais de conversion hors plage).
qint64 quantiteEntiere(const QJsonValue &valeur)
{
    return static_cast<qint64>(std::clamp(enNombre(valeur), -1e12, 1e12));
}

// Un compteur d'argent du cache grandit d'un montant exact (écrit en nombre).
QJsonObject ajouter(QJsonObject objet, const QString &champ, Montant increment)
{
    objet.insert(champ, (enMontant(objet.value(champ)) + increment).versJson());
    return objet;
}

// Comme ajouter, seulement quand la caisse porte déjà ce champ : une plateforme qui ne
// donne que les cinq champs de la caisse ne reçoit pas de total partiel inventé ici.
QJsonObject ajouterSiPresent(QJsonObject objet, const QString &champ, Montant increment)
{
    if (!objet.contains(champ))
        return objet;
    return ajouter(std::move(objet), champ, increment);
}

// Règlement d'un enregistrement de vente : le payé grandit, soldé quand plus rien n'est dû.
QJsonObject regler(QJsonObject vente, Montant montant)
{
    const Montant paye = enMontant(vente.value(QLatin1String("montantPaye"))) + montant;
    vente.insert(QLatin1String("montantPaye"), paye.texteDecimal());
    if (enMontant(vente.value(QLatin1String("montantTotal"))) - paye <= Montant())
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

// Deux ventes hors ligne dans la même seconde ne portent pas le même numéro : la seconde
// prend « -2 », la suivante « -3 »… ; la forme usuelle reste celle d'une vente seule dans sa
// seconde. Le dernier numéro donné est tenu dans le cache du poste, dans la transaction de la vente.
QString numeroHorsLigneUnique(CacheLecture &cache, const QString &numero)
{
    const QString chemin = QStringLiteral("/poste/dernier-numero-hors-ligne");
    const auto dernier = objetEnCache(cache, chemin);
    int rang = 1;
    if (dernier && dernier->value(QLatin1String("base")).toString() == numero)
        rang = dernier->value(QLatin1String("rang")).toInt() + 1;
    cache.ecrire(chemin, QJsonObject{{QStringLiteral("base"), numero}, {QStringLiteral("rang"), rang}});
    return rang == 1 ? numero : numero + QLatin1Char('-') + QString::number(rang);
}

// Le corps mis en file, daté du moment où l'écriture a été faite : une caisse ouverte ou
// close hors ligne l'est à ce moment sur le serveur, et chaque vente faite entre-temps
// tombe dans la caisse sous laquelle elle a été faite (et non dans celle d'avant).
QJsonObject avecMoment(const EntreeApplicateur &entree)
{
    QJsonObject corps = entree.corps;
    corps.insert(QLatin1String("effectueLe"), entree.maintenant);
    return corps;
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
    Montant total;
    for (qsizetype i = 0; i < lignesCorps.size(); ++i) {
        const QJsonObject ligne = lignesCorps.at(i).toObject();
        const QJsonValue id = ligne.value(QLatin1String("medicamentId"));
        const auto &produit =
            std::find_if(vendus.begin(), vendus.end(), [&](const ProduitVendu &p) { return p.id == id; })->fiche;
        const QString prixUnitaire =
            produit ? prixEnTexte(produit->value(QLatin1String("prix"))) : QStringLiteral("0");
        const QJsonValue quantite = ligne.value(QLatin1String("quantite"));
        QJsonObject faite{
            {QStringLiteral("id"), entree.localId + QStringLiteral("-l") + QString::number(i)},
            {QStringLiteral("medicamentId"), id},
            {QStringLiteral("libelle"),
             produit ? ouNull(*produit, QStringLiteral("libelle")) : QJsonValue(QStringLiteral("Produit"))},
            {QStringLiteral("prixUnitaire"), prixUnitaire},
            {QStringLiteral("quantite"), ouNull(ligne, QStringLiteral("quantite"))},
        };
        // Le dosage du produit en cache : le ticket fait hors ligne distingue 500 mg et 1 g.
        if (produit && produit->value(QLatin1String("dosage")).isString()
            && !produit->value(QLatin1String("dosage")).toString().isEmpty())
            faite.insert(QStringLiteral("dosage"), produit->value(QLatin1String("dosage")));
        lignes.append(faite);
        total += Montant::lire(QJsonValue(prixUnitaire)) * quantiteEntiere(quantite);
    }

    const bool credit = corps.value(QLatin1String("modePaiement")) == QLatin1String("CREDIT");
    const Montant paye = credit ? enMontant(corps.value(QLatin1String("montantPaye"))) : total;
    const Montant restant = total - paye;

    const QJsonValue clientId = corps.value(QLatin1String("clientId"));
    const auto client = cache.lireElement(pages::clients, clientId);

    const QString numero = numeroHorsLigneUnique(cache, numeroFactureHorsLigne(entree.moment));
    QJsonObject enregistrement{
        {QStringLiteral("id"), entree.localId},
        {QStringLiteral("numeroFacture"), numero},
        {QStringLiteral("modePaiement"), ouNull(corps, QStringLiteral("modePaiement"))},
        {QStringLiteral("statut"), credit ? QStringLiteral("CREDIT") : QStringLiteral("PAYEE")},
        {QStringLiteral("montantTotal"), total.texteDecimal()},
        {QStringLiteral("montantPaye"), paye.texteDecimal()},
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

    if (credit && restant > Montant()) {
        QJsonObject entreeCredit = enregistrement;
        entreeCredit.insert(QLatin1String("restant"), restant.versJson());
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
            return ajouter(fiche, QStringLiteral("creditsEnCours"), std::max(Montant(), restant));
        });

    patcherObjet(cache, pages::tableauDeBord, [&](QJsonObject tableau) {
        QJsonObject duJour = tableau.value(QLatin1String("ventesDuJour")).toObject();
        duJour = ajouter(duJour, QStringLiteral("total"), total);
        duJour = ajouter(duJour, QStringLiteral("nombre"), 1);
        tableau.insert(QLatin1String("ventesDuJour"), duJour);
        return ajouter(tableau, QStringLiteral("creditsEnCours"), restant);
    });

    // La caisse : la vente compte, son argent reçu aussi ; seules les espèces (vente en
    // espèces, acompte d'un crédit) vont au tiroir, la carte et le mobile money à côté.
    const QString mode = corps.value(QLatin1String("modePaiement")).toString();
    const bool especes = mode == QLatin1String("ESPECES") || credit;
    patcherObjet(cache, pages::caisse, [&](QJsonObject caisse) {
        caisse = ajouter(caisse, QStringLiteral("nombreVentes"), 1);
        caisse = ajouter(caisse, QStringLiteral("totalEncaisse"), paye);
        if (especes) {
            caisse = ajouter(caisse, QStringLiteral("totalTheorique"), paye);
            caisse = ajouterSiPresent(caisse, QStringLiteral("totalEspeces"), paye);
        } else if (mode == QLatin1String("CARTE")) {
            caisse = ajouterSiPresent(caisse, QStringLiteral("totalCarte"), paye);
        } else if (mode == QLatin1String("MOBILE_MONEY")) {
            caisse = ajouterSiPresent(caisse, QStringLiteral("totalMobileMoney"), paye);
        }
        return caisse;
    });

    // Le numéro du ticket part avec la vente : le journal le montre à côté de celui du serveur.
    QJsonObject corpsEnFile = avecMoment(entree);
    corpsEnFile.insert(QLatin1String("numeroHorsLigne"), numero);
    return {QJsonObject{{QStringLiteral("id"), entree.localId},
                        {QStringLiteral("montantTotal"), total.texteDecimal()},
                        {QStringLiteral("numeroFacture"), numero}},
            corpsEnFile};
}

SortieApplicateur reglementCredit(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QString idVente = entree.parametres.value(0);
    const QJsonValue id(idVente);
    const Montant montant = enMontant(entree.corps.value(QLatin1String("montant")));

    std::optional<QJsonObject> depuisDetail;

    const auto depuisListe = cache.patcherElement(pages::ventes, id, [&](const QJsonObject &vente) {
        return regler(vente, montant);
    });

    std::optional<QJsonObject> depuisCredits;
    for (const QString &chemin : cache.listesSousPrefixe(pages::credits)) {
        const QList<QJsonObject> reglees = cache.patcherElements(chemin, id, [&](const QJsonObject &credit) {
            QJsonObject reglee = regler(credit, montant);
            reglee.insert(QLatin1String("restant"),
                          std::max(Montant(), enMontant(reglee.value(QLatin1String("restant"))) - montant).versJson());
            return reglee;
        });
        if (!depuisCredits && !reglees.isEmpty())
            depuisCredits = reglees.first();
        // Un crédit soldé quitte la liste, qu'il vienne d'être réglé ou non.
        cache.retirerElements(chemin, [](const QJsonValue &element) {
            return element.isObject() && enMontant(element.toObject().value(QLatin1String("restant"))) <= Montant();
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
                         std::max(Montant(), enMontant(fiche.value(QLatin1String("creditsEnCours"))) - montant).versJson());
            return fiche;
        });

    patcherObjet(cache, pages::tableauDeBord, [&](QJsonObject tableau) {
        tableau.insert(QLatin1String("creditsEnCours"),
                       std::max(Montant(), enMontant(tableau.value(QLatin1String("creditsEnCours"))) - montant).versJson());
        return tableau;
    });

    // Le remboursement est payé au comptoir en espèces : il entre au tiroir.
    patcherObjet(cache, pages::caisse, [&](QJsonObject caisse) {
        caisse = ajouter(caisse, QStringLiteral("totalTheorique"), montant);
        caisse = ajouterSiPresent(caisse, QStringLiteral("totalEspeces"), montant);
        return ajouterSiPresent(caisse, QStringLiteral("totalReglements"), montant);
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
    const Montant fond = enMontant(entree.corps.value(QLatin1String("fondInitial")));
    const QJsonObject caisse{
        {QStringLiteral("id"), entree.localId},
        {QStringLiteral("fondInitial"), fond.texteDecimal()},
        {QStringLiteral("ouvertAt"), entree.maintenant},
        {QStringLiteral("nombreVentes"), 0},
        {QStringLiteral("totalEncaisse"), 0},
        {QStringLiteral("totalTheorique"), fond.versJson()},
        {QStringLiteral("totalEspeces"), 0},
        {QStringLiteral("totalCarte"), 0},
        {QStringLiteral("totalMobileMoney"), 0},
        {QStringLiteral("totalReglements"), 0},
    };
    cache.ecrire(pages::caisse, caisse);
    return {caisse, avecMoment(entree)};
}

SortieApplicateur fermetureCaisse(CacheLecture &cache, const EntreeApplicateur &entree)
{
    // Plus aucune caisse ouverte.
    cache.ecrire(pages::caisse, QJsonValue(QJsonValue::Null));
    return {QJsonObject{{QStringLiteral("id"), entree.localId}, {QStringLiteral("fermeAt"), entree.maintenant}},
            avecMoment(entree)};
}

} // namespace cerulia::applicateurs
