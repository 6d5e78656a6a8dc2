// kavorn-find: the stations of the 51 lists by call sign or city, or the
// ones nearest a place.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "tools/find/place.h"
#include "tools/find/results.h"
#include "tools/find/search.h"
#include "tools/find/station_lists.h"
#include "tools/import/shown_text.h"
#include "tools/import/station_row.h"

namespace {

const char help_text[] =
    "Usage: kavorn-find [--stations DIR] [--csv] TEXT...\n"
    "  or:  kavorn-find [--stations DIR] [--csv] --near LAT,LON|CALL [--within KM]\n"
    "                   [--limit N] [TEXT...]\n"
    "Find TV stations in the 51 state lists of the Kavorn station menu.\n"
    "\n"
    "With TEXT, every station whose call sign or city of license contains TEXT,\n"
    "letters of either case alike (several words are joined by single blanks),\n"
    "by state, then city: call sign, RF channel, city, state, effective radiated\n"
    "power (ERP) in kW and antenna height above average terrain (HAAT) in metres.\n"
    "\n"
    "With --near, the stations nearest a place, nearest first: the great-circle\n"
    "distance in km and miles, the true bearing from the place to the tower in\n"
    "degrees clockwise from north (the direction to point an antenna), then the\n"
    "same columns.  A TEXT given as well keeps only the stations that contain it.\n"
    "\n"
    "Options:\n"
    "      --near LAT,LON  the place, in decimal degrees, south and west negative\n"
    "                      (33.52,-86.81)\n"
    "      --near CALL     the site of the station with that call sign\n"
    "      --within KM     only the stations at most KM km from the place\n"
    "      --limit N       at most N stations (default: 10, or all with --within)\n"
    "      --stations DIR  the folder of the lists (default: KAVORN_STATIONS, else\n"
    "                      stations/ in the current folder, else the current\n"
    "                      folder itself when it holds any of the lists, else\n"
    "                      the menu's lists when installed)\n"
    "      --csv           comma-separated values with a header row, for scripts\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "Put -- before a TEXT that begins with a dash.\n"
    "\n"
    "The lists are the files the menu shows (ala-tv.txt ... wyom-tv.txt), read as\n"
    "they are, so stations added or changed by hand count.  Distances are taken on\n"
    "a sphere of the Earth's mean radius (6371 km), within 0.5% of the surveyed\n"
    "distance.\n"
    "\n"
    "Exit status: 0 when stations were found, 1 when none was, 2 for a bad option,\n"
    "place or call sign, or a list that cannot be read (named with the line at\n"
    "fault).\n"
    "\n"
    "Examples:\n"
    "  kavorn-find birmingham          the stations licensed to a city\n"
    "  kavorn-find wbrc                a station by its call sign\n"
    "  kavorn-find --near 33.52,-86.81 --limit 5\n"
    "                                  the five stations nearest a place\n"
    "  kavorn-find --near WBRC --within 50\n"
    "                                  every station within 50 km of a tower\n"
    "  kavorn-find --near 40.75,-73.99 --within 80 --csv > nyc.csv\n"
    "                                  every station within 80 km, as CSV\n";
const cli::Program program{"kavorn-find", help_text};

constexpr size_t default_limit = 10;

// What the command line asks for.
struct Request {
    std::optional<std::string> near;
    std::optional<double> within;
    std::string within_text;  // as typed, for the message when nothing is that near
    std::optional<size_t> limit;
    std::string folder_given;
    find::Format format = find::Format::table;
    std::string text;  // the TEXT words joined by single blanks
    bool text_given = false;
};

double within_km(const std::string& value)
{
    // No sign at all: -0 is no distance either.
    double km;
    if (!import::is_decimal(value, false) || !find::parse_decimal(value, km))
        cli::usage_error(program, "bad distance " + import::quoted(value) +
                                      " for --within: give km, as 50 or 12.5");
    return km;
}

size_t limit_count(const std::string& value)
{
    size_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n == 0)
        cli::usage_error(program, "bad count " + import::quoted(value) +
                                      " for --limit: give a whole number of 1 or more");
    return n;
}

Request read_command_line(int argc, char** argv)
{
    enum {
        near_option = cli::long_only_base,
        within_option,
        limit_option,
        stations_option,
        csv_option
    };
    Request r;
    auto take = [&](int key, const char* argument) {
        std::string value = argument ? argument : "";
        switch (key) {
        case 'h':
            cli::show_help(program);
        case near_option:
            r.near = value;
            break;
        case within_option:
            r.within = within_km(value);
            r.within_text = value;
            break;
        case limit_option:
            r.limit = limit_count(value);
            break;
        case stations_option:
            if (value.empty())
                cli::usage_error(program, "--stations needs a folder");
            r.folder_given = value;
            break;
        case csv_option:
            r.format = find::Format::csv;
            break;
        }
    };
    int first = cli::parse_options(program, argc, argv,
                                   {{"near", 0, true},
                                    {"within", 0, true},
                                    {"limit", 0, true},
                                    {"stations", 0, true},
                                    {"csv", 0, false},
                                    {nullptr, 'h', false}},
                                   take);
    for (int i = first; i < argc; ++i)
        r.text += (i > first ? " " : "") + std::string(argv[i]);
    r.text_given = first < argc;
    if (!r.near && !r.text_given)
        cli::usage_error(program, "give a TEXT to look for, or --near a place");
    if (!r.near && (r.within || r.limit))
        cli::usage_error(program,
                         std::string(r.within ? "--within" : "--limit") + " goes with --near");
    return r;
}

