// The stations found, as a table for people or as CSV for scripts.
#pragma once

#include <string>
#include <vector>

#include "tools/find/search.h"

namespace find {

enum class Format { table, csv };

// CALL, CH, CITY, ST, ERP kW, HAAT m.
std::string station_results(const std::vector<ListedStation>& found, Format format);

// KM, MILES, BEARING (true, from the place to the tower), then the columns
// of station_results.
std::string nearby_results(const std::vector<Nearby>& found, Format format);

}  // namespace find
