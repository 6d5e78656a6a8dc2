/*
 * Turns the text of a place into a point, picks the stations around it, predicts the reception of
 * each there and formats the results as rows of text cells. Control runs from the place to the
 * declination to the stations, and the order matters: the declination is computed from the
 * coordinates already stored in the report, and the rows take their magnetic bearings from that
 * declination. The helpers share the one report, filling it as they go. A helper that cannot go on
 * throws a finished message, which near_report catches and returns in place of the report.
 */
#include "tools/find/near_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "reception/data_file.h"
#include "reception/magnetic.h"
#include "reception/service.h"
#include "reception/zip_points.h"
#include "tools/find/fcc_antennas.h"
#include "tools/find/place.h"
#include "tools/find/results.h"
#include "tools/find/search.h"
#include "tools/import/shown_text.h"

namespace find {

namespace {

// The CSV's columns, in order: the distance and the station, then the
// reception there.
constexpr const char* near_columns[] = {
    "km",           "miles",        "bearing",       "call",      "channel",   "city",
    "state",        "erp_kw",       "haat_m",        "magnetic_bearing",       "band",
    "field_50_dbu", "field_90_dbu", "threshold_dbu", "margin_db", "reception", "directional"};

struct Failed {
    std::string error;
};

// A figure that may be negative, to 0.1 as reception::to_tenth rounds it
// ("%.1f", exactly, so the shown figure is the one classed; never -0.0).
std::string tenths(double value)
{
    // A value whose text does not fit here makes to_chars fail, and the result is then empty, the
    // same as a cell with no value.
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::string_view shown(text, ec == std::errc() ? size_t(end - text) : 0);
    // A value such as -0.04 comes out of to_chars as "-0.0"; the sign is dropped here.
    return shown == "-0.0" ? "0.0" : std::string(shown);
}

// Digits and letters with no comma, beginning with a digit: what was meant
// for a ZIP code.
bool meant_as_zip(const std::string& text)
{
    // "1000l" passes, so it gets the message about five digits instead of being tried as
    // coordinates. "33.52,-86.81" does not, because of its point, comma and minus sign.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

bool is_zip(const std::string& text)
{
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A station's site as --near takes it, and where the list has it.
std::string site_text(const ListedStation& s, const std::string& folder)
{
    char place[64];
    // Written as LAT,LON with no blanks so that it can be pasted back as the place. Five decimals
    // are about a metre of latitude.
    std::snprintf(place, sizeof place, "%.5f,%.5f", s.site.latitude, s.site.longitude);
    return std::string(place) + "  (" + list_path(folder, s.menu_number) + ", line " + std::to_string(s.line) + ")";
}

// The site of the station named by its call sign, found in a read of its
// own, before the search.
Place call_sign_site(const std::string& call, const std::string& folder, NearReport& report)
{
    std::vector<ListedStation> found;
    long stations = 0;
    std::string error;
    auto take = [&](const ListedStation& s) {
        // Counted before the call sign is compared, so that lists with no station at all can be
        // told from lists without this call sign.
        ++stations;
        if (has_call(s, call))
            found.push_back(s);
    };
    if (!read_all_lists(folder, take, error))
        throw Failed{error};
    if (found.empty())
        throw Failed{stations ? "no station has the call sign " + import::quoted(call) + " (kavorn-find " +
                                    import::shown(call) + " lists those that contain it)"
                              : no_station_in(folder)};
    // Sites are compared exactly, number for number. Two rows with identical coordinates count as
    // one site and leave the place unambiguous, while any difference in the digits makes two.
    std::vector<std::pair<double, double>> sites;
    for (const ListedStation& s : found)
        if (std::find(sites.begin(), sites.end(), std::pair(s.site.latitude, s.site.longitude)) == sites.end())
            sites.emplace_back(s.site.latitude, s.site.longitude);
    if (sites.size() > 1) {
        std::string error = import::shown(found[0].station.call) + " transmits from " +
                            std::to_string(sites.size()) + " sites; give one as --near LAT,LON:";
        // Every matching row is listed, not every distinct site: three rows on two sites say "2
        // sites" and are followed by three lines, each with its own list and line number.
        for (const ListedStation& f : found)
            error += "\n  " + site_text(f, folder);
        throw Failed{error};
    }
    // Replaces the text as typed, which place_of stored, with the spelling in the list.
    report.place = import::shown(found[0].station.call);
    return found[0].site;
}

// The place: a ZIP code when it is digits (and letters typed in error),
// LAT,LON when it holds a comma (so NaN,0 is a bad latitude), else a call
// sign when it begins with a letter.
Place place_of(const NearQuery& q, NearReport& report)
{
    const std::string& text = q.place;
    report.place = import::shown(text);
    // This test comes first and claims whatever starts with a digit and holds only digits and
    // letters. What is neither that nor a call sign falls through to parse_place, so "33.52" alone
    // gets the message for a bad LAT,LON.
    if (meant_as_zip(text)) {
        report.kind = PlaceKind::zip_code;
        if (!is_zip(text))
            throw Failed{"bad ZIP code " + import::quoted(text) + ": give its five digits, as 10001"};
        std::string error;
        std::optional<reception::ZipPoint> point = reception::find_zip_point(q.data_folder, text, error);
        // No point with an empty error means the ZIP code was not found; a filled error means the
        // lookup itself failed, and is passed on as it is.
        if (!point)
            throw Failed{error.empty() ? "no ZIP code " + text +
                                             " among the Census Bureau's points; give the place as LAT,LON"
                                       : error};
        return {point->latitude, point->longitude};
    }
    // The blank stands in for the first character of an empty text, which then fails the letter
    // test and is refused by parse_place for want of a comma.
    char first = text.empty() ? ' ' : text[0];
    bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && text.find(',') == text.npos) {
        report.kind = PlaceKind::call_sign;
        return call_sign_site(text, q.stations_folder, report);
    }
    report.kind = PlaceKind::coordinates;
    Place place;
    std::string error;
    if (!parse_place(text, place, error))
        throw Failed{error};
    return place;
}

// Needs the report's latitude and longitude set. A model that cannot be loaded ends the whole
// report, but a missing declination does not: the reason goes into the report and the magnetic
// bearings stay empty.
void find_declination(const NearQuery& q, NearReport& report)
{
    reception::MagneticModel model;
    std::string error;
    if (!reception::load_magnetic_model(q.data_folder, model, error))
        throw Failed{error};
    report.declination_deg = reception::compass_declination(model, report.latitude, report.longitude,
                                                            reception::decimal_year(q.date),
                                                            report.why_no_declination);
}

struct Predicted {
    Nearby near;
    reception::Prediction prediction;
    bool directional;
};

// The curves are loaded and the FCC list located before the station lists are read, so a data
// folder lacking them is reported without that longer read.
std::vector<Predicted> predicted_stations(const NearQuery& q, const Place& place, NearReport& report)
{
    reception::CurveTables curves;
    std::string error;
    if (!reception::load_curves(q.data_folder, curves, error))
        throw Failed{error};
    std::string fcc_list = fcc_list_path(q.data_folder);
    if (fcc_list.empty())
        throw Failed{"no FCC station list (fcc-tv-stations-YEAR.csv) in " + q.data_folder};

    NearestSearch search;
    search.place = place;
    // The distance holds in both orders; only the limit is put off when sorting by margin.
    search.within_km = q.within_km;
    // Best margin first: every station in range is a candidate.
    search.limit = q.best_margin_first ? 0 : q.limit;
    auto take = [&](const ListedStation& s) {
        // Counted ahead of the text filter, so zero means empty lists and not merely that nothing
        // matched.
        ++report.stations_read;
        if (q.text.empty() || matches(s, q.text))
            consider(search, s);
    };
    if (!read_all_lists(q.stations_folder, take, error))
        throw Failed{error};

    std::vector<Nearby> nearest = nearest_first(std::move(search));
    // The FCC's rows of the stations found, not all 2,000 of them.
    std::unordered_set<std::string> calls;
    for (const Nearby& n : nearest)
        calls.insert(n.station.station.call);
    std::optional<std::string> fcc_text = reception::read_data_file(fcc_list, error);
    FccAntennas antennas;
    // A failed read already carries its message, while an error in the contents gets the file's
    // name put before it.
    if (!fcc_text || !read_fcc_antennas(*fcc_text, calls, antennas, error))
        throw Failed{fcc_text ? fcc_list + ", " + error : error};

    std::vector<Predicted> found;
    for (Nearby& n : nearest) {
        const import::Station& s = n.station.station;
        double erp = 0, haat = 0;
        // The list reader has checked both are numbers.
        parse_decimal(s.erp_kw, erp);
        parse_decimal(s.haat_m, haat);
        bool directional = counts_as_directional(antenna_of(antennas, s));
        reception::Prediction prediction =
            reception::predict_reception(curves, s.channel, erp, haat, n.km, directional);
        // The move must come last: s refers into n, so the channel, the figures and the antenna
        // lookup have to be finished by now.
        found.push_back({std::move(n), prediction, directional});
    }
    if (q.best_margin_first) {
        // Nearest first among equal margins, and the stations with none last.
        std::stable_sort(found.begin(), found.end(), [](const Predicted& a, const Predicted& b) {
            // Margins of 5, none, 12 and 12 become 12, 12, 5, none. Two stations without a margin
            // compare as equal, so the stable sort keeps them nearest first.
            const std::optional<double>&x = a.prediction.margin_db, &y = b.prediction.margin_db;
            return x && (!y || *x > *y);
        });
        // With a limit of 10 and 40 stations in range, all 40 are predicted and sorted before 30
        // are dropped. A limit of 0 means no limit, and without the first test it would empty the
        // list.
        if (q.limit && found.size() > q.limit)
            found.resize(q.limit);
    }
    return found;
}

// The cells must stay in the order of near_columns, since position alone ties a cell to its name;
// a column added there needs its cell here at the same place.
std::vector<std::string> row_of(const Predicted& p, const NearReport& report)
{
    const Nearby& n = p.near;
    const import::Station& s = n.station.station;
    const reception::Prediction& r = p.prediction;
    std::string magnetic;
    // Needs both the true bearing and the declination; lacking either, the cell stays empty.
    if (n.bearing && report.declination_deg)
        magnetic = bearing_text(reception::magnetic_bearing(*n.bearing, *report.declination_deg));
    return {one_decimal(n.km),
            one_decimal(n.km / km_per_mile),
            n.bearing ? bearing_text(*n.bearing) : "",
            s.call,
            std::to_string(s.channel),
            s.city,
            std::string(n.station.postal),
            s.erp_kw,
            s.haat_m,
            magnetic,
            std::string(reception::band_name(r.band)),
            r.fields ? tenths(r.fields->f50_50) : "",
            r.fields ? tenths(r.fields->f50_90) : "",
            tenths(r.threshold_dbu),
            r.margin_db ? tenths(*r.margin_db) : "",
            std::string(reception::reception_name(r.reception)),
            p.directional ? "yes" : "no"};
}

}  // namespace

NearOutcome near_report(const NearQuery& q)
{
    NearReport report;
    report.date = q.date;
    // Filled in before the search, so a report with no rows still has its column names.
    report.columns.assign(std::begin(near_columns), std::end(near_columns));
    try {
        Place place = place_of(q, report);
        report.latitude = place.latitude;
        report.longitude = place.longitude;
        find_declination(q, report);
        for (const Predicted& p : predicted_stations(q, place, report))
            report.rows.push_back(row_of(p, report));
    } catch (const Failed& f) {
        // The partly filled report is dropped, so a caller gets either a report or an error.
        return {std::nullopt, f.error};
    }
    return {std::move(report), {}};
}

// A name that is not a column gives columns.size(), one past the last valid index, so use the
// result on a row only for a name known to be there.
size_t column_index(const NearReport& report, const std::string& name)
{
    return size_t(std::find(report.columns.begin(), report.columns.end(), name) - report.columns.begin());
}

}  // namespace find
