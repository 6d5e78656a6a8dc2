// The question GET /near asks: a place, by ZIP code (zip=78701) or by
// latitude and longitude (lat=30.27&lon=-97.74), and optionally how far to
// look (within=KM) and on which day (date=YYYY-MM-DD, for the magnetic
// bearings).  Each parameter at most once, and no other but the access
// token, which the server checks on its own: a typo is told, never ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reception/calendar.h"

namespace web {

struct NearQuery {
    std::string zip;  // five digits; empty when a point is given
    std::optional<double> latitude, longitude;
    std::string latitude_text, longitude_text;  // as given
    std::optional<double> within_km;            // none: the nearest few, as kavorn-find gives them
    std::optional<reception::Date> date;        // none: today
};

// The longest query taken, in bytes, leaving out the token: a real one is
// under 100.
constexpr size_t near_query_limit = 512;

// The query part of `target`; false with one sentence for the page when it
// asks for nothing we can answer.
bool parse_near_query(std::string_view target, NearQuery& query, std::string& error);

}  // namespace web
