/*
 * Turns a request target into a checked NearQuery, or into one sentence saying what is wrong. The
 * length is checked first, then the pairs are sorted into slots by name, then the combination of
 * parameters, and last the form of each value. The first failure ends the work, and the query may
 * then be partly filled, so it is to be used only after true.
 */
#include "web/server/near_query.h"

#include "tools/find/place.h"
#include "tools/import/shown_text.h"
#include "tools/import/station_row.h"
#include "web/server/access.h"

namespace web {

namespace {

// The order here fixes the slot of each parameter, and the bindings in parse_near_query must
// follow the same order.
constexpr std::string_view names[] = {"zip", "lat", "lon", "within", "date"};

// The code stays text, so a leading zero as in 02134 is kept.
bool five_digits(std::string_view text) {
    if (text.size() != 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Decimal degrees as kavorn-find reads them, within [-limit, limit].
bool degrees(const std::string& text, double limit, std::optional<double>& value) {
    double number;
    if (!find::parse_decimal(text, number) || number < -limit || number > limit) return false;
    value = number;
    return true;
}

// The query's bytes as sent, but for the token's NAME=VALUE and its &.
size_t asked_size(std::string_view target) {
    size_t question = target.find('?');
    if (question == std::string_view::npos) return 0;
    std::string_view query = target.substr(question + 1);
    size_t size = query.size();
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // The & after the token is taken off too, if there is one: "token=abc&zip=78701" counts 19
        // - 10 = 9 bytes. With the token last, the & before it still counts, which makes 10.
        if (pair.starts_with("token=")) size -= pair.size() + (amp == std::string_view::npos ? 0 : 1);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return size;
}

}  // namespace

bool parse_near_query(std::string_view target, NearQuery& query, std::string& error) {
    query = {};
    if (asked_size(target) > near_query_limit) {
        error = "The question is longer than " + std::to_string(near_query_limit) + " bytes.";
        return false;
    }
    // Kept apart from the values so that "zip=" counts as given: it is then told off as not five
    // digits, not taken as absent.
    bool seen[std::size(names)] = {};
    std::string values[std::size(names)];
    for (const auto& [name, value] : query_pairs(target)) {
        // Skipped before the search, or the access token would be refused as an unknown parameter.
        if (name == "token") continue;
        size_t k = 0;
        while (k < std::size(names) && names[k] != name) k++;
        if (k == std::size(names)) {
            error = "There is no parameter " + import::quoted(name) +
                    ": ask with zip, or lat and lon, and optionally within and date.";
            return false;
        }
        if (seen[k]) {
            error = "The parameter " + std::string(names[k]) + " is given twice.";
            return false;
        }
        seen[k] = true;
        values[k] = value;
    }
    // Names for the slots by position: zip is values[0] and has_zip is seen[0]. A new parameter
    // needs a place in names and in both bindings.
    auto& [zip, lat, lon, within, date] = values;
    auto& [has_zip, has_lat, has_lon, has_within, has_date] = seen;
    if (has_zip && (has_lat || has_lon)) {
        error = "Give a ZIP code or a latitude and longitude, not both.";
        return false;
    }
    if (!has_zip && !has_lat && !has_lon) {
        error = "Give a ZIP code, or a latitude and longitude.";
        return false;
    }
    // Past the checks above, this is true only when one half of a point is given. After it,
    // latitude and longitude are both there or both absent.
    if (has_lat != has_lon) {
        error = std::string("Give the ") + (has_lat ? "longitude" : "latitude") + " as well.";
        return false;
    }
    if (has_zip && !five_digits(zip)) {
        error = "The ZIP code " + import::quoted(zip) + " is not five digits.";
        return false;
    }
    if (has_lat && !degrees(lat, 90, query.latitude)) {
        error = "The latitude " + import::quoted(lat) + " is not decimal degrees from -90 to 90.";
        return false;
    }
    if (has_lon && !degrees(lon, 180, query.longitude)) {
        error = "The longitude " + import::quoted(lon) + " is not decimal degrees from -180 to 180.";
        return false;
    }
    double km = 0;
    if (has_within && (!import::is_decimal(within, false) || !find::parse_decimal(within, km))) {
        error = "The distance " + import::quoted(within) + " is not a number of km, as 50 or 12.5.";
        return false;
    }
    if (has_within) query.within_km = km;
    // Assigns and tests at once: an empty result means the date could not be read. With no date
    // given the field stays empty, and near_answer takes today.
    if (has_date && !(query.date = reception::parse_date(date))) {
        error = "The date " + import::quoted(date) + " is not a day written YYYY-MM-DD.";
        return false;
    }
    // Parameters not given are copied as empty text, and near_answer tells a ZIP code from a point
    // by whether zip is empty.
    query.zip = zip;
    query.latitude_text = lat;
    query.longitude_text = lon;
    return true;
}

}  // namespace web
