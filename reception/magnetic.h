// The World Magnetic Model (NOAA and the British Geological Survey): the
// Earth's main field at a place and a date, for turning a true bearing
// into the one a compass shows.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace reception {

// The model's highest degree and order.
constexpr int magnetic_degree = 12;

// The model's years: its epoch and the five years after it.
constexpr double magnetic_years = 5;

// Below this horizontal intensity (nT), near the magnetic poles, a compass
// points nowhere useful and the model's declination is not to be relied on.
constexpr double least_compass_horizontal_nt = 2000;

struct MagneticModel {
    double epoch = 0;  // decimal year
    // By degree n and order m (index [n][m], n from 1): the Schmidt
    // semi-normalised Gauss coefficients at the epoch, nT, and their
    // secular variation, nT a year.
    std::array<std::array<double, magnetic_degree + 1>, magnetic_degree + 1> g{}, h{}, g_dot{}, h_dot{};
};

// The model from `data_folder`/wmm/WMM.COF; false, with the file and what
// is wrong in `error`.
bool load_magnetic_model(const std::string& data_folder, MagneticModel& model, std::string& error);

struct MagneticElements {
    double north_nt, east_nt, down_nt, horizontal_nt, total_nt, declination_deg, inclination_deg;
};

// The field at geodetic latitude/longitude (degrees), height above the
// WGS 84 ellipsoid (km), at `decimal_year`.
MagneticElements magnetic_elements(const MagneticModel& model, double latitude_deg, double longitude_deg,
                                   double height_km, double decimal_year);

// The declination a compass user applies, at the ground: none, with one
// sentence in `why_none`, when the date is outside the model's years
// (2025.0 to 2030.0) or the horizontal intensity is below 2000 nT (near
// the magnetic poles).
std::optional<double> compass_declination(const MagneticModel& model, double latitude_deg, double longitude_deg,
                                          double decimal_year, std::string& why_none);

// The true bearing less the declination, in [0, 360).
double magnetic_bearing(double true_bearing_deg, double declination_deg);

}  // namespace reception
