/*
 * Reads the coefficients of a spherical-harmonic model of the Earth's magnetic field and works out
 * the field, the compass declination and magnetic bearings from them. load_magnetic_model fills
 * the model, which the other functions only read. compass_declination checks the date, has
 * magnetic_elements sum the model at the place, and gives a declination only where the horizontal
 * field is strong enough; magnetic_bearing then applies it. magnetic_elements itself does not
 * check the date and carries the yearly change on to whatever year it is given.
 */
#include "reception/magnetic.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>
#include <vector>

#include "reception/data_file.h"

namespace reception {

namespace {

// WGS 84, and the model's reference radius (km).
constexpr double ellipsoid_a_km = 6378.137;
constexpr double ellipsoid_f = 1 / 298.257223563;
constexpr double reference_radius_km = 6371.2;

constexpr double degrees = std::numbers::pi / 180;

// Blanks in a row count as one separator and those at either end are skipped, so columns may be
// padded freely. A blank line gives no words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return found;
        size_t end = line.find_first_of(" \t", at);
        found.push_back(line.substr(at, end - at));
        if (end == std::string_view::npos) return found;
        at = end;
    }
}

// Schmidt semi-normalised associated Legendre functions of cos(theta) and
// their derivatives by theta, theta the geocentric colatitude, indexed
// [n][m].  Recurrences in theta keep them exact to the pole's neighbourhood.
struct Legendre {
    // Entries with m above n are never filled and stay 0.
    std::array<std::array<double, magnetic_degree + 1>, magnetic_degree + 1> p{}, dp{};
};

// Works upwards by degree, as each degree is made from the one or two before it. Degree 1 comes
// out as p[1][0] = cos(theta) and p[1][1] = sin(theta), with derivatives -sin(theta) and
// cos(theta).
Legendre legendre(double cos_theta, double sin_theta) {
    Legendre l;
    l.p[0][0] = 1;
    l.dp[0][0] = 0;
    for (int n = 1; n <= magnetic_degree; ++n) {
        // The sectoral term from the one before; degree 1's factor is 1,
        // as the semi-normalisation of order 0 differs from the others'.
        double k = n == 1 ? 1 : std::sqrt((2.0 * n - 1) / (2.0 * n));
        l.p[n][n] = k * sin_theta * l.p[n - 1][n - 1];
        l.dp[n][n] = k * (cos_theta * l.p[n - 1][n - 1] + sin_theta * l.dp[n - 1][n - 1]);
        for (int m = 0; m < n; ++m) {
            double a = 2.0 * n - 1;
            double b = n >= 2 ? std::sqrt(double((n - 1) * (n - 1) - m * m)) : 0;
            double c = std::sqrt(double(n * n - m * m));
            // For m = n - 1 there is no term two degrees down, and b is 0 there as well; the test
            // keeps the index within the triangle that has been filled.
            double p2 = n >= 2 && m <= n - 2 ? l.p[n - 2][m] : 0;
            double dp2 = n >= 2 && m <= n - 2 ? l.dp[n - 2][m] : 0;
            l.p[n][m] = (a * cos_theta * l.p[n - 1][m] - b * p2) / c;
            // The line above differentiated by theta: the product rule on cos(theta) p[n - 1][m]
            // gives the two terms in the inner brackets.
            l.dp[n][m] = (a * (cos_theta * l.dp[n - 1][m] - sin_theta * l.p[n - 1][m]) - b * dp2) / c;
        }
    }
    return l;
}

// To a tenth for the model's own years; a date outside them is rounded away
// from them, so that 2024.999 does not read as 2025.00.
std::string year_text(double year, double (*rounding)(double) = nullptr) {
    char text[32];
    if (rounding)
        std::snprintf(text, sizeof text, "%.2f", rounding(year * 100) / 100);
    else
        std::snprintf(text, sizeof text, "%.1f", year);
    return text;
}

// std::floor and std::ceil are overloaded; these two give year_text a plain function of double to
// point to.
double floor_of(double x) { return std::floor(x); }
double ceil_of(double x) { return std::ceil(x); }

}  // namespace

