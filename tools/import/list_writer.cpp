/*
 * Lays stations out as the aligned text of a list file and reads such a line back. The columns
 * table drives the headings, the rulers and the station lines, which all go through aligned_line,
 * so they agree on widths and sides. list_file_text puts these lines together in file order and
 * expects its stations already sorted. read_station_line goes the other way by splitting at
 * blanks, so it does not depend on the widths, but it does depend on the order of the columns.
 */
#include "tools/import/list_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>
#include <tuple>

#include "tools/import/shown_text.h"

namespace import {

struct Column {
    const char* heading;
    size_t width;
    bool right;  // numbers and coordinates line up on the right
};

// The order here is the order of the cells in station_line and of the values in read_station_line.
// A column added here must be added in both: station_line would otherwise leave the last cell
// empty.
static constexpr Column columns[] = {
    {"CALL", call_width, false},         {"CH", channel_width, true},
    {"CITY OF LICENSE", city_width, false}, {"ERP kW", erp_width, true},
    {"HAAT m", haat_width, true},         {"LATITUDE", latitude_width, true},
    {"LONGITUDE", longitude_width, true},
};
static constexpr size_t column_count = std::size(columns);

static const char* const empty_note[] = {
    "No stations are listed yet.  Fill every list from the FCC's station list with",
    "kavorn-import, or type the stations in: one a line between the two dashed",
    "lines, each value under its heading, and correct the count.",
};

static std::string aligned_line(std::span<const std::string, column_count> cells)
{
    std::string line;
    for (size_t i = 0; i < column_count; ++i) {
        if (i)
            line += "  ";
        // The min keeps the unsigned subtraction from wrapping. With a width of 2, "6" gets one
        // blank and becomes " 6", while a cell of three characters gets none and pushes the rest
        // of the line to the right.
        std::string pad(columns[i].width - std::min(columns[i].width, cells[i].size()), ' ');
        line += columns[i].right ? pad + cells[i] : cells[i] + pad;
    }
    // On a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string list_title(const StateList& state)
{
    return std::string(state.state) + " television stations";
}

std::string list_headings()
{
    std::string cells[column_count];
    for (size_t i = 0; i < column_count; ++i)
        cells[i] = columns[i].heading;
    return aligned_line(cells);
}

std::string list_ruler()
{
    std::string cells[column_count];
    for (size_t i = 0; i < column_count; ++i)
        cells[i] = std::string(columns[i].width, '-');
    return aligned_line(cells);
}

std::string station_line(const Station& s)
{
    std::string cells[column_count] = {
        s.call, std::to_string(s.channel), s.city, s.erp_kw, s.haat_m, s.latitude, s.longitude,
    };
    return aligned_line(cells);
}

static size_t word_count(std::string_view line)
{
    size_t words = 0;
    // A word is counted where it begins, at a non-blank that is first or follows a blank: "A  B"
    // counts at 0 and 3, giving 2.
    for (size_t i = 0; i < line.size(); ++i)
        words += line[i] != ' ' && (i == 0 || line[i - 1] == ' ');
    return words;
}

// The first or the last blank-separated word of `rest`, taken off it; empty
// when none is left.
static std::string_view take_first(std::string_view& rest)
{
    // With no word left, find_first_not_of gives npos; min turns that into the size, so the word
    // and the rest both come out empty.
    size_t begin = std::min(rest.find_first_not_of(' '), rest.size());
    size_t end = std::min(rest.find(' ', begin), rest.size());
    std::string_view word = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return word;
}

static std::string_view take_last(std::string_view& rest)
{
    size_t last = rest.find_last_not_of(' ');
    if (last == rest.npos) {
        rest = {};
        return {};
    }
    size_t space = rest.find_last_of(' ', last);
    size_t begin = space == rest.npos ? 0 : space + 1;
    std::string_view word = rest.substr(begin, last + 1 - begin);
    // The blank before the word stays on the rest: "A BC " gives "BC" and leaves "A ". The next
    // call skips it.
    rest = rest.substr(0, begin);
    return word;
}

bool read_station_line(std::string_view line, Station& s, std::string& error)
{
    auto fail = [&](std::string why) {
        error = std::move(why);
        return false;
    };
    // This must come before the split, which knows blanks only: a tab would otherwise become part
    // of a value. The column reported counts bytes from 1, so a tab at index 4 is 09h at column 5.
    if (size_t at = find_control(line); at != line.npos) {
        char code[8];
        std::snprintf(code, sizeof code, "%02Xh", (unsigned char)line[at]);
        return fail("not a station line: it holds a control character (" + std::string(code) +
                    ") at column " + std::to_string(at + 1));
    }
    std::string_view rest = line;
    // Two values come off the front and four off the back, so what stays in the middle is the
    // city, blanks included. "WBRC 6 NEW HOPE 50 300 33-29-19N 86-47-58W" leaves " NEW HOPE ". The
    // order of the calls decides which value is which.
    std::string_view call = take_first(rest), channel = take_first(rest);
    std::string_view longitude = take_last(rest), latitude = take_last(rest);
    std::string_view haat = take_last(rest), erp = take_last(rest);
    size_t city_begin = rest.find_first_not_of(' '), city_end = rest.find_last_not_of(' ');
    // Values come off the back from longitude to ERP, so an empty ERP also covers a missing HAAT,
    // latitude or longitude. With six values the four at the back still fill up, and the city is
    // what is missing.
    if (call.empty() || channel.empty() || erp.empty() || city_begin == rest.npos) {
        size_t words = word_count(line);
        return fail("not a station line: it has " + std::to_string(words) + (words == 1 ? " value" : " values") +
                    ", a station " + std::to_string(column_count) +
                    " (call sign, channel, city, ERP, HAAT, latitude, longitude)");
    }
    int number = 0;
    auto [end, ec] = std::from_chars(channel.data(), channel.data() + channel.size(), number);
    // The end test makes the number span the whole word, so "6x" is refused; a value too large for
    // an int is caught through ec.
    if (ec != std::errc() || end != channel.data() + channel.size() || number < lowest_channel ||
        number > highest_channel)
        return fail("the channel " + quoted(channel) + " is not a number from " +
                    std::to_string(lowest_channel) + " to " + std::to_string(highest_channel));
    if (!is_decimal(erp, false))
        return fail("the ERP " + quoted(erp) + " is not a number of zero or more");
    if (!is_decimal(haat, true))
        return fail("the HAAT " + quoted(haat) + " is not a number");
    // The degrees are worked out just to check the form and range; the station keeps the text.
    double degrees;
    if (!dms_degrees(latitude, true, degrees))
        return fail("the latitude " + quoted(latitude) +
                    " is not degrees-minutes-seconds with N or S, as 31-14-26N");
    if (!dms_degrees(longitude, false, degrees))
        return fail("the longitude " + quoted(longitude) +
                    " is not degrees-minutes-seconds with E or W, as 85-18-43W");
    // The station is filled in only after the last check, so a refused line leaves the caller's
    // station as it was.
    s.call = call;
    s.channel = number;
    s.city = rest.substr(city_begin, city_end + 1 - city_begin);
    s.erp_kw = erp;
    s.haat_m = haat;
    s.latitude = latitude;
    s.longitude = longitude;
    return true;
}

void sort_stations(std::vector<Station>& stations)
{
    std::stable_sort(stations.begin(), stations.end(), [](const Station& a, const Station& b) {
        // The channel compares as a number, so within a city 9 comes before 10.
        return std::tie(a.city, a.channel, a.call) < std::tie(b.city, b.channel, b.call);
    });
}

std::string list_file_text(const StateList& state, const std::vector<Station>& stations)
{
    std::string text;
    // The line ends are written out in full, so the text must go to a file opened in binary mode,
    // as write_lists does.
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    line(list_title(state));
    line(list_headings());
    line(list_ruler());
    for (const Station& s : stations)
        line(station_line(s));
    line(list_ruler());
    line(std::to_string(stations.size()) + (stations.size() == 1 ? " station" : " stations"));
    if (stations.empty()) {
        line("");
        for (const char* n : empty_note)
            line(n);
    }
    return text;
}

}  // namespace import
