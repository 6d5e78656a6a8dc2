// kavorn-find: the stations of the 51 lists by call sign or city, or the
// ones nearest a place.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/installed.h"
#include "cli/options.h"
#include "reception/calendar.h"
#include "reception/service.h"
#include "tools/find/near_report.h"
#include "tools/find/place.h"
#include "tools/find/polar_chart.h"
#include "tools/find/results.h"
#include "tools/find/search.h"
#include "tools/find/station_lists.h"
#include "tools/import/shown_text.h"
#include "tools/import/station_row.h"

namespace {

// Plain text tied to nothing in the code: a change to an option, a default, near_table's columns
// or an exit code has to be made here by hand as well.
const char help_text[] =
    "Usage: kavorn-find [--stations DIR] [--csv] TEXT...\n"
    "  or:  kavorn-find [--stations DIR] [--csv] --near ZIP|LAT,LON|CALL\n"
    "                   [--within KM] [--limit N] [--date YYYY-MM-DD]\n"
    "                   [--sort margin] [--svg FILE] [TEXT...]\n"
    "Find TV stations in the 51 state lists of the Kavorn station menu.\n"
    "\n"
    "With TEXT, every station whose call sign or city of license contains TEXT,\n"
    "letters of either case alike (several words are joined by single blanks),\n"
    "by state, then city: call sign, RF channel, city, state, effective radiated\n"
    "power (ERP) in kW and antenna height above average terrain (HAAT) in metres.\n"
    "\n"
    "With --near, the stations nearest a place, nearest first, and the reception\n"
    "each gives there by the FCC's curves.  A line above the table names the place,\n"
    "the date and the magnetic declination there.  The columns: the great-circle\n"
    "distance in km and miles; the true bearing from the place to the tower and\n"
    "the magnetic one a compass shows (the World Magnetic Model 2025; none outside\n"
    "its years 2025.0 to 2030.0 or near the magnetic poles, and standard error says\n"
    "why); the station's columns; the band (VHF-low, VHF-high, UHF); the field\n"
    "F(50,90) in dBu; the margin over the band's DTV threshold in dB; DA; and the\n"
    "reception with the antenna it calls for: strong (20 dB or more), moderate\n"
    "(10 to 20), weak (0 to 10), fringe (-10 to 0) or none (below, or past 300 km).\n"
    "A station whose FCC row says DA (directional), or that the FCC's list lacks,\n"
    "is shown one class lower: its field is a best case.  A TEXT given as well\n"
    "keeps only the stations that contain it.\n"
    "\n"
    "Options:\n"
    "      --near ZIP      the Census Bureau's point of a ZIP code (five digits)\n"
    "      --near LAT,LON  the place, in decimal degrees, south and west negative\n"
    "                      (33.52,-86.81)\n"
    "      --near CALL     the site of the station with that call sign\n"
    "      --within KM     only the stations at most KM km from the place\n"
    "      --limit N       at most N stations (default: 10, or all with --within)\n"
    "      --date DAY      the day for the magnetic bearings, YYYY-MM-DD (default:\n"
    "                      today)\n"
    "      --sort margin   the best margin first, and with a limit the best N\n"
    "                      (--sort distance: nearest first, the default)\n"
    "      --svg FILE      with --near, the stations round the place drawn as well\n"
    "                      as a polar chart in SVG, north up with magnetic north,\n"
    "                      each at its true bearing and distance, coloured by its\n"
    "                      reception (- for standard output, then instead of the\n"
    "                      table; no chart when no station is found)\n"
    "      --stations DIR  the folder of the lists (default: KAVORN_STATIONS, else\n"
    "                      stations/ in the current folder, else the current\n"
    "                      folder itself when it holds any of the lists, else\n"
    "                      the menu's lists when installed)\n"
    "      --csv           comma-separated values with a header row, for scripts;\n"
    "                      with --near the columns km, miles, bearing, call,\n"
    "                      channel, city, state, erp_kw, haat_m, magnetic_bearing,\n"
    "                      band, field_50_dbu, field_90_dbu, threshold_dbu,\n"
    "                      margin_db, reception, directional (yes or no), a field\n"
    "                      empty where there is no value\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "Put -- before a TEXT that begins with a dash.\n"
    "\n"
    "The lists are the files the menu shows (ala-tv.txt ... wyom-tv.txt), read as\n"
    "they are, so stations added or changed by hand count.  Distances are taken on\n"
    "a sphere of the Earth's mean radius (6371 km), within 0.5% of the surveyed\n"
    "distance.  The prediction's data (the FCC's curves and list, the magnetic\n"
    "model, the ZIP code points) is read from share/kavorn beside an installed\n"
    "program's bin folder, data/ beside the programs of the Windows zip, or the\n"
    "source tree's data/ for a program run from its build tree.\n"
    "\n"
    "Exit status: 0 when stations were found, 1 when none was, 2 for a bad option,\n"
    "place, ZIP code, date or call sign, a list that cannot be read (named with the\n"
    "line at fault), or data that cannot be read (named).\n"
    "\n"
    "Examples:\n"
    "  kavorn-find birmingham          the stations licensed to a city\n"
    "  kavorn-find wbrc                a station by its call sign\n"
    "  kavorn-find --near 35203 --limit 5\n"
    "                                  the five stations nearest a ZIP code, with\n"
    "                                  the reception each gives there\n"
    "  kavorn-find --near 33.52,-86.81 --within 100 --sort margin\n"
    "                                  every station within 100 km, the best first\n"
    "  kavorn-find --near WBRC --within 50\n"
    "                                  every station within 50 km of a tower\n"
    "  kavorn-find --near 40.75,-73.99 --within 80 --csv > nyc.csv\n"
    "                                  every station within 80 km, as CSV\n"
    "  kavorn-find --near 35203 --within 100 --svg birmingham.svg\n"
    "                                  the same as a chart for a browser\n";
// Handed to the cli functions that parse options, show the help or report a usage error, so that
// they speak with one name and one help text.
const cli::Program program{"kavorn-find", help_text};

// What the command line asks for.
struct Request {
    std::optional<std::string> near;
    std::optional<double> within;
    std::string within_text;  // as typed, for the message when nothing is that near
    // Left empty when --limit is not given, since the default depends on --within and is settled
    // in find_near, once the whole command line is known.
    std::optional<size_t> limit;
    std::optional<reception::Date> date;
    bool best_margin_first = false;
    // Kept apart from best_margin_first because --sort distance leaves that flag false, the same
    // as no --sort at all, yet must still be refused without --near.
    bool sort_given = false;
    std::optional<std::string> svg;  // the chart's file, "-" for standard output
    std::string folder_given;
    find::Format format = find::Format::table;
    std::string text;  // the TEXT words joined by single blanks
    bool text_given = false;
};

// The checks on option values from here to limit_count count on usage_error not coming back: each
// uses its result right after the test, with no second check.
double within_km(const std::string& value)
{
    // No sign at all: -0 is no distance either.
    double km;
    // is_decimal judges the form and parse_decimal the value. km has no value until parse_decimal
    // has set it, so the order of the two tests matters less than that both pass before it is
    // returned.
    if (!import::is_decimal(value, false) || !find::parse_decimal(value, km))
        cli::usage_error(program, "bad distance " + import::quoted(value) +
                                      " for --within: give km, as 50 or 12.5");
    return km;
}

// The message is built here, not in parse_date, so that it can name the option and quote what was
// typed.
reception::Date date_of(const std::string& value)
{
    std::optional<reception::Date> date = reception::parse_date(value);
    if (!date)
        cli::usage_error(program, "bad date " + import::quoted(value) +
                                      " for --date: give a day of the calendar as YYYY-MM-DD, as 2027-01-15");
    return *date;
}

// True for margin and false for distance; another word is refused, not taken as the default.
bool margin_order(const std::string& value)
{
    if (value != "margin" && value != "distance")
        cli::usage_error(program, "bad order " + import::quoted(value) + " for --sort: give margin or distance");
    return value == "margin";
}

size_t limit_count(const std::string& value)
{
    size_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars stops at the first character that is no digit, so "10x" leaves `end` short of the
    // text's end. An empty value, a minus sign or a number too large for size_t sets `ec`, and 0
    // is refused by the last test.
    if (ec != std::errc() || end != value.data() + value.size() || n == 0)
        cli::usage_error(program, "bad count " + import::quoted(value) +
                                      " for --limit: give a whole number of 1 or more");
    return n;
}

// Fills a Request in three steps: the options through `take`, then the words left over as TEXT,
// then the rules that join options, which can be tested only when all have been read.
Request read_command_line(int argc, char** argv)
{
    // These stand in the same order as the long options in the table passed to parse_options,
    // which gives those options no key of their own. An option added to one has to be added at the
    // same place in the other.
    enum {
        near_option = cli::long_only_base,
        within_option,
        limit_option,
        stations_option,
        csv_option,
        date_option,
        sort_option,
        svg_option
    };
    Request r;
    // Values are checked as each option is met, and a repeated option overwrites what the earlier
    // one set, so the last one counts.
    auto take = [&](int key, const char* argument) {
        // An option without a value, such as --csv, may come with a null argument, from which a
        // std::string must not be built.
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
        case date_option:
            r.date = date_of(value);
            break;
        case sort_option:
            r.best_margin_first = margin_order(value);
            r.sort_given = true;
            break;
        case svg_option:
            if (value.empty())
                cli::usage_error(program, "--svg needs a file");
            r.svg = value;
            break;
        }
    };
    int first = cli::parse_options(program, argc, argv,
                                   {{"near", 0, true},
                                    {"within", 0, true},
                                    {"limit", 0, true},
                                    {"stations", 0, true},
                                    {"csv", 0, false},
                                    {"date", 0, true},
                                    {"sort", 0, true},
                                    {"svg", 0, true},
                                    {nullptr, 'h', false}},
                                   take);
    // The blank goes before each word but the first: the words new and york give "new york", the
    // same text as one quoted argument would.
    for (int i = first; i < argc; ++i)
        r.text += (i > first ? " " : "") + std::string(argv[i]);
    // Told from the number of words, not from the text, so a single empty word still counts as a
    // TEXT given.
    r.text_given = first < argc;
    if (!r.near && !r.text_given)
        cli::usage_error(program, "give a TEXT to look for, or --near a place");
    if (!r.near) {
        // Names the first of these options in this fixed order, whatever the order typed: --limit
        // 5 --within 20 without --near is reported as --within. --csv and --stations are not among
        // them, as they serve both kinds of search.
        const char* near_only = r.within       ? "--within"
                                : r.limit      ? "--limit"
                                : r.date       ? "--date"
                                : r.sort_given ? "--sort"
                                : r.svg        ? "--svg"
                                               : nullptr;
        if (near_only)
            cli::usage_error(program, std::string(near_only) + " goes with --near");
    }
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

// Reads all the lists through a callback that keeps the matches, and sorts only afterwards, so the
// order in which the lists are read does not show in the output.
int find_by_text(const Request& r, const std::string& folder)
{
    std::vector<find::ListedStation> found;
    // Counts the stations read, matching or not, so that an empty result can be told apart: TEXT
    // matched none of them, or the folder held no station at all.
    long stations = 0;
    std::string error;
    auto take = [&](const find::ListedStation& s) {
        ++stations;
        if (find::matches(s, r.text))
            found.push_back(s);
    };
    // A fault in the lists ends the search with exit 2, and matches found before it are not
    // printed.
    if (!find::read_all_lists(folder, take, error))
        return say(error, 2);
    find::sort_by_state_and_city(found);
    return report(find::station_results(found, r.format), !found.empty(), r.format,
                  stations ? "no station's call sign or city contains " + import::quoted(r.text)
                           : find::no_station_in(folder));
}

// The table's heading of each of the report's columns shown, in the
// table's order; the others are for scripts.
struct Shown {
    // The report's own name for the column, by which near_table_text finds its cells.
    const char* column;
    find::Column heading;
};

// The order here is the table's and need not be the report's: the magnetic bearing stands beside
// the true one, and DA just before the reception it lowers. field_50_dbu and threshold_dbu are
// left to the CSV output.
constexpr Shown near_table[] = {
    {"km", {"KM", "", true}},
    {"miles", {"MILES", "", true}},
    {"bearing", {"BEARING", "", true}},
    {"magnetic_bearing", {"MAGNETIC", "", true}},
    {"call", {"CALL", "", false}},
    {"channel", {"CH", "", true}},
    {"city", {"CITY", "", false}},
    {"state", {"ST", "", false}},
    {"erp_kw", {"ERP kW", "", true}},
    {"haat_m", {"HAAT m", "", true}},
    {"band", {"BAND", "", false}},
    {"field_90_dbu", {"FIELD dBu", "", true}},
    {"margin_db", {"MARGIN dB", "", true}},
    {"directional", {"DA", "", false}},
    {"reception", {"RECEPTION", "", false}},
};

// "strong: an indoor antenna should do"; a class with no antenna alone.
std::string with_advice(const std::string& name)
{
    // Walks the classes by number from 0 up to `none`, so `none` has to stay the last of them: a
    // class placed after it would get no advice. A name that fits no class is returned as it came.
    for (int c = 0; c <= int(reception::Reception::none); ++c) {
        auto reception = reception::Reception(c);
        if (reception::reception_name(reception) == name) {
            std::string_view advice = reception::antenna_advice(reception);
            return advice.empty() ? name : name + ": " + std::string(advice);
        }
    }
    return name;
}

std::string degrees_text(double latitude, double longitude)
{
    char text[64];
    // Five decimals are about a metre of latitude. 33.52 and -86.81 give "33.52000,-86.81000".
    std::snprintf(text, sizeof text, "%.5f,%.5f", latitude, longitude);
    return text;
}

// The line above the table: the place, the date and the declination.
std::string place_line(const find::NearReport& report)
{
    std::string where = degrees_text(report.latitude, report.longitude);
    // A ZIP code or call sign is named with its coordinates in brackets, so the reader sees which
    // point was used. A place given as coordinates has no other name and stays bare.
    switch (report.kind) {
    case find::PlaceKind::zip_code:
        where = "ZIP " + report.place + " (" + where + ")";
        break;
    case find::PlaceKind::call_sign:
        where = report.place + "'s site (" + where + ")";
        break;
    case find::PlaceKind::coordinates:
        break;
    }
    std::string line = "Near " + where + " on " + reception::date_text(report.date) + ", ";
    if (!report.declination_deg)
        return line + "no magnetic declination\n";
    // Rounded before the sign is looked at, so that figure and word agree: -3.7 becomes "3.7
    // degrees west", and a value that rounds to zero gets neither east nor west.
    double d = reception::to_tenth(*report.declination_deg);
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", d < 0 ? -d : d);
    return line + "magnetic declination " + figure + " degrees" + (d > 0 ? " east" : d < 0 ? " west" : "") + "\n";
}

// Picks and reorders the report's cells for reading, then adds the place line above and, where it
// applies, the DA note below.
std::string near_table_text(const find::NearReport& report)
{
    std::vector<find::Column> columns;
    // For each table column, the index of its cells in a report row. Looking these up once by name
    // keeps the table right if the report's columns change order.
    std::vector<size_t> from;
    for (const Shown& s : near_table) {
        columns.push_back(s.heading);
        from.push_back(find::column_index(report, s.column));
    }
    // Compared below with indices taken from `from`, so this too must be a position in the
    // report's row, not in the table's.
    size_t reception_column = find::column_index(report, "reception");
    size_t directional_column = find::column_index(report, "directional");
    std::vector<find::Row> rows;
    bool any_directional = false;
    for (const std::vector<std::string>& cells : report.rows) {
        find::Row& row = rows.emplace_back();
        for (size_t i : from) {
            const std::string& cell = cells[i];
            row.push_back(cell.empty() ? "-" : i == reception_column ? with_advice(cell) : cell);
        }
        // One such row is enough for the note, which is printed once under the table however many
        // rows say yes.
        any_directional = any_directional || cells[directional_column] == "yes";
    }
    std::string text = place_line(report) + find::table_text(columns, rows);
    if (any_directional)
        text += "DA yes: a directional antenna, or a station the FCC's list lacks: its field\n"
                "is a best case, and its reception is shown one class lower.\n";
    return text;
}

// Hands on the report's columns and rows as they are: an empty cell stays empty where the table
// shows a dash, and the reception is the bare class name without antenna advice.
std::string near_csv_text(const find::NearReport& report)
{
    std::vector<find::Column> columns;
    // Taken by reference because c_str() points into the string itself: a copy made for each turn
    // of the loop would be gone before csv_text runs.
    for (const std::string& name : report.columns)
        columns.push_back({"", name.c_str(), false});
    return find::csv_text(columns, report.rows);
}

// Turns the Request into a NearQuery, has near_report do the search and the prediction, and then
// only chooses how to show the outcome: a chart, a table or CSV.
int find_near(const Request& r, const std::string& folder)
{
    find::NearQuery query;
    query.stations_folder = folder;
    query.data_folder = cli::data_folder();
    query.place = *r.near;
    query.within_km = r.within;
    // Whether --within was given goes along with the limit, because a search bounded by distance
    // has a different default from an open one.
    query.limit = find::near_limit(r.limit, r.within.has_value());
    query.date = r.date.value_or(reception::today());
    query.best_margin_first = r.best_margin_first;
    // Without a TEXT the query's field is left as it was made, so the search is not narrowed by
    // call sign or city.
    if (r.text_given)
        query.text = r.text;
    find::NearOutcome outcome = find::near_report(query);
    // No report means that the query itself failed, which is exit 2. A report with no rows is a
    // search that worked and found nothing, handled further down as exit 1.
    if (!outcome.report)
        return say(outcome.error, 2);
    const find::NearReport& near = *outcome.report;
    // A missing declination does not stop the run: the reason goes to standard error, the code
    // returned by say is dropped, and the stations are still shown.
    if (!near.declination_deg)
        say(near.why_no_declination, 0);
    // Built up from what was asked, with the distance as typed: --near 35203 --within 5 reads "no
    // station within 5 km of 35203".
    std::string none = "no station" +
                       (r.text_given ? " containing " + import::quoted(r.text) : std::string()) +
                       (r.within ? " within " + r.within_text + " km" : std::string()) + " of " +
                       import::shown(*r.near);
    // With no rows the chart is skipped and control goes on to report, which gives the message and
    // exit 1. The chart is written before the table, so a failed write ends with exit 2 and no
    // table printed.
    if (r.svg && !near.rows.empty()) {
        std::string error;
        if (!find::write_chart(*r.svg, find::polar_chart_svg(find::chart_place(near), find::chart_stations(near)),
                               error))
            return say(error, 2);
        // The chart has already gone to standard output, and a table after it would spoil the SVG.
        if (*r.svg == "-")
            return 0;
    }
    // The message for an empty result depends on stations_read: when it is zero the folder is
    // named as the cause, not the place or the distance.
    return report(r.format == find::Format::csv ? near_csv_text(near) : near_table_text(near),
                  !near.rows.empty(), r.format, near.stations_read ? none : find::no_station_in(folder));
}

}  // namespace

// The command line is settled before the folder is looked for, so a bad option is reported even
// where there are no lists. Then --near alone decides the kind of search; a TEXT given with it
// serves as a filter.
int main(int argc, char** argv)
{
    Request request = read_command_line(argc, argv);
    std::string error;
    std::string folder = find::lists_folder(request.folder_given, error);
    // An empty path is how lists_folder reports failure, with the reason in `error`.
    if (folder.empty())
        return say(error, 2);
    return request.near ? find_near(request, folder) : find_by_text(request, folder);
}
