// Where a ZIP code lies: the Census Bureau's internal point of its ZIP
// Code Tabulation Area, from the data folder's zcta/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reception {

struct ZipPoint {
    double latitude, longitude;  // degrees, WGS 84, west negative
};

// The Census point of ZIP Code Tabulation Area `zip` (five digits) from
// `data_folder`/zcta/: none with `error` empty when it has no point; none
// with `error` naming the file when the data cannot be read.  Does not
// parse the whole file for one lookup.
std::optional<ZipPoint> find_zip_point(const std::string& data_folder, std::string_view zip, std::string& error);

}  // namespace reception
