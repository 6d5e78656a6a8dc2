// The stations nearest a place and the reception each can give there: the
// rows `kavorn-find --near --csv` prints, for any program to show.  One
// call reads what it needs and keeps nothing, so calls may run at once on
// several threads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reception/calendar.h"

namespace find {

// How many stations a question that sets neither a limit nor a distance
// gets: the nearest ten.
constexpr size_t default_near_limit = 10;

// The limit in force: the one asked for; else all within a distance asked
// for; else the default.
inline size_t near_limit(std::optional<size_t> asked, bool within_asked) {
    return asked.value_or(within_asked ? 0 : default_near_limit);
}

// What to report on.
struct NearQuery {
    std::string stations_folder;  // the 51 lists
    std::string data_folder;      // fcc-curves/, wmm/, zcta/ and the FCC's list
    // A ZIP code (five digits), "LAT,LON" in decimal degrees (south and
    // west negative), or the call sign of a station of the lists.
    std::string place;
    std::optional<double> within_km;  // only the stations at most this far
    size_t limit = 0;                 // at most this many (0: no limit)
    reception::Date date{};           // for the magnetic bearings
    bool best_margin_first = false;   // else nearest first; the limit keeps the first
    std::string text;                 // when not empty, only the stations whose call sign or city contains it
};

enum class PlaceKind { zip_code, coordinates, call_sign };

struct NearReport {
    PlaceKind kind = PlaceKind::coordinates;
    std::string place;  // the ZIP code, the call sign as the list has it, or LAT,LON as given
    double latitude = 0, longitude = 0;
    reception::Date date{};
    std::optional<double> declination_deg;  // east positive; none when no compass bearing can be given
    std::string why_no_declination;         // one sentence, when there is none
    long stations_read = 0;                 // 0: the lists hold no station at all
    // The CSV's column names, then one row of cells a station, as
    // `kavorn-find --csv` prints them: an empty cell has no value.
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// The report, or one sentence saying what is wrong: the place, a list line
// (its file and line named) or the data folder.
struct NearOutcome {
    std::optional<NearReport> report;
    std::string error;
};

// The columns, in order: km, miles, bearing (true, from the place to the
// tower), call, channel, city, state, erp_kw, haat_m, magnetic_bearing,
// band (VHF-low, VHF-high or UHF), field_50_dbu and field_90_dbu
// (F(50,50) and F(50,90) at the place), threshold_dbu, margin_db
// (F(50,90) less the threshold), reception (strong, moderate, weak, fringe
// or none) and directional (yes or no).  Distances, bearings, fields and
// margins to 0.1.  A station whose FCC row says DA, or that the FCC's list
// lacks, is directional: its field is a best case and its reception one
// class lower.
NearOutcome near_report(const NearQuery& query);

// The index of column `name` in a report's columns.
size_t column_index(const NearReport& report, const std::string& name);

}  // namespace find
