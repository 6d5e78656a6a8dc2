/*
 * Turns rows of text cells into an aligned table or into CSV, and numbers into text with one
 * decimal. station_results makes one row per station, then passes the rows and one shared column
 * list to either layout, so both formats carry the same cells in the same order. Each layout sends
 * its header through the same lambda as the data rows, so headings are padded or quoted by the
 * same rules. In the table a cell finds its width and alignment by its index, so a row must not
 * hold more cells than there are columns.
 */
#include "tools/find/results.h"

#include <algorithm>
#include <cmath>

namespace find {

namespace {

// Tied to add_station by position alone: a column added, dropped or moved here needs the same
// change there.
constexpr Column station_columns[] = {
    {"CALL", "call", false},        {"CH", "channel", true},     {"CITY", "city", false},
    {"ST", "state", false},         {"ERP kW", "erp_kw", true},  {"HAAT m", "haat_m", true}};

void add_station(Row& row, const ListedStation& s)
{
    row.insert(row.end(), {s.station.call, std::to_string(s.station.channel), s.station.city,
                           std::string(s.postal), s.station.erp_kw, s.station.haat_m});
}

std::string csv_field(const std::string& value)
{
    if (value.find_first_of(",\"") == value.npos)
        return value;
    // Quotes inside are doubled, so A "B", C becomes "A ""B"", C".
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string table_text(const std::vector<Column>& columns, const std::vector<Row>& rows)
{
    std::vector<size_t> widths;
    for (const Column& c : columns)
        widths.push_back(std::string(c.heading).size());
    for (const Row& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    auto line = [&](const Row& cells) {
        std::string l;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                l += "  ";
            std::string pad(widths[i] - cells[i].size(), ' ');
            l += columns[i].right ? pad + cells[i] : cells[i] + pad;
        }
        // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        l.erase(l.find_last_not_of(' ') + 1);
        text += l + "\n";
    };
    Row headings;
    for (const Column& c : columns)
        headings.push_back(c.heading);
    line(headings);
    for (const Row& row : rows)
        line(row);
    return text;
}

std::string csv_text(const std::vector<Column>& columns, const std::vector<Row>& rows)
{
    std::string text;
    auto line = [&](const Row& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                text += ',';
            text += csv_field(cells[i]);
        }
        text += "\n";
    };
    Row names;
    for (const Column& c : columns)
        names.push_back(c.csv_name);
    line(names);
    for (const Row& row : rows)
        line(row);
    return text;
}

std::string one_decimal(double value)
{
    // The values are never negative.
    long long tenths = std::llround(value * 10);
    // Rounding comes before the split so that a carry reaches the whole part: 12.96 gives 130
    // tenths, hence 13.0.
    return std::to_string(tenths / 10) + "." + char('0' + tenths % 10);
}

std::string bearing_text(double degrees)
{
    // 359.96 rounds to north, which is 0.0.
    std::string text = one_decimal(degrees);
    return text == "360.0" ? "0.0" : text;
}

std::string station_results(const std::vector<ListedStation>& found, Format format)
{
    std::vector<Row> rows;
    for (const ListedStation& s : found)
        add_station(rows.emplace_back(), s);
    std::vector<Column> columns(std::begin(station_columns), std::end(station_columns));
    return format == Format::csv ? csv_text(columns, rows) : table_text(columns, rows);
}

}  // namespace find
