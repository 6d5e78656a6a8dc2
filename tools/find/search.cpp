/*
 * Matches stations by text and gathers the ones nearest a place while the lists are still being
 * read. For the distance search, consider is called once per station and keeps, rejects or swaps
 * it in, and nearest_first then takes over what was kept and sorts it. Both rank through closer,
 * so the stations that survive a limit are the ones that would lead the full sorted list. Under a
 * limit, kept must stay a heap between calls, and nothing else may reorder it.
 */
#include "tools/find/search.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace find {

static char lower(char c)
{
    // Folds A to Z only and ignores the locale; the bytes of accented UTF-8 letters must match
    // exactly.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool contains_text(std::string_view text, std::string_view part)
{
    // An empty `part` is found in any text that is not itself empty.
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

bool matches(const ListedStation& s, std::string_view text)
{
    return contains_text(s.station.call, text) || contains_text(s.station.city, text);
}

bool has_call(const ListedStation& s, std::string_view call)
{
    const std::string& own = s.station.call;
    // The sizes are compared first because std::equal reads as many characters from `call` as
    // `own` has.
    return own.size() == call.size() &&
           std::equal(own.begin(), own.end(), call.begin(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

void sort_by_state_and_city(std::vector<ListedStation>& stations)
{
    std::stable_sort(
        stations.begin(), stations.end(), [](const ListedStation& a, const ListedStation& b) {
            return std::tie(a.postal, a.station.city) < std::tie(b.postal, b.station.city);
        });
}

// Nearer first; at the same distance by state, city, then the lists' order,
// which tells any two stations apart.
static bool closer(double km_a, const ListedStation& a, double km_b, const ListedStation& b)
{
    return std::tie(km_a, a.postal, a.station.city, a.menu_number, a.line) <
           std::tie(km_b, b.postal, b.station.city, b.menu_number, b.line);
}

static bool nearer(const Nearby& a, const Nearby& b)
{
    return closer(a.km, a.station, b.km, b.station);
}

void consider(NearestSearch& search, const ListedStation& s)
{
    std::vector<Nearby>& kept = search.kept;
    // With a limit of 0 this stays false, so the heap's front is not looked at.
    bool full = search.limit && kept.size() == search.limit;
    // No station is nearer than its difference in latitude, which costs no
    // trigonometry: most of the lists are left out on that alone.
    double at_least = std::fabs(s.site.latitude - search.place.latitude) * std::numbers::pi / 180 *
                      earth_radius_km;
    // The tiny margin keeps rounding in the estimate from dropping a station that lies right on
    // the boundary. A degree of latitude is about 111 km, so with within_km at 100 a station two
    // degrees north is left out here.
    if ((search.within_km && at_least > *search.within_km * (1 + 1e-9)) ||
        (full && at_least > kept.front().km * (1 + 1e-9)))
        return;
    double km = distance_km(search.place, s.site);
    if (search.within_km && km > *search.within_km)
        return;
    // Ties go through closer too, so which stations are kept does not depend on the order they
    // arrive in.
    if (full && !closer(km, s, kept.front().km, kept.front().station))
        return;
    bool here =
        s.site.latitude == search.place.latitude && s.site.longitude == search.place.longitude;
    std::optional<double> bearing;
    if (!here)
        bearing = initial_bearing(search.place, s.site);
    if (!search.limit) {
        kept.push_back({s, km, bearing});
        return;
    }
    if (full) {
        // pop_heap moves the farthest station to the back, where the new one overwrites it;
        // push_heap below then needs the new entry last and the rest still a heap.
        std::pop_heap(kept.begin(), kept.end(), nearer);
        kept.back() = {s, km, bearing};
    } else {
        kept.push_back({s, km, bearing});
    }
    std::push_heap(kept.begin(), kept.end(), nearer);
}

std::vector<Nearby> nearest_first(NearestSearch&& search)
{
    std::vector<Nearby> found = std::move(search.kept);
    // A full sort serves both cases, the heap and the plain list gathered without a limit.
    std::sort(found.begin(), found.end(), nearer);
    return found;
}

}  // namespace find
