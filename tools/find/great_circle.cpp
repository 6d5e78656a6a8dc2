#include "tools/find/great_circle.h"

#include <cmath>
#include <numbers>

namespace find {

static double radians(double degrees) { return degrees * std::numbers::pi / 180; }

double distance_km(Place from, Place to)
{
    // The haversine form: well conditioned for places close together, where
    // the law of cosines loses its digits.
    double dlat = radians(to.latitude - from.latitude);
    double dlon = radians(to.longitude - from.longitude);
    double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
               std::cos(radians(from.latitude)) * std::cos(radians(to.latitude)) *
                   std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * earth_radius_km * std::asin(std::sqrt(std::fmin(1.0, h)));
}

double initial_bearing(Place from, Place to)
{
    // At a pole the formula sees only rounding in cos(latitude); the answer
    // there is fixed.
    if (from.latitude >= 90)
        return 180;
    if (from.latitude <= -90)
        return 0;
    double lat1 = radians(from.latitude), lat2 = radians(to.latitude);
    double dlon = radians(to.longitude - from.longitude);
    double y = std::sin(dlon) * std::cos(lat2);
    double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dlon);
    double bearing = std::atan2(y, x) * 180 / std::numbers::pi;
    bearing = std::fmod(bearing + 360, 360);
    return bearing >= 360 ? 0 : bearing;
}

}  // namespace find
