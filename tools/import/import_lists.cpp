/*
 * Turns the station list into per-state lists in memory, then brings the list files in a folder
 * into line with them. read_station_list takes the header, parses each row with parse_station and
 * files it by postal code, so a fault in the input throws before write_lists can run. write_lists
 * works in three passes that must keep their order: compare and check the targets, write temporary
 * files, rename them. Its vectors targets, texts and temps run in parallel, index i meaning the
 * same list in each.
 */
#include "tools/import/import_lists.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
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
    // The header's field count is the measure for each later row: parse_station refuses a row with
    // more or fewer, which keeps the column indexes in range.
    size_t header_fields = record.fields.size();

    Imported imported;
    while (csv_next(cursor, record)) {
        StationRow row = parse_station(record, columns, header_fields);
        if (const StateList* state = state_by_postal(row.postal)) {
            // Menu numbers start at 1 and the array at 0, so the list numbered 1 is at index 0.
            // list_file_name and write_lists use the same offset.
            imported.lists[state->number - 1].push_back(std::move(row.station));
            ++imported.stations;
        } else if (is_territory(row.postal)) {
            // The map's operator[] starts a code not seen before at zero, so the first station
            // makes it 1.
            ++imported.territories[row.postal];
        } else {
            // A code that is neither in the menu nor a territory stops the whole import, since
            // skipping the row would drop a station without a word.
            throw InputError{record.line, "unknown state code \"" + row.postal + "\""};
        }
    }
    // Writing would only empty every list.
    if (imported.stations == 0) {
        // A file of territory rows alone also ends here, and the count tells the user that rows
        // were read but had no list to go to.
        long left_out = 0;
        for (const auto& [code, count] : imported.territories)
            left_out += count;
        throw InputError{0, "no station for any state's list in it" +
                                (left_out ? " (" + std::to_string(left_out) + " left out, outside the menu)"
                                          : std::string())};
    }
    // Sorting makes the text of a list independent of the row order in the input, which lets
    // holds() recognise an unchanged list. Rows equal in city, channel and call sign still keep
    // their input order.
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
    // Callers set errno to 0 before the operation, so a zero here means that the stream failed
    // without a system error to report.
    return errno ? std::strerror(errno) : "write failed";
}

static void remove_quietly(const std::vector<std::filesystem::path>& paths)
{
    // The error code overload keeps a failed removal from throwing and hiding the error that led
    // to the clean-up.
    std::error_code ignored;
    for (const auto& p : paths)
        std::filesystem::remove(p, ignored);
}

// The file a list's name stands for: a symbolic link is followed to its
// target (which need not exist yet), so that the link stays.
static std::filesystem::path list_target(const std::filesystem::path& name)
{
    std::filesystem::path p = name;
    std::error_code ec;
    for (int hops = 0; std::filesystem::is_symlink(p, ec); ++hops) {
        // Links that point at each other would keep this loop going for ever; after 40 links have
        // been followed, one more is an error.
        if (hops == 40)
            throw std::runtime_error("cannot replace " + name.string() +
                                     ": too many links in a row\nNo list file was changed.");
        std::filesystem::path link = std::filesystem::read_symlink(p, ec);
        if (ec)
            throw std::runtime_error("cannot replace " + name.string() + ": " + ec.message() +
                                     "\nNo list file was changed.");
        // A relative link counts from the folder the link is in, not from the current one:
        // lists/a.txt pointing to ../b.txt becomes lists/../b.txt.
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return p.lexically_normal();
}

// Read-only by its permissions, which rename(2) would pass over: no write
// permission at all, or none for this user.
static bool read_only(const std::filesystem::path& target)
{
    std::error_code ec;
    auto status = std::filesystem::status(target, ec);
    // A target that does not exist yet is not read-only: the import may create it.
    if (ec || !std::filesystem::exists(status))
        return false;
    using std::filesystem::perms;
    bool writable = (status.permissions() & (perms::owner_write | perms::group_write |
                                             perms::others_write)) != perms::none;
    // Both tests are needed. access() answers for the current user, and for root it can grant
    // writing even when no write bit is set.
    return !writable || access(target.string().c_str(), W_OK) != 0;
}

// The target already holds these bytes, so replacing it would change nothing
// but its time and cost a flush of the file on the rename.
static bool holds(const std::filesystem::path& target, const std::string& text)
{
    std::error_code ec;
    // Comparing sizes first spares reading a file that cannot match. A missing target gives false
    // here, so it goes on to be written.
    if (!std::filesystem::is_regular_file(target, ec) ||
        std::filesystem::file_size(target, ec) != text.size() || ec)
        return false;
    std::ifstream in(target, std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && held == text;
}

size_t write_lists(const std::filesystem::path& dir, const Imported& imported)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        throw std::runtime_error("no such folder: " + dir.string());

    // Every target is checked before any file is written; only the lists
    // whose bytes change are written.
    std::vector<std::filesystem::path> temps, targets;
    std::vector<std::string> texts;
    for (const StateList& state : state_lists()) {
        std::filesystem::path name = dir / list_file_name(state.number);
        std::filesystem::path target = list_target(name);
        std::string text = list_file_text(state, imported.lists[state.number - 1]);
        // This comes before the read-only check on purpose: a read-only list that already has the
        // right bytes needs no writing and does not stop the import.
        if (holds(target, text))
            continue;
        targets.push_back(target);
        texts.push_back(std::move(text));
        if (read_only(targets.back()))
            throw std::runtime_error(name.string() + " is read-only" +
                                     (targets.back() != name ? " (" + targets.back().string() + ")"
                                                             : std::string()) +
                                     ": make it writable to import into it\nNo list file was changed.");
    }

    // A run of its own for the temporary names, so that two imports into one
    // folder cannot write into each other's files.
    std::random_device random;
    std::string run = std::to_string(random() % 1000000);

    for (size_t i = 0; i < targets.size(); ++i) {
        const std::filesystem::path& target = targets[i];
        const std::string& text = texts[i];
        std::string temp_name = ".";
        temp_name += target.filename().string() + "." + run + ".tmp";
        // The temporary file is put in the target's own folder, so the rename stays within one
        // file system, where it replaces the target in one step. The path is stored before the
        // file is opened, so the clean-up covers a half-written one too.
        temps.push_back(target.parent_path() / temp_name);
        errno = 0;
        std::ofstream out(temps.back(), std::ios::binary | std::ios::trunc);
        if (out)
            out.write(text.data(), std::streamsize(text.size()));
        // Closing flushes the buffer, and a full disk may show only then, so the stream is tested
        // once more afterwards.
        if (out)
            out.close();
        if (!out) {
            // The reason is read before the clean-up, whose own system calls could change errno.
            std::string reason = system_reason();
            remove_quietly(temps);
            throw std::runtime_error("cannot write " + temps.back().string() + ": " + reason +
                                     "\nNo list file was changed.");
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        std::filesystem::rename(temps[i], targets[i], ec);
        if (ec) {
            // The temporary files before i have already become list files, so just those from i on
            // are left to remove. The lists already replaced stay replaced, hence the count in the
            // message.
            remove_quietly(std::vector(temps.begin() + long(i), temps.end()));
            throw std::runtime_error("cannot replace " + targets[i].string() + ": " + ec.message() +
                                     " (" + std::to_string(i) + " of the " + std::to_string(targets.size()) +
                                     " changed lists were replaced)");
        }
    }
    return targets.size();
}

}  // namespace import
