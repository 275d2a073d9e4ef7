/*
 * Converts between degrees and pixels of a square world whose side doubles at each zoom level, and
 * builds tile addresses. Both directions take their scale from tailleMonde, so a pixel means
 * nothing without its zoom.
 */
#include "ui/map/projection_mercator.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace cerulia::mercator {

double tailleMonde(int zoom) { return tailleTuile * std::ldexp(1.0, zoom); }

QPointF versPixel(double latitude, double longitude, int zoom)
{
    const double monde = tailleMonde(zoom);
    const double lat = qDegreesToRadians(std::clamp(latitude, -latitudeLimite, latitudeLimite));
    const double x = (longitude + 180.0) / 360.0 * monde;
    // At latitude 0 the asinh term is 0 and y is half the world; clamped to the limit it reaches
    // ±π, so y stays between 0 and monde.
    const double y = (1.0 - std::asinh(std::tan(lat)) / M_PI) / 2.0 * monde;
    return {x, y};
}

void depuisPixel(const QPointF &pixel, int zoom, double &latitude, double &longitude)
{
    const double monde = tailleMonde(zoom);
    longitude = pixel.x() / monde * 360.0 - 180.0;
    // Une carte qu'on a fait tourner d'un tour reste sur la même Terre.
    longitude = std::remainder(longitude, 360.0);
    // std::remainder sends ties to the even multiple: 180 stays 180 but 540 gives -180, the same
    // meridian.
    if (longitude == -180.0)
        longitude = 180.0;
    const double n = M_PI * (1.0 - 2.0 * pixel.y() / monde);
    latitude = std::clamp(qRadiansToDegrees(std::atan(std::sinh(n))), -latitudeLimite, latitudeLimite);
}

QString adresseTuile(const QString &modele, int zoom, int x, int y)
{
    static const char sousDomaines[] = {'a', 'b', 'c'};
    QString base = modele;
    base.replace(QStringLiteral("{s}"), QString(QLatin1Char(sousDomaines[std::abs(x + y) % 3])));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QStringLiteral("%1/%2/%3/%4.png").arg(base).arg(zoom).arg(x).arg(y);
}

} // namespace cerulia::mercator