// Exit codes: 1 when nothing was found, 2 for a fault.
int say(const std::string& message, int code)
{
    std::fprintf(stderr, "kavorn-find: %s\n", message.c_str());
    return code;
}

// What was found; when nothing was, the CSV header alone for a script, a
// word on standard error and exit 1.
int report(const std::string& output, bool any, find::Format format, const std::string& none)
{
    if (any || format == find::Format::csv)
        std::fputs(output.c_str(), stdout);
    return any ? 0 : say(none, 1);
}

// Lists that hold no station at all, said as such rather than as a search
// that found nothing.
std::string no_station_in(const std::string& folder)
{
    return "the lists in " + folder +
           " hold no station (kavorn-import fills them from the FCC's list)";
}

int find_by_text(const Request& r, const std::string& folder)
{
    std::vector<find::ListedStation> found;
    long stations = 0;
    std::string error;
    auto take = [&](const find::ListedStation& s) {
        ++stations;
        if (find::matches(s, r.text))
            found.push_back(s);
    };
    if (!find::read_all_lists(folder, take, error))
        return say(error, 2);
    find::sort_by_state_and_city(found);
    return report(find::station_results(found, r.format), !found.empty(), r.format,
                  stations ? "no station's call sign or city contains " + import::quoted(r.text)
                           : no_station_in(folder));
}

// A station's site as --near takes it, and where the list has it.
std::string site_text(const find::ListedStation& s, const std::string& folder)
{
    char place[64];
    std::snprintf(place, sizeof place, "%.5f,%.5f", s.site.latitude, s.site.longitude);
    return std::string(place) + "  (" + find::list_path(folder, s.menu_number) + ", line " +
           std::to_string(s.line) + ")";
}

// The site of the station --near names by its call sign, found in a read
// of its own, before the search.
bool call_sign_site(const std::string& call, const std::string& folder, find::Place& place,
                    std::string& error)
{
    std::vector<find::ListedStation> found;
    long stations = 0;
    auto take = [&](const find::ListedStation& s) {
        ++stations;
        if (find::has_call(s, call))
            found.push_back(s);
    };
    if (!find::read_all_lists(folder, take, error))
        return false;
    if (found.empty()) {
        error = stations
                    ? "no station has the call sign " + import::quoted(call) + " (kavorn-find " +
                          import::shown(call) + " lists those that contain it)"
                    : no_station_in(folder);
        return false;
    }
    std::vector<std::pair<double, double>> sites;
    for (const find::ListedStation& s : found)
        if (std::find(sites.begin(), sites.end(), std::pair(s.site.latitude, s.site.longitude)) ==
            sites.end())
            sites.emplace_back(s.site.latitude, s.site.longitude);
    if (sites.size() > 1) {
        error = import::shown(found[0].station.call) + " transmits from " +
                std::to_string(sites.size()) + " sites; give one as --near LAT,LON:";
        for (const find::ListedStation& f : found)
            error += "\n  " + site_text(f, folder);
        return false;
    }
    place = found[0].site;
    return true;
}

// The place --near names: LAT,LON when it holds a comma (so NaN,0 is a bad
// latitude), else a call sign when it begins with a letter.
bool near_place(const std::string& near, const std::string& folder, find::Place& place,
                std::string& error)
{
    char first = near.empty() ? ' ' : near[0];
    bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && near.find(',') == near.npos)
        return call_sign_site(near, folder, place, error);
    return find::parse_place(near, place, error);
}

int find_near(const Request& r, const std::string& folder)
{
    std::string error;
    find::NearestSearch search;
    if (!near_place(*r.near, folder, search.place, error))
        return say(error, 2);
    search.within_km = r.within;
    search.limit = r.limit.value_or(r.within ? 0 : default_limit);
    long stations = 0;
    auto take = [&](const find::ListedStation& s) {
        ++stations;
        if (!r.text_given || find::matches(s, r.text))
            find::consider(search, s);
    };
    if (!find::read_all_lists(folder, take, error))
        return say(error, 2);
    std::vector<find::Nearby> found = find::nearest_first(std::move(search));
    std::string none = "no station" +
                       (r.text_given ? " containing " + import::quoted(r.text) : std::string()) +
                       (r.within ? " within " + r.within_text + " km" : std::string()) + " of " +
                       import::shown(*r.near);
    return report(find::nearby_results(found, r.format), !found.empty(), r.format,
                  stations ? none : no_station_in(folder));
}

}  // namespace

int main(int argc, char** argv)
{
    Request request = read_command_line(argc, argv);
    std::string error;
    std::string folder = find::lists_folder(request.folder_given, error);
    if (folder.empty())
        return say(error, 2);
    return request.near ? find_near(request, folder) : find_by_text(request, folder);
}
