/*
 * Both kinds of query are one pass over the loaded stations, followed where needed by a sort. The
 * results hold pointers into the caller's vector, so that vector must outlive them and must not
 * grow or be reordered while they are in use. Text is compared with only A to Z folded to lower
 * case, whatever the locale.
 */
#include "tools/find/search.h"

#include <algorithm>
#include <tuple>

namespace find {

static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

static bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// An empty `part` is found at the start of any text that is not empty, but not in an empty text,
// where begin and end are the same.
bool contains_text(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// By state, then city; stations that tie keep their order in the lists.
static bool by_state_and_city(const ListedStation* a, const ListedStation* b)
{
    return std::tie(a->postal, a->station.city) < std::tie(b->postal, b->station.city);
}

std::vector<const ListedStation*> matching(const std::vector<ListedStation>& stations,
                                           std::string_view text)
{
    std::vector<const ListedStation*> found;
    for (const ListedStation& s : stations)
        if (contains_text(s.station.call, text) || contains_text(s.station.city, text))
            found.push_back(&s);
    std::stable_sort(found.begin(), found.end(), by_state_and_city);
    return found;
}

std::vector<const ListedStation*> with_call(const std::vector<ListedStation>& stations,
                                            std::string_view call)
{
    std::vector<const ListedStation*> found;
    for (const ListedStation& s : stations)
        if (same_letters(s.station.call, call))
            found.push_back(&s);
    return found;
}

std::vector<Nearby> nearest(const std::vector<ListedStation>& stations, Place place,
                            std::optional<double> within_km, size_t limit)
{
    std::vector<Nearby> near;
    near.reserve(stations.size());
    for (const ListedStation& s : stations) {
        double km = distance_km(place, s.site);
        // A station at exactly the limit stays in.
        if (within_km && km > *within_km)
            continue;
        // No direction leads from a point to itself, so the bearing is left out when both
        // coordinates are exactly equal.
        bool here = s.site.latitude == place.latitude && s.site.longitude == place.longitude;
        near.push_back({&s, km, here ? std::nullopt : std::optional(initial_bearing(place, s.site))});
    }
    // Neither sort below is stable, so list and line close the key: equal distances then come out
    // alike with or without a limit.
    auto closer = [](const Nearby& a, const Nearby& b) {
        const ListedStation &x = *a.station, &y = *b.station;
        return std::tie(a.km, x.postal, x.station.city, x.menu_number, x.line) <
               std::tie(b.km, y.postal, y.station.city, y.menu_number, y.line);
    };
    if (limit && limit < near.size()) {
        std::partial_sort(near.begin(), near.begin() + long(limit), near.end(), closer);
        near.resize(limit);
    } else {
        std::sort(near.begin(), near.end(), closer);
    }
    return near;
}

}  // namespace find
