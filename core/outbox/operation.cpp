/*
 * Converts queued writes and refusals to and from the JSON kept in the local database, and
 * prepares text for replay. A refusal nests its whole operation, so a retry can rebuild it from
 * the stored record. During replay, the two substitution overloads put server ids in place of
 * local ones in the path and body, and the message reader turns an error response into text for
 * the refusal or retry reason.
 */
#include "core/outbox/operation.h"

#include "core/texte_json.h"

#include <QJsonArray>
#include <QStringList>

namespace cerulia {

namespace {

// A missing field or one that is not a string gives an empty string, so loading never fails on it.
QString texte(const QJsonObject &o, const char *champ)
{
    return o.value(QLatin1String(champ)).toString();
}

} // namespace

QJsonObject Operation::versJson() const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("cle"), cle},
                  {QStringLiteral("methode"), methode},
                  {QStringLiteral("chemin"), chemin},
                  {QStringLiteral("proprietaire"), proprietaire},
                  {QStringLiteral("creeLe"), creeLe},
                  {QStringLiteral("tentatives"), tentatives}};
    // An undefined value inserted into a QJsonObject would remove the key, and the operation would
    // reload as having no body. Writing null keeps the body present.
    if (corps)
        o.insert(QStringLiteral("corps"), corps->isUndefined() ? QJsonValue(QJsonValue::Null) : *corps);
    if (localId)
        o.insert(QStringLiteral("localId"), *localId);
    // From here on, fields are written only when they differ from their defaults; reading a
    // missing one gives false, 0 or empty text again.
    if (envoiIncertain)
        o.insert(QStringLiteral("envoiIncertain"), true);
    if (essais > 0)
        o.insert(QStringLiteral("essais"), essais);
    if (!derniereRaison.isEmpty())
        o.insert(QStringLiteral("derniereRaison"), derniereRaison);
    return o;
}

Operation Operation::depuisJson(const QJsonObject &o)
{
    Operation op;
    op.id = texte(o, "id");
    op.cle = texte(o, "cle");
    op.methode = texte(o, "methode");
    op.chemin = texte(o, "chemin");
    // Tests presence, not value: a stored null stays a body, while a missing key means none.
    if (o.contains(QLatin1String("corps")))
        op.corps = o.value(QLatin1String("corps"));
    if (o.value(QLatin1String("localId")).isString())
        op.localId = texte(o, "localId");
    op.proprietaire = texte(o, "proprietaire");
    op.creeLe = texte(o, "creeLe");
    op.tentatives = o.value(QLatin1String("tentatives")).toInt();
    op.envoiIncertain = o.value(QLatin1String("envoiIncertain")).toBool();
    op.essais = o.value(QLatin1String("essais")).toInt();
    op.derniereRaison = texte(o, "derniereRaison");
    return op;
}

QJsonObject Refus::versJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("operation"), operation.versJson()},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("statut"), statut},
                       {QStringLiteral("le"), le}};
}

Refus Refus::depuisJson(const QJsonObject &o)
{
    Refus r;
    r.id = texte(o, "id");
    r.operation = Operation::depuisJson(o.value(QLatin1String("operation")).toObject());
    r.message = texte(o, "message");
    r.statut = o.value(QLatin1String("statut")).toInt();
    r.le = texte(o, "le");
    return r;
}

QString substituerIds(const QString &texte, const TableRemap &table)
{
    QString resultat = texte;
    // Replacements run in key order, each on the result of the one before, and match anywhere in
    // the text, such as an id inside a path.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (resultat.contains(it.key()))
            resultat.replace(it.key(), it.value());
    }
    return resultat;
}

// Rebuilds arrays and objects recursively at any depth; strings go through the text overload.
QJsonValue substituerIds(const QJsonValue &valeur, const TableRemap &table)
{
    if (valeur.isString())
        return substituerIds(valeur.toString(), table);
    if (valeur.isArray()) {
        QJsonArray liste;
        for (const QJsonValue &element : valeur.toArray())
            liste.append(substituerIds(element, table));
        return liste;
    }
    if (valeur.isObject()) {
        // Les clés ne sont jamais remplacées, seulement les valeurs.
        QJsonObject objet;
        const QJsonObject source = valeur.toObject();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            objet.insert(it.key(), substituerIds(it.value(), table));
        return objet;
    }
    // Numbers, booleans and null cannot hold an id.
    return valeur;
}

QString messageRefus(const QJsonValue &data)
{
    // A response that is not an object ends in the empty result, which replay replaces with a text
    // built from the status.
    const QJsonValue message = data.toObject().value(QStringLiteral("message"));
    if (message.isString())
        return message.toString();
    if (message.isArray()) {
        QStringList morceaux;
        for (const QJsonValue &element : message.toArray()) {
            if (element.isString())
                morceaux << element.toString();
            else if (element.isNull() || element.isUndefined())
                morceaux << QString();
            else
                morceaux << QString::fromUtf8(texteJson(element));
        }
        // Null items still count: ["a", null, "b"] gives "a", two spaces, then "b".
        return morceaux.join(QLatin1Char(' '));
    }
    return QString();
}

} // namespace cerulia
