// Which stations of the lists beam their power one way: the FCC's list
// says DA (directional) or ND for each of its rows, and gives a directional
// station's main-lobe ERP, not which way that lobe points.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "tools/import/station_row.h"

namespace find {

enum class Antenna { directional, non_directional, not_in_fcc_list };

// The FCC list's rows by call sign, channel and site, the site in the lists'
// own form ("61-20-09N"), so that a list line finds the row it was made from
// even where one station transmits from several sites.
struct FccAntennas {
    std::unordered_map<std::string, bool> directional_by_key;
};

// The rows of `csv_text` (the FCC's list, as kavorn-import reads it) whose
// call sign is one of `calls`: the others are split into fields and left.
// False, with the line and what is wrong in `error`, when it is not that
// list or one of those rows is not a station.
bool read_fcc_antennas(std::string_view csv_text, const std::unordered_set<std::string>& calls,
                       FccAntennas& antennas, std::string& error);

// The FCC list's file in `data_folder`: the fcc-tv-stations-YEAR.csv of the
// latest year there; empty when there is none.
std::string fcc_list_path(const std::string& data_folder);

// The antenna of a list's station, as its FCC row gives it.
Antenna antenna_of(const FccAntennas& antennas, const import::Station& station);

// A station is taken as directional unless its FCC row says ND: one added
// by hand may beam any way.
inline bool counts_as_directional(Antenna antenna) { return antenna != Antenna::non_directional; }

}  // namespace find
