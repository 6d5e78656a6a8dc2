// One station of the FCC's list, checked and converted to the list file's
// forms: the columns this program needs are found by name in the header.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/import/csv_reader.h"

namespace import {

struct Station {
    std::string call;
    int channel = 0;        // RF channel
    std::string city;
    std::string erp_kw;     // as written in the input, checked to be a number
    std::string haat_m;
    std::string latitude;   // e.g. "61-20-09N"
    std::string longitude;  // e.g. "149-30-55W"
};

// The RF channels of the TV band.
constexpr int lowest_channel = 2;
constexpr int highest_channel = 69;

// Widest text each column of a list file takes.
constexpr size_t call_width = 9;
constexpr size_t channel_width = 2;
constexpr size_t city_width = 22;
constexpr size_t erp_width = 8;
constexpr size_t haat_width = 6;
constexpr size_t latitude_width = 9;
constexpr size_t longitude_width = 10;

struct Columns {
    size_t call, channel, city, state, latitude, longitude, haat, erp;
};

// Throws InputError when a needed column is missing (the file is not the
// list) or comes twice.
Columns find_columns(const CsvRecord& header);

// The header's column of that name, letters of either case alike and blanks
// around it ignored; none when it has no such column.  Throws InputError
// when it has two.
std::optional<size_t> column_named(const CsvRecord& header, std::string_view name);

struct StationRow {
    std::string postal;  // upper case
    Station station;
};

// Throws InputError naming the record's line and what is wrong with it.
StationRow parse_station(const CsvRecord& record, const Columns& columns, size_t header_fields);

// Packed degrees-minutes-seconds (612009 is 61 deg 20' 09") as "61-20-09N";
// a minus sign gives S or E.  Seconds of 60 carry into the minute.  Returns
// an empty text when the value is not such a coordinate.
std::string dms_text(std::string_view packed, bool latitude);

// The list's form back: "61-20-09N" as 61.335833 degrees, south and west
// negative.  False when the text is not a coordinate of that form.
bool dms_degrees(std::string_view text, bool latitude, double& degrees);

// `s` without the blanks and tabs at either end.
std::string_view trimmed(std::string_view s);

// Digits with an optional decimal part ("0.75", "12"), and a minus sign
// where negative_allowed: the number forms the FCC writes.
bool is_decimal(std::string_view s, bool negative_allowed);

}  // namespace import
