// The two searches: by text in the call sign or city, and by distance from
// a place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/find/station_lists.h"

namespace find {

// Whether `text` holds `part`, letters of either case alike.
bool contains_text(std::string_view text, std::string_view part);

// The stations whose call sign or city contains `text`, by state (postal
// code), then city, then as their list has them.
std::vector<const ListedStation*> matching(const std::vector<ListedStation>& stations,
                                           std::string_view text);

// The stations whose call sign is `call` (either case): one, or several for
// a station that transmits from several sites.
std::vector<const ListedStation*> with_call(const std::vector<ListedStation>& stations,
                                            std::string_view call);

struct Nearby {
    const ListedStation* station;
    double km;
    std::optional<double> bearing;  // none at the place itself
};

// The stations nearest `place`, nearest first (ties by state, city and the
// list's order), those farther than within_km left out, at most `limit`
// of them (0: no limit).
std::vector<Nearby> nearest(const std::vector<ListedStation>& stations, Place place,
                            std::optional<double> within_km, size_t limit);

}  // namespace find
