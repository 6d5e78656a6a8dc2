// Distances and directions over the Earth taken as a sphere of its mean
// radius: within 0.5 % of the distance on the ellipsoid, and a bearing good
// to a fraction of a degree, which is what pointing an antenna needs.
#pragma once

namespace find {

struct Place {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
};

constexpr double earth_radius_km = 6371.0088;  // the IUGG mean radius
constexpr double km_per_mile = 1.609344;       // the international mile

// The great-circle distance between two places, in km.
double distance_km(Place from, Place to);

// The true bearing at `from` of the great circle to `to` (the direction to
// set off in, or to point an antenna), degrees clockwise from north,
// 0 <= bearing < 360.  From the north pole every way is south (180), from
// the south pole north (0).  Meaningless for the same place or its antipode.
double initial_bearing(Place from, Place to);

}  // namespace find
