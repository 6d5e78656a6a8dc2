/*
 * Turns one CSV record into a checked station whose values are ready to be printed in a list.
 * find_columns runs once on the header, and parse_station then uses those indexes on each row.
 * Text and numbers are kept as text after their checks, while packed coordinates are rewritten by
 * dms_text. dms_degrees reads that rewritten form back and gives signed degrees. In parse_station
 * a bad value ends in an InputError with the record's line, whereas the small checkers report by
 * their return value.
 */
#include "tools/import/station_row.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "tools/import/input_error.h"

namespace import {

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

static bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds just A to Z, so the comparison does not depend on the locale.
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::optional<size_t> column_named(const CsvRecord& header, std::string_view name)
{
    // A column twice could hold either value: which one is meant cannot be told.
    std::optional<size_t> found;
    // The search goes on after a match, as that is how a second column of the same name is
    // noticed.
    for (size_t i = 0; i < header.fields.size(); ++i)
        if (same_name(trimmed(header.fields[i]), name)) {
            if (found)
                throw InputError{header.line, "the header has two " + std::string(name) + " columns"};
            found = i;
        }
    return found;
}

Columns find_columns(const CsvRecord& header)
{
    auto find = [&](const char* name) {
        if (std::optional<size_t> i = column_named(header, name))
            return *i;
        throw InputError{header.line, std::string("not the FCC station list: the header has no ") +
                                          name + " column"};
    };
    Columns c;
    // The first name not found throws, so with several columns missing the message names the first
    // in this order.
    c.call = find("Call");
    c.channel = find("Ch");
    c.city = find("City");
    c.state = find("St");
    c.latitude = find("Lat");
    c.longitude = find("Lon");
    c.haat = find("HAAT");
    c.erp = find("ERP");
    return c;
}

bool is_decimal(std::string_view s, bool negative_allowed)
{
    if (negative_allowed && s.starts_with('-'))
        s.remove_prefix(1);
    size_t dot = s.find('.');
    // Without a dot npos takes the whole text. With two dots, as in "1.2.3", the fraction is "2.3"
    // and fails the digit test.
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == s.npos ? std::string_view() : s.substr(dot + 1);
    auto digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction))
        return false;
    // The digit test passes an empty part, so emptiness is checked here: "5" and "0.25" pass,
    // while "", "5." and ".5" do not.
    return dot == s.npos ? !whole.empty() : !whole.empty() && !fraction.empty();
}

static bool is_printable(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Reads the digits from the right as two of seconds, two of minutes and the rest as degrees:
// 311426 becomes "31-14-26N". An empty result means that the value was refused.
std::string dms_text(std::string_view packed, bool latitude)
{
    bool negative = packed.starts_with('-');
    if (negative)
        packed.remove_prefix(1);
    // At most seven digits keeps the value below ten million, so it fits a long and the unchecked
    // from_chars below cannot overflow.
    if (packed.empty() || packed.size() > 7 || !is_decimal(packed, false) ||
        packed.find('.') != packed.npos)
        return {};
    long value = 0;
    std::from_chars(packed.data(), packed.data() + packed.size(), value);
    long degrees = value / 10000, minutes = value / 100 % 100, seconds = value % 100;
    if (minutes > 59 || seconds > 60)
        return {};
    // Sixty seconds is accepted and carried, so 315960 becomes 32-00-00. The limit is tested after
    // the carry: 895960 gives exactly 90 degrees and passes as a latitude, while 900001 does not.
    if (seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++degrees;
        }
    }
    long limit = latitude ? 90 : 180;
    if (degrees > limit || (degrees == limit && (minutes || seconds)))
        return {};
    // In the packed form a positive longitude is west, so 851843 becomes "85-18-43W". dms_degrees
    // uses the opposite sign and makes west negative.
    char hemisphere = latitude ? (negative ? 'S' : 'N') : (negative ? 'E' : 'W');
    std::array<char, 16> buf{};
    auto put2 = [](char* p, long v) {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    };
    // Degrees are at most 180 by now, so they fit the four characters given, and with the seven
    // that follow at most 10 of the 16 are used.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + 4, degrees);
    (void)ec;
    end[0] = '-';
    put2(end + 1, minutes);
    end[3] = '-';
    put2(end + 4, seconds);
    end[6] = hemisphere;
    return std::string(buf.data(), end + 7);
}

