/*
 * Supplies the current UTC time and formats moments, converting first because the Z is literal
 * text.
 */
#include "core/horodatage.h"

#include <QTimeZone>

namespace cerulia {

QDateTime maintenantSysteme()
{
    return QDateTime::currentDateTimeUtc();
}

QString horodatageIso(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace cerulia
