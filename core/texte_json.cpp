#include "core/texte_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cerulia {

QByteArray texteJson(const QJsonValue &valeur)
{
    if (valeur.isObject())
        return QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
    if (valeur.isArray())
        return QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact);
    // Valeur simple : on la sérialise dans une liste d'un élément, sans les crochets.
    const QByteArray liste = QJsonDocument(QJsonArray{valeur.isUndefined() ? QJsonValue() : valeur})
                                 .toJson(QJsonDocument::Compact);
    return liste.mid(1, liste.size() - 2);
}

std::optional<QJsonValue> lireJson(const QByteArray &texte)
{
    QJsonParseError erreur{};
    // Un objet ou une liste se lit tel quel : pas de copie d'un corps de plusieurs Mio.
    const QByteArray debut = texte.left(64).trimmed();
    if (debut.startsWith('{') || debut.startsWith('[')) {
        QJsonDocument doc = QJsonDocument::fromJson(texte, &erreur);
        if (erreur.error != QJsonParseError::NoError)
            return std::nullopt;
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    const QByteArray enveloppe = '[' + texte + ']';
    const QJsonDocument doc = QJsonDocument::fromJson(enveloppe, &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray liste = doc.array();
    // « 1,2 » ou un texte vide ne sont pas une valeur JSON.
    if (liste.size() != 1)
        return std::nullopt;
    return liste.first();
}

} // namespace cerulia