bool dms_degrees(std::string_view text, bool latitude, double& degrees)
{
    // D-MM-SSH, the degrees in one to three digits.
    size_t dash = text.find('-');
    // The length test comes before text[dash + 3] and keeps that index inside the text. In
    // "31-14-26N" the dash is at 2, the length is 9 and the second dash is at 5.
    if (dash == text.npos || dash == 0 || dash > 3 || text.size() != dash + 7 ||
        text[dash + 3] != '-')
        return false;
    std::string_view sides = latitude ? "NS" : "EW";
    char hemisphere = text.back();
    if (sides.find(hemisphere) == sides.npos)
        return false;
    auto number = [](std::string_view digits, long& value) {
        value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    long d = 0, m = 0, sec = 0;
    // Sixty seconds is refused here, unlike in dms_text, which has already carried it into the
    // minutes.
    if (!number(text.substr(0, dash), d) || !number(text.substr(dash + 1, 2), m) ||
        !number(text.substr(dash + 4, 2), sec) || m > 59 || sec > 59)
        return false;
    long limit = latitude ? 90 : 180;
    if (d > limit || (d == limit && (m || sec)))
        return false;
    // 85-18-43W gives 85 + 0.3 + 0.0119, about 85.3119, and the sign step below makes it negative.
    // The output is set on success alone.
    degrees = double(d) + double(m) / 60 + double(sec) / 3600;
    if (hemisphere == 'S' || hemisphere == 'W')
        degrees = -degrees;
    return true;
}

StationRow parse_station(const CsvRecord& record, const Columns& columns, size_t header_fields)
{
    // It always throws, though its type does not say so: the lines after each call count on not
    // being reached with a bad value.
    auto fail = [&](std::string message) { throw InputError{record.line, std::move(message)}; };
    if (record.fields.size() < header_fields)
        fail("the row has " + std::to_string(record.fields.size()) + " fields, the header " +
             std::to_string(header_fields) + ": the row is cut short");
    if (record.fields.size() > header_fields)
        fail("the row has " + std::to_string(record.fields.size()) + " fields, the header " +
             std::to_string(header_fields));
    // The index is not checked here; the two field count tests above and indexes taken from the
    // same header keep it in range.
    auto field = [&](size_t i) { return trimmed(record.fields[i]); };
    auto text = [&](size_t i, const char* what, size_t width) {
        std::string_view v = field(i);
        if (v.empty())
            fail(std::string("the ") + what + " is empty");
        if (!is_printable(v))
            fail(std::string("the ") + what + " holds a character that is not plain ASCII text");
        // Measured after trimming. The limit is the column's width in the list, so a longer value
        // would push the columns after it out of line.
        if (v.size() > width)
            fail(std::string("the ") + what + " \"" + std::string(v) + "\" is longer than " +
                 std::to_string(width) + " characters");
        return std::string(v);
    };
    auto number = [&](size_t i, const char* what, size_t width, bool negative_allowed) {
        std::string_view v = field(i);
        if (!is_decimal(v, negative_allowed))
            fail(std::string("the ") + what + " \"" + std::string(v) + "\" is not a number" +
                 (negative_allowed ? "" : " of zero or more"));
        if (v.size() > width)
            fail(std::string("the ") + what + " \"" + std::string(v) + "\" is longer than " +
                 std::to_string(width) + " characters");
        return std::string(v);
    };

    StationRow row;
    std::string postal(field(columns.state));
    // Capitals are what the lookup by postal code gets, so "al" in the input is handled as "AL".
    std::transform(postal.begin(), postal.end(), postal.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    row.postal = postal;

    Station& s = row.station;
    s.call = text(columns.call, "call sign", call_width);
    std::string_view ch = field(columns.channel);
    int channel = 0;
    auto [end, ec] = std::from_chars(ch.data(), ch.data() + ch.size(), channel);
    // An empty field fails through ec, and a value such as "6.1" fails because parsing stops at
    // the dot.
    if (ec != std::errc() || end != ch.data() + ch.size() || channel < lowest_channel ||
        channel > highest_channel)
        fail("the RF channel \"" + std::string(ch) + "\" is not a number from " +
             std::to_string(lowest_channel) + " to " + std::to_string(highest_channel));
    s.channel = channel;
    s.city = text(columns.city, "city", city_width);
    s.erp_kw = number(columns.erp, "ERP", erp_width, false);
    // HAAT is the one number that may be negative; for the ERP above a minus sign is an error.
    s.haat_m = number(columns.haat, "HAAT", haat_width, true);
    s.latitude = dms_text(field(columns.latitude), true);
    // An empty text is how dms_text refuses a value, so it must be tested before the station is
    // used. The message quotes the field as it stood in the input.
    if (s.latitude.empty())
        fail("the latitude \"" + std::string(field(columns.latitude)) +
             "\" is not packed degrees, minutes and seconds (DDMMSS)");
    s.longitude = dms_text(field(columns.longitude), false);
    if (s.longitude.empty())
        fail("the longitude \"" + std::string(field(columns.longitude)) +
             "\" is not packed degrees, minutes and seconds (DDDMMSS)");
    return row;
}

}  // namespace import