bool load_magnetic_model(const std::string& data_folder, MagneticModel& model, std::string& error) {
    std::string path = data_folder + "/wmm/WMM.COF";
    std::optional<std::string> text = read_data_file(path, error);
    if (!text) return false;
    auto fault = [&](size_t line, const std::string& what) {
        error = line_fault(path, line, what);
        return false;
    };
    // Filled aside and copied to the caller only at the end, so a file that fails leaves the
    // caller's model as it was.
    MagneticModel read;
    // Tells a coefficient that is absent from one whose value is 0, and catches a row given twice.
    // Rows may come in any order.
    std::array<std::array<bool, magnetic_degree + 1>, magnetic_degree + 1> seen{};
    std::string_view rest = *text;
    size_t line_number = 0;
    bool ended = false;
    while (!rest.empty() && !ended) {
        std::string_view line = take_line(rest);
        ++line_number;
        std::vector<std::string_view> w = words(line);
        if (line_number == 1) {
            std::optional<double> epoch = w.empty() ? std::nullopt : parse_number(w[0]);
            if (!epoch || *epoch < 1900 || *epoch > 2200)
                return fault(1, "not a header that starts with the model's epoch, a decimal year");
            read.epoch = *epoch;
            continue;
        }
        // The coefficients end at a row of 9s.
        if (w.size() == 1 && w[0].find_first_not_of('9') == std::string_view::npos && w[0].size() >= 6) {
            // Ends the loop, so whatever follows the first row of 9s is not looked at.
            ended = true;
            continue;
        }
        if (w.size() != 6) return fault(line_number, std::to_string(w.size()) + " fields, not 6 (n m g h g-dot h-dot)");
        std::optional<double> values[6];
        for (int k = 0; k < 6; ++k)
            if (!(values[k] = parse_number(w[k])))
                return fault(line_number, "\"" + std::string(w[k]) + "\" is not a number");
        double n = *values[0], m = *values[1];
        // The numbers were read as doubles, so "2.0" passes as 2 and "2.5" is refused. The ranges
        // must be checked before the casts below, whose results index the arrays.
        if (n != std::floor(n) || m != std::floor(m) || n < 1 || n > magnetic_degree || m < 0 || m > n)
            return fault(line_number, "degree " + std::string(w[0]) + " and order " + std::string(w[1]) +
                                          " are not a degree 1 to 12 and an order 0 to the degree");
        int ni = int(n), mi = int(m);
        if (seen[ni][mi]) return fault(line_number, "degree " + std::to_string(ni) + " order " +
                                                        std::to_string(mi) + " comes a second time");
        seen[ni][mi] = true;
        read.g[ni][mi] = *values[2];
        read.h[ni][mi] = *values[3];
        read.g_dot[ni][mi] = *values[4];
        read.h_dot[ni][mi] = *values[5];
    }
    // Only an empty file gets here without a line read.
    if (line_number == 0) return fault(1, "not a header that starts with the model's epoch, a decimal year");
    for (int n = 1; n <= magnetic_degree; ++n)
        for (int m = 0; m <= n; ++m)
            if (!seen[n][m]) {
                error = path + ": degree " + std::to_string(n) + " order " + std::to_string(m) +
                        " is missing (the file has " + std::to_string(line_number) + " lines)";
                return false;
            }
    // Comes after the search for missing rows, so a file cut off among the coefficients is
    // reported by the first pair it lacks, and only one cut off after them by this.
    if (!ended) {
        error = path + ": no row of 9s after the coefficients (the file has been cut short)";
        return false;
    }
    model = read;
    return true;
}

