// The place a search starts from, as the user types it.
#pragma once

#include <string>
#include <string_view>

#include "tools/find/great_circle.h"

namespace find {

// "LAT,LON" in decimal degrees, south and west negative ("33.52,-86.81"),
// blanks allowed around either number.  False with what is wrong.
bool parse_place(std::string_view text, Place& place, std::string& error);

// A decimal number in the form the station lists use ("150", "2.5",
// "-86.81"); false when the text is not one.
bool parse_decimal(std::string_view text, double& value);

}  // namespace find
