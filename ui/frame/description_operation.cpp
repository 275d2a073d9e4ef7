/*
 * Puts a write operation into one French line for the user, from its method, path and JSON body.
 * Two parallel rule chains test the path and the first match wins: descriptionOperation needs no
 * cache and carries the date, while descriptionEnAttente leaves the date out and looks up missing
 * names through the LectureCache callback. Helpers in the unnamed namespaces read body fields,
 * look up cached items and quote names, falling back to generic words when something is absent.
 * recuOperation stands apart and finds the receipt number of a sale. Nothing here keeps state, so
 * the functions can be called in any order.
 */
#include "ui/frame/description_operation.h"

#include "core/outbox/appliers_outils.h"
#include "core/outbox/operation.h"
#include "ui/widgets/formats.h"

#include <QJsonArray>
#include <QDateTime>
#include <QJsonObject>

namespace cerulia {

namespace {

// Champ texte du corps, vide quand il manque ou n'est pas un texte.
QString champ(const QJsonObject &corps, const char *nom)
{
    return corps.value(QLatin1String(nom)).toString();
}

// The three-argument arg() fills all markers in one pass, so a name that itself contains "%3"
// stays as typed. The guillemets are kept even around an empty name, unlike entreGuillemets below.
QString nomme(const char *debut, const QString &nom, const QString &date)
{
    return QStringLiteral("%1 « %2 » (%3)").arg(QString::fromUtf8(debut), nom, date);
}

} // namespace

QString recuOperation(const Operation &op)
{
    // Both the method and the exact path must match. Any other operation gives an empty string,
    // which the caller reads as "no receipt line to show".
    if (op.methode != QLatin1String("POST") || op.chemin != QLatin1String("/officine/ventes"))
        return {};
    // Le numéro mis en file avec la vente ; pour une vente mise en file avant lui, celui que
    // l'écriture hors ligne a tiré du même moment.
    const QString enFile = op.corps ? op.corps->toObject().value(QLatin1String("numeroHorsLigne")).toString() : QString();
    if (!enFile.isEmpty())
        return QStringLiteral("Reçu ") + enFile;
    // Fallback for a body without the number: it is computed again from the creation time, so
    // creeLe must parse as an ISO date. An unreadable time gives an empty result rather than a
    // wrong number.
    const QDateTime moment = QDateTime::fromString(op.creeLe, Qt::ISODateWithMs);
    return moment.isValid() ? QStringLiteral("Reçu ") + numeroFactureHorsLigne(moment) : QString();
}

// Describes only the wrapped operation; the server's message in the refusal is not part of this
// text.
QString descriptionOperation(const Refus &refus)
{
    return descriptionOperation(refus.operation);
}

QString descriptionOperation(const Operation &op)
{
    const QString date = formaterDateHeure(op.creeLe);
    const QJsonObject corps = op.corps ? op.corps->toObject() : QJsonObject();
    const QString &c = op.chemin;
    auto est = [&c](const char *chemin) { return c == QLatin1String(chemin); };
    auto commencePar = [&c](const char *debut) { return c.startsWith(QLatin1String(debut)); };

    // The method counts only for this path. A request to it with another verb matches no later
    // rule and ends in the generic line at the bottom.
    if (op.methode == QLatin1String("POST") && est("/officine/ventes"))
        return QStringLiteral("Vente du %1").arg(date);
    // Tested by suffix because the sale id sits in the middle of the path. Keep it ahead of the
    // prefix rules, which would otherwise win for a path that satisfies both.
    if (c.endsWith(QLatin1String("/reglement")))
        return QStringLiteral("Règlement de crédit du %1").arg(date);
    if (est("/pharmacies/me/clients"))
        return nomme("Nouveau client", champ(corps, "nom"), date);
    // The trailing slash separates the two client rules: the bare collection path is a creation,
    // anything below it is a change to an existing client. The catalogue rules work the same way.
    if (commencePar("/pharmacies/me/clients/"))
        return QStringLiteral("Modification d'un client (%1)").arg(date);
    if (est("/pharmacies/me/catalogue"))
        return nomme("Nouveau produit", champ(corps, "libelle"), date);
    if (commencePar("/pharmacies/me/catalogue/"))
        return QStringLiteral("Modification d'un produit (%1)").arg(date);
    if (est("/officine/stock/reception"))
        return QStringLiteral("Réception de stock du %1").arg(date);
    if (est("/officine/stock/ajustement"))
        return QStringLiteral("Ajustement de stock du %1").arg(date);
    if (est("/officine/caisse/ouvrir"))
        return QStringLiteral("Ouverture de caisse du %1").arg(date);
    if (est("/officine/caisse/fermer"))
        return QStringLiteral("Clôture de caisse du %1").arg(date);
    if (est("/officine/fournisseurs"))
        return nomme("Nouveau fournisseur", champ(corps, "nom"), date);
    // Last resort, showing the raw method and path. The single-pass arg() matters here too: a
    // percent-encoded path such as "a%20b" is not taken for a marker.
    return QStringLiteral("%1 %2 (%3)").arg(op.methode, c, date);
}

namespace {

// Le montant du corps (un nombre, ou un texte décimal).
std::optional<Montant> montantDuCorps(const QJsonObject &corps, const char *nom)
{
    return Montant::depuisJson(corps.value(QLatin1String(nom)));
}

// A JSON number is written with at most 12 significant digits, which hides binary noise: 12 gives
// "12", 2.5 gives "2.5" and 0.1 + 0.2 gives "0.3". A text is returned as is, and a missing value
// gives an empty string.
QString quantite(const QJsonValue &v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 12);
    return v.toString();
}

// Every cache lookup goes through here because calling an empty std::function throws. Without a
// cache or an id the answer is nullopt, the same as for an item not found, so callers have a
// single fallback to handle.
std::optional<QJsonObject> element(const LectureCache &cache, const char *chemin, const QString &id)
{
    if (!cache || id.isEmpty())
        return std::nullopt;
    return cache(QString::fromLatin1(chemin), id);
}

// « Paracétamol comprimé 500 mg » : libellé et dosage du produit en cache.
QString nomProduit(const LectureCache &cache, const QString &id)
{
    const auto produit = element(cache, "/pharmacies/me/catalogue", id);
    if (!produit)
        return QStringLiteral("produit inconnu");
    const QString libelle = produit->value(QLatin1String("libelle")).toString();
    const QString dosage = produit->value(QLatin1String("dosage")).toString().trimmed();
    // The dosage is added only when the label does not already contain it: "Paracétamol" with "500
    // mg" becomes "Paracétamol 500 mg", while "Paracétamol 500 mg" stays unchanged.
    return dosage.isEmpty() || libelle.contains(dosage) ? libelle : libelle + QLatin1Char(' ') + dosage;
}

// Le client d'une vente à crédit en cache (crédits, sinon journal des ventes).
QString clientDeVente(const LectureCache &cache, const QString &venteId)
{
    // An entry found without any name does not end the search; the second list is still tried.
    // Within one entry, the linked client's name wins over the typed clientNom.
    for (const char *liste : {"/officine/credits", "/officine/ventes"}) {
        if (const auto vente = element(cache, liste, venteId)) {
            const QString nom = vente->value(QLatin1String("client")).toObject().value(QLatin1String("nom")).toString();
            if (!nom.isEmpty())
                return nom;
            const QString saisi = vente->value(QLatin1String("clientNom")).toString();
            if (!saisi.isEmpty())
                return saisi;
        }
    }
    return {};
}

// "/pharmacies/me/clients/c42" gives "c42". A path ending in a slash gives an empty id, which
// element() turns into "not found".
QString dernierSegment(const QString &chemin)
{
    return chemin.section(QLatin1Char('/'), -1);
}

QString entreGuillemets(const QString &debut, const QString &nom)
{
    return nom.isEmpty() ? debut : QStringLiteral("%1 « %2 »").arg(debut, nom);
}

} // namespace

