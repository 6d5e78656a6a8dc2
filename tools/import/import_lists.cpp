#include "tools/import/import_lists.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tools/import/csv_reader.h"
#include "tools/import/input_error.h"
#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"

namespace import {

Imported read_station_list(std::string_view csv)
{
    CsvCursor cursor = csv_open(csv);
    CsvRecord record;
    if (!csv_next(cursor, record))
        throw InputError{1, "not the FCC station list: the file is empty"};
    Columns columns = find_columns(record);
    size_t header_fields = record.fields.size();

    Imported imported;
    while (csv_next(cursor, record)) {
        StationRow row = parse_station(record, columns, header_fields);
        if (const StateList* state = state_by_postal(row.postal)) {
            imported.lists[state->number - 1].push_back(std::move(row.station));
            ++imported.stations;
        } else if (is_territory(row.postal)) {
            ++imported.territories[row.postal];
        } else {
            throw InputError{record.line, "unknown state code \"" + row.postal + "\""};
        }
    }
    for (auto& list : imported.lists)
        sort_stations(list);
    return imported;
}

std::string list_file_name(int menu_number)
{
    return std::string(state_lists()[menu_number - 1].stem) + ".txt";
}

static std::string system_reason()
{
    return errno ? std::strerror(errno) : "write failed";
}

static void remove_quietly(const std::vector<std::filesystem::path>& paths)
{
    std::error_code ignored;
    for (const auto& p : paths)
        std::filesystem::remove(p, ignored);
}

void write_lists(const std::filesystem::path& dir, const Imported& imported)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        throw std::runtime_error("no such folder: " + dir.string());

    // A run of its own for the temporary names, so that two imports into one
    // folder cannot write into each other's files.
    std::random_device random;
    std::string run = std::to_string(random() % 1000000);

    std::vector<std::filesystem::path> temps, targets;
    for (const StateList& state : state_lists()) {
        std::string name = list_file_name(state.number);
        targets.push_back(dir / name);
        temps.push_back(dir / ("." + name + "." + run + ".tmp"));
        std::string text = list_file_text(state, imported.lists[state.number - 1]);
        errno = 0;
        std::ofstream out(temps.back(), std::ios::binary | std::ios::trunc);
        if (out)
            out.write(text.data(), std::streamsize(text.size()));
        if (out)
            out.close();
        if (!out) {
            std::string reason = system_reason();
            remove_quietly(temps);
            throw std::runtime_error("cannot write " + temps.back().string() + ": " + reason);
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        std::filesystem::rename(temps[i], targets[i], ec);
        if (ec) {
            remove_quietly(std::vector(temps.begin() + long(i), temps.end()));
            throw std::runtime_error("cannot replace " + targets[i].string() + ": " + ec.message() +
                                     " (" + std::to_string(i) + " of 51 lists were replaced)");
        }
    }
}

}  // namespace import
