/*
 * Converts loosely typed JSON values into C++ ones. lireNombre and texteOuRien do the parsing and
 * return nothing on failure; nombre, entier and texte build on them and turn that failure into 0
 * or empty text.
 */
#include "core/api/lecture_json.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace cerulia::json {

namespace {

std::optional<double> lireNombre(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        // Locale C : « . » décimal ; « 1,500 » n'est pas un nombre.
        static const QLocale c = [] {
            QLocale l = QLocale::c();
            l.setNumberOptions(QLocale::RejectGroupSeparator);
            return l;
        }();
        bool ok = false;
        const double d = c.toDouble(t, &ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

} // namespace

double nombre(const QJsonValue &v)
{
    return lireNombre(v).value_or(0.0);
}

std::optional<double> nombreOuRien(const QJsonValue &v)
{
    return lireNombre(v);
}

int entier(const QJsonValue &v)
{
    // Truncating first lets 2147483647.9 pass the range test as 2147483647, while 3000000000 gives
    // 0. nombre() never returns NaN, which would slip through both comparisons and reach the cast.
    const double d = std::trunc(nombre(v));
    if (d < static_cast<double>(std::numeric_limits<int>::min())
        || d > static_cast<double>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(d);
}

std::optional<QString> texteOuRien(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // Forme la plus courte : 42 et non « 42.0 ».
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

QString texte(const QJsonValue &v)
{
    return texteOuRien(v).value_or(QString());
}

bool booleen(const QJsonValue &v)
{
    return v.isBool() && v.toBool();
}

// Lookups in the empty object return undefined, which the readers above treat as missing, so a
// depuisJson can read its fields without checking the type first.
QJsonObject objet(const QJsonValue &v)
{
    return v.isObject() ? v.toObject() : QJsonObject();
}

} // namespace cerulia::json
