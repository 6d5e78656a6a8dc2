/*
 * Turns typed text into a number or a pair of coordinates, checking first the form, then each
 * number, then its range, with the first failure giving the message.
 */
#include "tools/find/place.h"

#include <charconv>

#include "tools/import/shown_text.h"
#include "tools/import/station_row.h"

namespace find {

bool parse_decimal(std::string_view text, double& value)
{
    // Checked first because from_chars by itself would also take "inf", "nan" and exponents such
    // as "1e5".
    if (!import::is_decimal(text, true))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_place(std::string_view text, Place& place, std::string& error)
{
    const std::string form = "give LAT,LON in decimal degrees, south and west negative, "
                             "as 33.52,-86.81";
    size_t comma = text.find(',');
    // Exactly one comma is required, so "33,52,-86,81" is refused.
    if (comma == text.npos || text.find(',', comma + 1) != text.npos) {
        error = "bad place " + import::quoted(text) + ": " + form;
        return false;
    }
    std::string_view lat = import::trimmed(text.substr(0, comma));
    std::string_view lon = import::trimmed(text.substr(comma + 1));
    // The numbers go straight into place, ahead of the range checks, so its contents count only
    // when the result is true.
    if (!parse_decimal(lat, place.latitude)) {
        error = "bad latitude " + import::quoted(lat) + ": " + form;
        return false;
    }
    if (!parse_decimal(lon, place.longitude)) {
        error = "bad longitude " + import::quoted(lon) + ": " + form;
        return false;
    }
    // The limits themselves are allowed: 90 passes and 90.1 does not.
    if (place.latitude < -90 || place.latitude > 90) {
        error = "bad latitude " + import::quoted(lat) + ": it must be from -90 to 90";
        return false;
    }
    if (place.longitude < -180 || place.longitude > 180) {
        error = "bad longitude " + import::quoted(lon) + ": it must be from -180 to 180";
        return false;
    }
    return true;
}

}  // namespace find
