// What a field means to a viewer: the DTV service threshold of the
// channel's band, the margin above it, and the class of reception with the
// antenna it calls for.
#pragma once

#include <optional>
#include <string_view>

#include "reception/curves.h"

namespace reception {

// The FCC's DTV noise-limited service threshold (its planning factors),
// dBu: VHF-low 28, VHF-high 36, UHF 41 - 20 log10(615 / f), f the
// channel's centre frequency in MHz.
double threshold_dbu(int channel);

// The centre frequency of UHF channel `channel` (14 and up), MHz.
double uhf_centre_mhz(int channel);

// A figure as it is shown, and as a margin is classed: to 0.1, as "%.1f"
// rounds it, and never -0.0.  Print fields, thresholds and margins through
// it so that what is shown and its class agree.
double to_tenth(double value);

enum class Reception { strong, moderate, weak, fringe, none };

// The class of a margin (F(50,90) less the threshold) as shown: strong at
// 20 dB or more, moderate 10 to 20, weak 0 to 10, fringe -10 to 0, none
// below -10 or with no field.  A directional station is one class lower
// (fringe becomes none): the list gives its main lobe's ERP, not which way
// it beams, so its field is a best case.
Reception reception_of(std::optional<double> margin_db, bool directional);

// "strong", "moderate", "weak", "fringe" or "none".
std::string_view reception_name(Reception reception);

// The antenna a class calls for, e.g. "an indoor antenna should do".
std::string_view antenna_advice(Reception reception);

// A station's reception at a place, all of it decided here so that every
// caller shows the same.
struct Prediction {
    Band band;
    std::optional<Fields> fields;  // none past 300 km or with no power
    double threshold_dbu;
    std::optional<double> margin_db;  // F(50,90) less the threshold
    Reception reception;
};

Prediction predict_reception(const CurveTables& tables, int channel, double erp_kw, double haat_m, double distance_km,
                             bool directional);

}  // namespace reception