// Rule order matters as in descriptionOperation. For clients and products a name in the body wins
// over the cached one, since it is what the operation is about to write.
QString descriptionEnAttente(const Operation &op, const LectureCache &cache)
{
    const QJsonObject corps = op.corps ? op.corps->toObject() : QJsonObject();
    const QString &c = op.chemin;
    auto est = [&c](const char *chemin) { return c == QLatin1String(chemin); };
    auto commencePar = [&c](const char *debut) { return c.startsWith(QLatin1String(debut)); };

    if (op.methode == QLatin1String("POST") && est("/officine/ventes")) {
        // « Vente : 2 × Paracétamol 500 mg, 1 × Amoxicilline 1 g — Mariama Diallo »
        const QJsonArray lignes = corps.value(QLatin1String("lignes")).toArray();
        QStringList articles;
        // At most three articles are named so the line stays short. A sale of five lines shows the
        // first three followed by ", …".
        for (qsizetype i = 0; i < lignes.size() && i < 3; ++i) {
            const QJsonObject l = lignes.at(i).toObject();
            articles << QStringLiteral("%1 × %2").arg(quantite(l.value(QLatin1String("quantite"))),
                                                       nomProduit(cache, l.value(QLatin1String("medicamentId")).toString()));
        }
        QString texte = QStringLiteral("Vente");
        if (!articles.isEmpty())
            texte += QStringLiteral(" : ") + articles.join(QStringLiteral(", "))
                     + (lignes.size() > 3 ? QStringLiteral(", …") : QString());
        // The typed name comes first, then the cached record for clientId. If both are missing,
        // the text ends after the articles, without a dash.
        QString client = champ(corps, "clientNom");
        if (client.isEmpty()) {
            if (const auto fiche = element(cache, "/pharmacies/me/clients", champ(corps, "clientId")))
                client = fiche->value(QLatin1String("nom")).toString();
        }
        return client.isEmpty() ? texte : texte + QStringLiteral(" — ") + client;
    }
    if (c.endsWith(QLatin1String("/reglement"))) {
        // Takes the next-to-last segment: a path ending in "/v7/reglement" gives "v7", whatever
        // comes before it.
        const QString venteId = c.section(QLatin1Char('/'), -2, -2);
        const auto montant = montantDuCorps(corps, "montant");
        QString texte = montant ? QStringLiteral("Règlement de ") + formaterMontant(*montant) : QStringLiteral("Règlement de crédit");
        const QString client = clientDeVente(cache, venteId);
        return client.isEmpty() ? texte : texte + QStringLiteral(" — ") + client;
    }
    if (est("/pharmacies/me/clients"))
        return entreGuillemets(QStringLiteral("Nouveau client"), champ(corps, "nom"));
    if (commencePar("/pharmacies/me/clients/")) {
        const auto fiche = element(cache, "/pharmacies/me/clients", dernierSegment(c));
        const QString nom = champ(corps, "nom").isEmpty() && fiche ? fiche->value(QLatin1String("nom")).toString()
                                                                   : champ(corps, "nom");
        return nom.isEmpty() ? QStringLiteral("Modification d'un client") : entreGuillemets(QStringLiteral("Client"), nom);
    }
    if (est("/pharmacies/me/catalogue"))
        return entreGuillemets(QStringLiteral("Nouveau produit"), champ(corps, "libelle"));
    if (commencePar("/pharmacies/me/catalogue/")) {
        // The leading slash makes segment 0 empty, so in "/pharmacies/me/catalogue/p9" the id is
        // segment 4. Counting from the front still finds "p9" when the path continues after it,
        // which dernierSegment would not.
        const QString id = c.section(QLatin1Char('/'), 4, 4);
        const QString nom = champ(corps, "libelle").isEmpty() ? nomProduit(cache, id) : champ(corps, "libelle");
        return entreGuillemets(QStringLiteral("Produit"), nom) + QStringLiteral(" : modification");
    }
    if (est("/officine/stock/reception")) {
        QString texte = QStringLiteral("Réception : %1 × %2")
                            .arg(quantite(corps.value(QLatin1String("quantite"))),
                                 nomProduit(cache, champ(corps, "medicamentId")));
        if (!champ(corps, "numeroLot").isEmpty())
            texte += QStringLiteral(", lot ") + champ(corps, "numeroLot");
        return texte;
    }
    if (est("/officine/stock/ajustement"))
        return QStringLiteral("Ajustement de stock : %1 ramené à %2")
            .arg(nomProduit(cache, champ(corps, "medicamentId")), quantite(corps.value(QLatin1String("nouvelleQuantite"))));
    if (est("/officine/caisse/ouvrir"))
        return QStringLiteral("Ouverture de caisse");
    if (est("/officine/caisse/fermer"))
        return QStringLiteral("Clôture de caisse");
    if (est("/officine/fournisseurs"))
        return entreGuillemets(QStringLiteral("Nouveau fournisseur"), champ(corps, "nom"));
    // An exact comparison, so it cannot swallow the longer paths under "/pharmacies/me/".
    if (est("/pharmacies/me"))
        return QStringLiteral("Profil de la pharmacie");
    if (commencePar("/pharmacies/me/logo"))
        return QStringLiteral("Logo de la pharmacie");
    // Segment 3 is the order's id: "/officine/commandes/c5/x" gives "Commande c5".
    if (commencePar("/officine/commandes/"))
        return QStringLiteral("Commande ") + c.section(QLatin1Char('/'), 3, 3);
    return QStringLiteral("Opération %1 %2").arg(op.methode, c);
}

} // namespace cerulia
