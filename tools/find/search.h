// The two searches, made as the lists are read: by text in the call sign or
// city, and by distance from a place.  Each keeps only what its answer needs.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tools/find/station_lists.h"

namespace find {

// Whether `text` holds `part`, letters of either case alike.
bool contains_text(std::string_view text, std::string_view part);

// Whether the station's call sign or city contains `text`.
bool matches(const ListedStation& station, std::string_view text);

// Whether the station's call sign is `call`, letters of either case alike.
bool has_call(const ListedStation& station, std::string_view call);

// By state (postal code), then city; stations that tie keep their order.
void sort_by_state_and_city(std::vector<ListedStation>& stations);

struct Nearby {
    ListedStation station;
    double km;
    std::optional<double> bearing;  // none at the place itself
};

// The stations nearest a place, gathered one at a time: those farther than
// within_km left out, at most `limit` of them (0: no limit), the others
// dropped as soon as they are out of the running.
struct NearestSearch {
    Place place;
    std::optional<double> within_km;
    size_t limit = 0;
    std::vector<Nearby> kept;  // while gathering under a limit, a heap with the farthest on top
};

void consider(NearestSearch& search, const ListedStation& station);

// What the search kept, nearest first; ties by state, city and the lists'
// order.
std::vector<Nearby> nearest_first(NearestSearch&& search);

}  // namespace find
