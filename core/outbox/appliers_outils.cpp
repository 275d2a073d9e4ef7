/*
 * Turns loosely typed JSON into numbers and text, takes request paths apart, and wraps cache
 * access so that callers get lists or objects instead of raw values. The conversions fall back to
 * 0, null or an empty string instead of failing, so an applier can work from an incomplete body.
 * The cache wrappers keep no state: they check or convert the shape of the data, then hand it to
 * the caller's transformation.
 */
#include "core/outbox/appliers_outils.h"

#include "core/storage/cache_lecture.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace cerulia {

double enNombre(const QJsonValue &valeur)
{
    double nombre = 0;
    switch (valeur.type()) {
    case QJsonValue::Double:
        nombre = valeur.toDouble();
        break;
    case QJsonValue::Bool:
        nombre = valeur.toBool() ? 1 : 0;
        break;
    case QJsonValue::String: {
        // Un texte vide ou blanc vaut 0, comme un texte qui n'est pas un nombre.
        bool ok = false;
        // The C locale reads « 12.5 » the same way whatever the regional settings of the
        // workstation.
        nombre = QLocale::c().toDouble(valeur.toString().trimmed(), &ok);
        if (!ok)
            nombre = 0;
        break;
    }
    default:
        break;
    }
    // « nan » et « inf » passent la lecture C : ils ne sont pas des montants.
    return std::isfinite(nombre) ? nombre : 0;
}

QString texteDecimal(double nombre)
{
    if (!std::isfinite(nombre) || nombre == 0)
        return QStringLiteral("0"); // jamais « -0 »
    return QString::number(nombre, 'f', QLocale::FloatingPointShortest);
}

QString numeroFactureHorsLigne(const QDateTime &moment)
{
    // Built from the given moment alone, so replaying a queued sale with its stored moment gives
    // the same number again, as long as the time zone has not changed.
    return QStringLiteral("HL-")
        + QLocale::c().toString(moment.toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss"));
}

QString cheminSansRequete(const QString &chemin)
{
    const qsizetype debut = chemin.indexOf(QLatin1Char('?'));
    return debut < 0 ? chemin : chemin.left(debut);
}

QString valeurRequete(const QString &chemin, const QString &nom)
{
    const qsizetype debut = chemin.indexOf(QLatin1Char('?'));
    if (debut < 0)
        return {};
    // The part after « ? » is parsed, then decoded: « q=a%20b » gives « a b ».
    const QUrlQuery requete(chemin.mid(debut + 1));
    return requete.queryItemValue(nom, QUrl::FullyDecoded);
}

int patcherListes(CacheLecture &cache, const QString &prefixe, const TransformationListe &transformation)
{
    return cache.patcherListes(prefixe, [&](const QJsonValue &data, const QString &chemin) -> QJsonValue {
        // Relies on the cache passing lists only: toArray would turn any other value into an empty
        // list.
        return transformation(data.toArray(), chemin);
    });
}

bool patcherObjet(CacheLecture &cache, const QString &chemin,
                  const std::function<QJsonObject(const QJsonObject &objet)> &transformation)
{
    bool transforme = false;
    cache.patcher(chemin, [&](const QJsonValue &data) -> QJsonValue {
        if (!data.isObject())
            return data;
        // Set only once an object has been seen, so a false result covers both a missing page and
        // a page of another shape.
        transforme = true;
        return transformation(data.toObject());
    });
    return transforme;
}

std::optional<QJsonObject> objetEnCache(CacheLecture &cache, const QString &chemin)
{
    const auto entree = cache.lire(chemin);
    if (!entree || !entree->data.isObject())
        return std::nullopt;
    return entree->data.toObject();
}

QJsonValue ouNull(const QJsonObject &objet, const QString &champ)
{
    const QJsonValue valeur = objet.value(champ);
    // An explicit null is essential here: inserting an undefined value into a QJsonObject removes
    // the key instead of storing it.
    return valeur.isUndefined() ? QJsonValue(QJsonValue::Null) : valeur;
}

} // namespace cerulia
