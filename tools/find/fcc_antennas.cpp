/*
 * Turns the FCC station list, given as CSV text, into a map from station to a directional flag,
 * then answers from that map. read_fcc_antennas drops rows by a cheap comma count before splitting
 * them, checks the call sign again on the split fields, and files each kept row under key_of.
 * antenna_of builds the same key, so it must come after that read, and a station whose call sign
 * was not in `calls` comes back as not_in_fcc_list. Import faults are thrown as InputError and end
 * as false with a message.
 */
#include "tools/find/fcc_antennas.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/import/csv_reader.h"
#include "tools/import/input_error.h"

namespace fs = std::filesystem;

namespace find {

// The one place the key is built, for storing and for finding alike. Latitude and longitude are
// compared as text, so both sides must write a site the same way.
static std::string key_of(const import::Station& s)
{
    return s.call + '|' + std::to_string(s.channel) + '|' + s.latitude + '|' + s.longitude;
}

// Whether the record's call sign may be one of `calls`, told from its
// commas alone where no quote comes before that field (a quoted field may
// hold a comma): most rows are left without being split.
static bool may_hold_one_of(std::string_view text, size_t column, const std::unordered_set<std::string>& calls)
{
    size_t begin = 0;
    for (size_t i = 0; i < column; ++i) {
        size_t comma = text.find(',', begin);
        if (comma == text.npos)
            return false;  // too short to hold a call sign
        begin = comma + 1;
    }
    // A quote up to the end of this field makes the comma count doubtful, so the answer is yes and
    // the exact test after csv_split decides. A wrong yes costs time; a wrong no would lose a
    // station.
    size_t end = std::min(text.find(',', begin), text.size());
    if (text.substr(0, end).find('"') != text.npos)
        return true;
    return calls.contains(std::string(import::trimmed(text.substr(begin, end - begin))));
}

bool read_fcc_antennas(std::string_view csv_text, const std::unordered_set<std::string>& calls,
                       FccAntennas& antennas, std::string& error)
{
    auto at_line = [](long line) { return line ? "line " + std::to_string(line) + ": " : std::string(); };
    try {
        import::CsvCursor cursor = import::csv_open(csv_text);
        import::CsvRecord record;
        if (!import::csv_next(cursor, record))
            throw import::InputError{1, "not the FCC station list: the file is empty"};
        import::Columns columns = import::find_columns(record);
        std::optional<size_t> da = import::column_named(record, "DA");
        if (!da)
            throw import::InputError{record.line, "not the FCC station list: the header has no DA column"};
        size_t header_fields = record.fields.size();
        std::string_view text;
        long line;
        while (import::csv_next_text(cursor, text, line)) {
            if (!may_hold_one_of(text, columns.call, calls))
                continue;
            import::csv_split(text, line, record);
            if (record.fields.size() <= columns.call ||
                !calls.contains(std::string(import::trimmed(record.fields[columns.call]))))
                continue;
            import::StationRow row = import::parse_station(record, columns, header_fields);
            std::string_view mark = import::trimmed(record.fields[*da]);
            if (mark != "DA" && mark != "ND")
                throw import::InputError{record.line, "the DA column holds \"" + std::string(mark) +
                                                          "\", not DA or ND"};
            // Two rows for one site (never so in the FCC's list) count as
            // directional if either says so.
            bool& directional = antennas.directional_by_key.try_emplace(key_of(row.station), false).first->second;
            directional = directional || mark == "DA";
        }
    } catch (const import::InputError& e) {
        // Rows stored before the fault stay in `antennas`, so the return value has to be checked
        // before the map is used.
        error = at_line(e.line) + e.message;
        return false;
    }
    return true;
}

std::string fcc_list_path(const std::string& data_folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(data_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with("fcc-tv-stations-") && name.ends_with(".csv"))
            names.push_back(name);
    }
    if (names.empty())
        return {};
    // Names are compared as text, which puts four-digit years in order: 2025 comes after 2024.
    return (fs::path(data_folder) / *std::max_element(names.begin(), names.end())).string();
}

Antenna antenna_of(const FccAntennas& antennas, const import::Station& station)
{
    auto it = antennas.directional_by_key.find(key_of(station));
    if (it == antennas.directional_by_key.end())
        return Antenna::not_in_fcc_list;
    return it->second ? Antenna::directional : Antenna::non_directional;
}

}  // namespace find
