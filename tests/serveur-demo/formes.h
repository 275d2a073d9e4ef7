#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

namespace cerulia::tests {

// Vérifie un champ décrit par « chemin:type » ; renvoie l'écart, vide quand le champ convient.
// Chemin : « a.b » pour un objet imbriqué, « l[] » pour le premier élément d'une liste, vide pour
// la racine. Types : t texte, d texte décimal, n nombre, i entier, b booléen, o objet, l liste,
// h horodatage ISO 8601 UTC avec millisecondes, j date AAAA-MM-JJ ; « ? » : ou nul, ou absent.
inline QString ecartChamp(const QJsonValue &racine, const QString &attendu)
{
    const QString chemin = attendu.section(QLatin1Char(':'), 0, 0);
    QString type = attendu.section(QLatin1Char(':'), 1);
    const bool facultatif = type.endsWith(QLatin1Char('?'));
    if (facultatif)
        type.chop(1);
    QJsonValue v = racine;
    for (QString part : chemin.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const bool premier = part.endsWith(QLatin1String("[]"));
        if (premier)
            part.chop(2);
        if (!part.isEmpty())
            v = v.toObject().value(part);
        if (premier) {
            if (!v.isArray() || v.toArray().isEmpty())
                return QStringLiteral("%1 : liste vide ou absente").arg(attendu);
            v = v.toArray().first();
        }
    }
    if (facultatif && (v.isNull() || v.isUndefined()))
        return {};
    static const QRegularExpression h(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"));
    static const QRegularExpression j(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    bool ok = false;
    if (type == QLatin1String("t"))
        ok = v.isString();
    else if (type == QLatin1String("d"))
    {
        v.toString().toDouble(&ok);
        ok = ok && v.isString();
    }
    else if (type == QLatin1String("n"))
        ok = v.isDouble();
    else if (type == QLatin1String("i"))
        ok = v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
    else if (type == QLatin1String("b"))
        ok = v.isBool();
    else if (type == QLatin1String("o"))
        ok = v.isObject();
    else if (type == QLatin1String("l"))
        ok = v.isArray();
    else if (type == QLatin1String("h"))
        ok = v.isString() && h.match(v.toString()).hasMatch();
    else if (type == QLatin1String("j"))
        ok = v.isString() && j.match(v.toString()).hasMatch();
    if (ok)
        return {};
    return QStringLiteral("%1 : valeur %2").arg(attendu, QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)));
}

} // namespace cerulia::tests
