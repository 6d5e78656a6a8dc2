/*
 * Turns a station's predicted field into a margin over its channel's threshold, then into a class
 * of reception and a line of antenna advice. predict_reception drives the chain: it gets the
 * fields from the curve tables, takes the threshold from F(50,90) and has reception_of class the
 * difference. The functions share only constants, so no call depends on an earlier one.
 */
#include "reception/service.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace reception {

namespace {

// The FCC's planning factors: the thresholds, and the UHF threshold's
// reference frequency.
constexpr double vhf_low_threshold_dbu = 28;
constexpr double vhf_high_threshold_dbu = 36;
constexpr double uhf_threshold_dbu = 41;
constexpr double uhf_reference_mhz = 615;

// Channel 14 is 470-476 MHz; each channel above it 6 MHz higher.
constexpr int first_uhf_channel = 14;
constexpr double first_uhf_centre_mhz = 473;
constexpr double channel_width_mhz = 6;

struct ClassBound {
    double from_db;  // the least margin of the class
    Reception reception;
};
// Highest bound first: reception_of stops at the first row the margin reaches, so in another order
// a strong margin could get a lower class.
constexpr ClassBound classes[] = {
    {20, Reception::strong}, {10, Reception::moderate}, {0, Reception::weak}, {-10, Reception::fringe}};

}  // namespace

double uhf_centre_mhz(int channel) { return first_uhf_centre_mhz + channel_width_mhz * (channel - first_uhf_channel); }

double threshold_dbu(int channel) {
    switch (band_of(channel)) {
    case Band::vhf_low: return vhf_low_threshold_dbu;
    case Band::vhf_high: return vhf_high_threshold_dbu;
    case Band::uhf: break;
    }
    // Channel 36 is centred on 473 + 6 * 22 = 605 MHz, so its threshold is 41 - 20 log10(615 /
    // 605), about 40.86 dBu.
    return uhf_threshold_dbu - 20 * std::log10(uhf_reference_mhz / uhf_centre_mhz(channel));
}

double to_tenth(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    double shown = std::strtod(text, nullptr);
    // -0.04 prints as "-0.0" and parses to negative zero, which equals 0 and is replaced by plain
    // 0.0.
    return shown == 0 ? 0.0 : shown;
}

Reception reception_of(std::optional<double> margin_db, bool directional) {
    if (!margin_db) return Reception::none;
    // 9.96 becomes 10.0 and is classed moderate, though the raw margin is short of that bound.
    double shown = to_tenth(*margin_db);
    Reception reception = Reception::none;
    for (const ClassBound& c : classes) {
        if (shown >= c.from_db) {
            reception = c.reception;
            break;
        }
    }
    // Stepping down relies on the enumerators running from best to worst; none is excluded because
    // no class follows it.
    if (directional && reception != Reception::none) reception = Reception(int(reception) + 1);
    return reception;
}

std::string_view reception_name(Reception reception) {
    switch (reception) {
    case Reception::strong: return "strong";
    case Reception::moderate: return "moderate";
    case Reception::weak: return "weak";
    case Reception::fringe: return "fringe";
    case Reception::none: break;
    }
    return "none";
}

std::string_view antenna_advice(Reception reception) {
    switch (reception) {
    case Reception::strong: return "an indoor antenna should do";
    case Reception::moderate: return "indoor may work; attic or outdoor is better";
    case Reception::weak: return "an outdoor antenna";
    case Reception::fringe: return "a roof antenna, high gain, perhaps a preamplifier";
    case Reception::none: break;
    }
    return "no antenna is likely to receive it";
}

Prediction predict_reception(const CurveTables& tables, int channel, double erp_kw, double haat_m, double distance_km,
                             bool directional) {
    Prediction p{band_of(channel), predict(tables, channel, erp_kw, haat_m, distance_km), threshold_dbu(channel),
                 std::nullopt, Reception::none};
    // Without fields the margin stays empty, which reception_of classes as none. It is stored
    // unrounded.
    if (p.fields) p.margin_db = p.fields->f50_90 - p.threshold_dbu;
    p.reception = reception_of(p.margin_db, directional);
    return p;
}

}  // namespace reception
