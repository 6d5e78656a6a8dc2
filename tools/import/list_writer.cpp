#include "tools/import/list_writer.h"

#include <algorithm>
#include <span>
#include <tuple>

namespace import {

struct Column {
    const char* heading;
    size_t width;
    bool right;  // numbers and coordinates line up on the right
};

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
        std::string pad(columns[i].width - std::min(columns[i].width, cells[i].size()), ' ');
        line += columns[i].right ? pad + cells[i] : cells[i] + pad;
    }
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

void sort_stations(std::vector<Station>& stations)
{
    std::stable_sort(stations.begin(), stations.end(), [](const Station& a, const Station& b) {
        return std::tie(a.city, a.channel, a.call) < std::tie(b.city, b.channel, b.call);
    });
}

std::string list_file_text(const StateList& state, const std::vector<Station>& stations)
{
    std::string text;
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
