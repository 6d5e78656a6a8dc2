/*
 * Loads tables of field strength by distance and antenna height from CSV files, and works out a
 * station's field from them. Each file is checked line by line and then handed to akima_surface;
 * predict reads the resulting surfaces at 1 kW and adds the station's power in decibels.
 * load_curves must have succeeded before predict is called, since akima_value indexes the
 * surfaces' nodes without checking that there are some. Loading stops at the first bad file, and
 * the tables before it are then already filled.
 */
#include "reception/curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "reception/data_file.h"

namespace reception {

namespace {

// The FCC's rules for reading the curves.
constexpr double lowest_haat_m = 30;
constexpr double highest_haat_m = 1600;
constexpr double free_space_within_km = 1.5;
constexpr double nearest_km = 0.1;
constexpr double f50_10_from_km = 15;
// The field of a half-wave dipole radiating 1 kW, 1 km away in free space.
constexpr double free_space_dbu_at_1_km = 106.92;

// In the order of Band: load_curves fills the tables by this index and predict picks one by the
// Band's value.
constexpr const char* band_files[3] = {"vhf-low", "vhf-high", "uhf"};

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> fields;
    // There is one field more than there are commas, so an empty line gives a single empty field.
    // With no comma left, substr takes the whole remainder.
    while (true) {
        size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

// A table: a header "distance_km,haat_30.48m,...", then a row a distance,
// distances and heights strictly increasing.
bool load_table(const std::string& path, AkimaSurface& surface, std::string& error) {
    std::optional<std::string> text = read_data_file(path, error);
    if (!text) return false;
    auto fault = [&](size_t line, const std::string& what) {
        error = line_fault(path, line, what);
        return false;
    };
    // Values are added row by row, every height of one distance together. That is the z[i *
    // y.size() + j] order akima_surface takes, with distances as x and heights as y.
    std::vector<double> distances, heights, values;
    std::string_view rest = *text;
    size_t line_number = 0;
    while (!rest.empty()) {
        std::string_view line = take_line(rest);
        ++line_number;
        std::vector<std::string_view> fields = split(line);
        if (line_number == 1) {
            if (fields.size() < 4 || fields[0] != "distance_km")
                return fault(1, "not a header \"distance_km,haat_...m,...\" of three heights or more");
            for (size_t k = 1; k < fields.size(); ++k) {
                std::string_view f = fields[k];
                std::optional<double> h;
                // "haat_30.48m" has 11 characters, so the 5 from index 5 on are the number,
                // "30.48". More than 6 characters means at least one is left between the prefix
                // and the "m".
                if (f.size() > 6 && f.substr(0, 5) == "haat_" && f.back() == 'm')
                    h = parse_number(f.substr(5, f.size() - 6));
                // Heights must rise strictly, as the distances below must: akima_surface divides
                // by the difference of neighbouring nodes.
                if (!h || (!heights.empty() && *h <= heights.back()))
                    return fault(1, "\"" + std::string(f) + "\" is not a height above the one before");
                heights.push_back(*h);
            }
            continue;
        }
        // One blank line at the very end is let pass; a blank line elsewhere fails the field count
        // below.
        if (line.empty() && rest.empty()) break;
        if (fields.size() != heights.size() + 1)
            return fault(line_number,
                         std::to_string(fields.size()) + " fields, not " + std::to_string(heights.size() + 1));
        std::optional<double> d = parse_number(fields[0]);
        if (!d || *d <= 0 || (!distances.empty() && *d <= distances.back()))
            return fault(line_number, "\"" + std::string(fields[0]) + "\" is not a distance beyond the one before");
        distances.push_back(*d);
        for (size_t k = 1; k < fields.size(); ++k) {
            std::optional<double> v = parse_number(fields[k]);
            if (!v) return fault(line_number, "\"" + std::string(fields[k]) + "\" is not a number");
            values.push_back(*v);
        }
    }
    // Only an empty file gets here without heights, as a first line either fills them or is
    // refused.
    if (heights.empty()) return fault(1, "not a header \"distance_km,haat_...m,...\" of three heights or more");
    if (distances.size() < 3) {
        error = path + ": " + std::to_string(distances.size()) + " distances; a table needs three or more";
        return false;
    }
    // The caller's surface is replaced only once the whole file has passed.
    surface = akima_surface(std::move(distances), std::move(heights), std::move(values));
    return true;
}

double db(double ratio) { return 10 * std::log10(ratio); }

}  // namespace

Band band_of(int channel) {
    if (channel <= 6) return Band::vhf_low;
    if (channel <= 13) return Band::vhf_high;
    return Band::uhf;
}

std::string_view band_name(Band band) {
    switch (band) {
    case Band::vhf_low: return "VHF-low";
    case Band::vhf_high: return "VHF-high";
    case Band::uhf: break;
    }
    return "UHF";
}

bool load_curves(const std::string& data_folder, CurveTables& tables, std::string& error) {
    std::string folder = data_folder + "/fcc-curves/";
    for (int b = 0; b < 3; ++b) {
        // The || stops at the first table that fails, so `error` tells of that one.
        if (!load_table(folder + "f50-50-" + band_files[b] + ".csv", tables.f50_50[b], error) ||
            !load_table(folder + "f50-10-" + band_files[b] + ".csv", tables.f50_10[b], error))
            return false;
    }
    return true;
}

std::optional<Fields> predict(const CurveTables& tables, int channel, double erp_kw, double haat_m,
                              double distance_km) {
    // Written as a negation so that a NaN power is refused too; no power of 0 or less reaches the
    // logarithm. A distance of exactly 300 km is still predicted.
    if (distance_km > farthest_km || !(erp_kw > 0)) return std::nullopt;
    double power = db(erp_kw);
    if (distance_km < free_space_within_km) {
        // Twice db() of the distance is 20 log10, the fall of a field in free space. With 1 kW, 1
        // km gives 106.92 dBu, and 0.1 km or less gives 126.92.
        double field = free_space_dbu_at_1_km - 2 * db(std::max(distance_km, nearest_km)) + power;
        return Fields{field, field, field};
    }
    double height = std::clamp(haat_m, lowest_haat_m, highest_haat_m);
    auto band = size_t(band_of(channel));
    double f50 = akima_value(tables.f50_50[band], distance_km, height) + power;
    double f10 = distance_km < f50_10_from_km ? f50 : akima_value(tables.f50_10[band], distance_km, height) + power;
    // Both terms already hold the power, and 2 f50 - f10 leaves it in once. Fields of 60 and 66
    // dBu give 54; below 15 km all three are equal.
    return Fields{f50, f10, 2 * f50 - f10};
}

}  // namespace reception
