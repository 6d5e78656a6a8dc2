// Distances and bearings against cases worked out by hand and against a
// second, independent way of reckoning them: unit vectors in space.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/find/great_circle.h"

namespace {

using find::Place;
constexpr double pi = std::numbers::pi;
constexpr double R = find::earth_radius_km;

struct Vector {
    double x, y, z;
};

Vector unit(Place p)
{
    double lat = p.latitude * pi / 180, lon = p.longitude * pi / 180;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The central angle from the chord between the two points.
double vector_km(Place a, Place b)
{
    Vector u = unit(a), v = unit(b);
    double chord = std::sqrt((u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y) +
                             (u.z - v.z) * (u.z - v.z));
    return 2 * R * std::asin(chord / 2);
}

// The way to the target seen from the start, on its local east and north.
double vector_bearing(Place from, Place to)
{
    double lat = from.latitude * pi / 180, lon = from.longitude * pi / 180;
    Vector east{-std::sin(lon), std::cos(lon), 0};
    Vector north{-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
    Vector t = unit(to);
    double degrees = std::atan2(dot(t, east), dot(t, north)) * 180 / pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Degrees apart on the compass, 0-180.
double compass_gap(double a, double b)
{
    double gap = std::fabs(std::fmod(a - b + 720, 360));
    return std::min(gap, 360 - gap);
}

struct Exact {
    const char* name;
    Place from, to;
    double km;
    double bearing;  // < 0: not checked (same place, antipode)
};

class ExactCase : public testing::TestWithParam<Exact> {};

TEST_P(ExactCase, DistanceAndBearing)
{
    const Exact& c = GetParam();
    EXPECT_NEAR(find::distance_km(c.from, c.to), c.km, 1e-6);
    if (c.bearing >= 0) {
        EXPECT_LT(compass_gap(find::initial_bearing(c.from, c.to), c.bearing), 1e-9)
            << find::initial_bearing(c.from, c.to);
    }
}

// Along the equator and the meridians, distances are arcs of the sphere's
// great circles and the bearings are the four points of the compass.
const double quarter = pi * R / 2, degree = pi * R / 180;
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactCase,
    testing::Values(
        Exact{"equator_east", {0, 0}, {0, 90}, quarter, 90},
        Exact{"equator_west", {0, 0}, {0, -90}, quarter, 270},
        Exact{"meridian_north", {0, 0}, {45, 0}, quarter / 2, 0},
        Exact{"meridian_south", {45, -100}, {-45, -100}, quarter, 180},
        Exact{"same_place", {33.5, -86.8}, {33.5, -86.8}, 0, -1},
        Exact{"antipode", {0, 0}, {0, 180}, 2 * quarter, -1},
        // Across the antimeridian the short way, not round the world.
        Exact{"antimeridian_east", {0, 179.5}, {0, -179.5}, degree, 90},
        Exact{"antimeridian_west", {0, -179.5}, {0, 179.5}, degree, 270},
        Exact{"antimeridian_meridian", {10, 180}, {20, -180}, 10 * degree, 0},
        // From a pole every way is south (north pole) or north (south pole),
        // whatever longitude the pole is given.
        Exact{"from_north_pole", {90, 0}, {0, -86}, quarter, 180},
        Exact{"from_north_pole_other_longitude", {90, 123}, {40, 10}, 50 * degree, 180},
        Exact{"from_south_pole", {-90, 0}, {0, 45}, quarter, 0},
        Exact{"to_north_pole", {30, -97}, {90, 0}, 60 * degree, 0},
        Exact{"to_south_pole", {30, 140}, {-90, 0}, 120 * degree, 180}),
    [](const auto& info) { return std::string(info.param.name); });

struct Pair {
    const char* name;
    Place from, to;
};

class AgainstVectors : public testing::TestWithParam<Pair> {};

TEST_P(AgainstVectors, DistanceAndBearingAgree)
{
    const Pair& c = GetParam();
    double km = vector_km(c.from, c.to);
    EXPECT_NEAR(find::distance_km(c.from, c.to), km, 1e-6 * std::max(1.0, km));
    EXPECT_LT(compass_gap(find::initial_bearing(c.from, c.to), vector_bearing(c.from, c.to)), 1e-6);
    // Back the other way: the same distance.
    EXPECT_NEAR(find::distance_km(c.to, c.from), km, 1e-6 * std::max(1.0, km));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgainstVectors,
    testing::Values(Pair{"birmingham_to_a_tower", {33.52, -86.81}, {33.4842, -86.7969}},
                    Pair{"anchorage_to_honolulu", {61.2181, -149.9003}, {21.3069, -157.8583}},
                    Pair{"maine_to_hawaii", {44.31, -69.78}, {19.72, -155.09}},
                    Pair{"across_the_antimeridian", {52.0, 179.5}, {51.9, -179.2}},
                    Pair{"near_the_pole", {89.9, 10}, {89.8, -170}},
                    Pair{"southern_hemisphere", {-33.87, 151.21}, {-37.81, 144.96}},
                    Pair{"a_metre_apart", {40, -100}, {40.000009, -100}}),
    [](const auto& info) { return std::string(info.param.name); });

// A published pair: Los Angeles (33 deg 57'N, 118 deg 24'W) to New York
// JFK (40 deg 38'N, 73 deg 47'W), 2144 nautical miles (minutes of arc) on a
// true course of 66 degrees.
TEST(GreatCircle, LosAngelesToNewYork)
{
    Place lax{33 + 57.0 / 60, -(118 + 24.0 / 60)}, jfk{40 + 38.0 / 60, -(73 + 47.0 / 60)};
    double arc_minutes = find::distance_km(lax, jfk) / R * 180 / pi * 60;
    EXPECT_NEAR(arc_minutes, 2144, 1);
    EXPECT_NEAR(find::initial_bearing(lax, jfk), 66, 0.5);
}

TEST(GreatCircle, BearingStaysBelow360)
{
    // Due north by a hair west: just under 360, never 360 itself.
    double b = find::initial_bearing({0, 0}, {10, -1e-13});
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 360);
}

}  // namespace