// Turns the place into geocentric coordinates, sums the model degree by degree into north, east
// and down parts in that frame, and turns those back to the geodetic vertical. Latitude counts
// north and longitude east as positive; the height is above the ellipsoid.
MagneticElements magnetic_elements(const MagneticModel& model, double latitude_deg, double longitude_deg,
                                   double height_km, double decimal_year) {
    // Geodetic to geocentric spherical coordinates on the ellipsoid.
    double phi = latitude_deg * degrees;
    double lambda = longitude_deg * degrees;
    double e2 = ellipsoid_f * (2 - ellipsoid_f);
    double sin_phi = std::sin(phi), cos_phi = std::cos(phi);
    // The radius of curvature across the meridian: 6378.137 km at the equator, about 6399.594 km
    // at the poles.
    double curvature = ellipsoid_a_km / std::sqrt(1 - e2 * sin_phi * sin_phi);
    double p = (curvature + height_km) * cos_phi;
    double z = (curvature * (1 - e2) + height_km) * sin_phi;
    double r = std::hypot(p, z);
    // The geocentric latitude is nearer the equator than the geodetic one: at 45 degrees and
    // height 0 it is about 44.81.
    double phi_c = std::atan2(z, p);
    // cos(phi_c) is sin(theta).  At a pole it is held just above 0: every
    // term of the east sum carries sin(theta) too, so the quotient below
    // takes its limit there instead of 0/0.
    double sin_theta = std::cos(phi_c), cos_theta = std::sin(phi_c);
    if (sin_theta < 1e-15) sin_theta = 1e-15;

    Legendre l = legendre(cos_theta, sin_theta);
    double t = decimal_year - model.epoch;
    double north_c = 0, east_c = 0, down_c = 0;
    double ratio = reference_radius_km / r;
    double ratio_power = ratio * ratio;  // (a/r)^(n+2), starting at n = 0
    for (int n = 1; n <= magnetic_degree; ++n) {
        // Multiplied before use, so degree 1 gets (a/r)^3.
        ratio_power *= ratio;
        double sum_north = 0, sum_east = 0, sum_down = 0;
        for (int m = 0; m <= n; ++m) {
            // Each coefficient moves in a straight line from the epoch: -29000 nT changing by 10
            // nT a year is -28975 after 2.5 years.
            double g = model.g[n][m] + t * model.g_dot[n][m];
            double h = model.h[n][m] + t * model.h_dot[n][m];
            double cos_ml = std::cos(m * lambda), sin_ml = std::sin(m * lambda);
            double in_phase = g * cos_ml + h * sin_ml;
            // d/d(latitude) is -d/d(theta).
            sum_north += in_phase * l.dp[n][m];
            // The factor m comes from the derivative by longitude, so order 0 adds nothing to the
            // east part.
            sum_east += m * (g * sin_ml - h * cos_ml) * l.p[n][m];
            sum_down += in_phase * l.p[n][m];
        }
        north_c += ratio_power * sum_north;
        east_c += ratio_power * sum_east;
        // Subtracted because the sum gives the outward part of the field, and down is its
        // opposite.
        down_c -= (n + 1) * ratio_power * sum_down;
    }
    east_c /= sin_theta;

    // Back from the geocentric frame to the geodetic one.
    double tilt = phi_c - phi;
    // Both frames share the east axis, so only north and down are mixed, by the angle between the
    // two verticals. On the equator the angle is 0 and they pass unchanged.
    MagneticElements e;
    e.north_nt = north_c * std::cos(tilt) - down_c * std::sin(tilt);
    e.east_nt = east_c;
    e.down_nt = north_c * std::sin(tilt) + down_c * std::cos(tilt);
    e.horizontal_nt = std::hypot(e.north_nt, e.east_nt);
    e.total_nt = std::hypot(e.horizontal_nt, e.down_nt);
    // Positive where the field points east of true north: 20000 nT north and -2000 nT east give
    // about -5.7 degrees.
    e.declination_deg = std::atan2(e.east_nt, e.north_nt) / degrees;
    e.inclination_deg = std::atan2(e.down_nt, e.horizontal_nt) / degrees;
    return e;
}

std::optional<double> compass_declination(const MagneticModel& model, double latitude_deg, double longitude_deg,
                                          double decimal_year, std::string& why_none) {
    double last = model.epoch + magnetic_years;
    // The epoch and the last year themselves are covered. The negated test also refuses a NaN
    // year, as the one on the horizontal part below does for a NaN field.
    if (!(decimal_year >= model.epoch && decimal_year <= last)) {
        why_none = "The magnetic model covers " + year_text(model.epoch) + " to " + year_text(last) + ", and " +
                   year_text(decimal_year, decimal_year < model.epoch ? floor_of : ceil_of) + " is outside it, so there is no magnetic bearing.";
        return std::nullopt;
    }
    // The height is taken as 0, the surface of the ellipsoid.
    MagneticElements e = magnetic_elements(model, latitude_deg, longitude_deg, 0, decimal_year);
    if (!(e.horizontal_nt >= least_compass_horizontal_nt)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Near the magnetic pole the field's horizontal part is %.0f nT, below %.0f nT, too weak "
                      "for a compass, so there is no magnetic bearing.",
                      e.horizontal_nt, least_compass_horizontal_nt);
        why_none = text;
        return std::nullopt;
    }
    // Cleared so that a reason left from an earlier call does not stand beside a valid answer.
    why_none.clear();
    return e.declination_deg;
}

double magnetic_bearing(double true_bearing_deg, double declination_deg) {
    // An eastern declination is subtracted: 10 degrees true with 15 east gives -5, and so 355.
    // fmod keeps the sign of its first argument, so the result can be negative but lies within 360
    // of 0, and adding 360 once is enough.
    double bearing = std::fmod(true_bearing_deg - declination_deg, 360.0);
    if (bearing < 0) bearing += 360;
    // A tiny negative remainder rounds up to 360 itself.
    if (bearing >= 360) bearing = 0;
    return bearing;
}

}  // namespace reception
