// Applicateurs de la vente, du règlement d'un crédit et de la caisse.

#include "core/outbox/appliers_internes.h"
#include "core/outbox/appliers_outils.h"

#include "core/storage/cache_lecture.h"

#include <QJsonArray>

#include <algorithm>

namespace cerulia::applicateurs {

namespace {

const QString cheminCatalogue = QStringLiteral("/pharmacies/me/catalogue");
const QString cheminPharmacie = QStringLiteral("/pharmacies/me");
const QString cheminClients = QStringLiteral("/pharmacies/me/clients");
const QString cheminVentes = QStringLiteral("/officine/ventes");
const QString cheminCredits = QStringLiteral("/officine/credits");
const QString cheminTableauDeBord = QStringLiteral("/officine/dashboard");
const QString cheminCaisse = QStringLiteral("/officine/caisse/courante");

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

// Stock de chaque produit vendu, pris à sa première ligne ; à 0 il est en rupture.
QJsonArray baisserStocks(QJsonArray produits, const QJsonArray &lignes)
{
    for (qsizetype i = 0; i < produits.size(); ++i) {
        if (!produits.at(i).isObject())
            continue;
        QJsonObject produit = produits.at(i).toObject();
        const QJsonValue id = produit.value(QLatin1String("id"));
        if (id.isUndefined() || id.isNull())
            continue;
        const auto ligne = std::find_if(lignes.begin(), lignes.end(), [&](const QJsonValue &l) {
            return l.toObject().value(QLatin1String("medicamentId")) == id;
        });
        if (ligne == lignes.end())
            continue;
        const double stock = std::max(0.0, enNombre(produit.value(QLatin1String("stock")))
                                               - enNombre(ligne->toObject().value(QLatin1String("quantite"))));
        produit.insert(QLatin1String("stock"), stock);
        if (stock == 0)
            produit.insert(QLatin1String("statut"), QStringLiteral("RUPTURE"));
        produits.replace(i, produit);
    }
    return produits;
}

} // namespace

SortieApplicateur vente(CacheLecture &cache, const EntreeApplicateur &entree)
{
    const QJsonObject &corps = entree.corps;
    const auto pharmacie = objetEnCache(cache, cheminPharmacie);
    const QJsonArray clients = listeEnCache(cache, cheminClients).value_or(QJsonArray{});

    const QJsonArray lignesCorps = corps.value(QLatin1String("lignes")).toArray();

    // Le catalogue n'est lu et réécrit qu'une fois : les prix des lignes sont pris dans
    // la liste d'avant la baisse des stocks, que la vente ne change pas. Absent : vide.
    QJsonArray catalogue;
    cache.patcher(cheminCatalogue, [&](const QJsonValue &data) -> QJsonValue {
        if (!data.isArray())
            return data;
        catalogue = data.toArray();
        return baisserStocks(catalogue, lignesCorps);
    });

    // Lignes, dans l'ordre du corps ; un produit absent du catalogue en cache ne compte pas.
    QJsonArray lignes;
    double total = 0;
    for (qsizetype i = 0; i < lignesCorps.size(); ++i) {
        const QJsonObject ligne = lignesCorps.at(i).toObject();
        const auto produit = trouverParId(catalogue, ligne.value(QLatin1String("medicamentId")));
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
    const auto client = trouverParId(clients, clientId);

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

    patcherListe(cache, cheminVentes, [&](const QJsonArray &ventes) {
        QJsonArray resultat = avecEnTete(enregistrement, ventes);
        while (resultat.size() > limiteVentes)
            resultat.removeLast();
        return resultat;
    });

    cache.ecrire(cheminVentes + QLatin1Char('/') + entree.localId, enregistrement);

    if (credit && restant > 0) {
        QJsonObject entreeCredit = enregistrement;
        entreeCredit.insert(QLatin1String("restant"), restant);
        patcherListes(cache, cheminCredits, [&](const QJsonArray &credits, const QString &chemin) {
            return listeCreditsConcernee(chemin, clientId) ? avecEnTete(entreeCredit, credits) : credits;
        });
    }

    patcherObjet(cache, cheminTableauDeBord, [&](QJsonObject tableau) {
        QJsonObject duJour = tableau.value(QLatin1String("ventesDuJour")).toObject();
        duJour = ajouter(duJour, QStringLiteral("total"), total);
        duJour = ajouter(duJour, QStringLiteral("nombre"), 1);
        tableau.insert(QLatin1String("ventesDuJour"), duJour);
        return ajouter(tableau, QStringLiteral("creditsEnCours"), restant);
    });

    patcherObjet(cache, cheminCaisse, [&](QJsonObject caisse) {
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

    std::optional<QJsonObject> depuisListe;
    std::optional<QJsonObject> depuisCredits;
    std::optional<QJsonObject> depuisDetail;

    patcherListe(cache, cheminVentes, [&](QJsonArray ventes) {
        int rang = 0;
        if (auto trouvee = trouverParId(ventes, id, &rang)) {
            depuisListe = regler(*trouvee, montant);
            ventes.replace(rang, *depuisListe);
        }
        return ventes;
    });

    patcherListes(cache, cheminCredits, [&](const QJsonArray &credits, const QString &) {
        QJsonArray resultat;
        for (const QJsonValue &element : credits) {
            QJsonValue garde = element;
            if (element.isObject() && element.toObject().value(QLatin1String("id")) == id) {
                QJsonObject reglee = regler(element.toObject(), montant);
                reglee.insert(QLatin1String("restant"),
                              std::max(0.0, enNombre(reglee.value(QLatin1String("restant"))) - montant));
                if (!depuisCredits)
                    depuisCredits = reglee;
                garde = reglee;
            }
            // Un crédit soldé quitte la liste, qu'il vienne d'être réglé ou non.
            if (garde.isObject() && enNombre(garde.toObject().value(QLatin1String("restant"))) <= seuilSolde)
                continue;
            resultat.append(garde);
        }
        return resultat;
    });

    patcherObjet(cache, cheminVentes + QLatin1Char('/') + idVente, [&](const QJsonObject &detail) {
        depuisDetail = regler(detail, montant);
        return *depuisDetail;
    });

    patcherObjet(cache, cheminTableauDeBord, [&](QJsonObject tableau) {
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
    cache.ecrire(cheminCaisse, caisse);
    return {caisse, std::nullopt};
}

SortieApplicateur fermetureCaisse(CacheLecture &cache, const EntreeApplicateur &entree)
{
    // Plus aucune caisse ouverte.
    cache.ecrire(cheminCaisse, QJsonValue(QJsonValue::Null));
    return {QJsonObject{{QStringLiteral("id"), entree.localId}, {QStringLiteral("fermeAt"), entree.maintenant}},
            std::nullopt};
}

} // namespace cerulia::applicateurs
