/*
 * Finds the folder that holds the station lists and reads them through one callback, a station at
 * a time. lists_folder settles the folder first, and list_path names each file in it, both for
 * opening and for messages. read_all_lists fills a single ListedStation again for each line, so a
 * callback that wants to keep a station must copy it. Failures come back as an empty string or
 * false, with the reason in `error`.
 */
#include "tools/find/station_lists.h"

#include <filesystem>

#include "cli/stations_folder.h"
#include "tools/import/import_lists.h"
#include "tools/import/list_writer.h"
#include "tools/import/shown_text.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace fs = std::filesystem;

namespace find {

static bool holds_a_list(const fs::path& folder)
{
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    // One list file is enough for the folder to count.
    for (const import::StateList& s : import::state_lists())
        if (fs::exists(folder / import::list_file_name(s.number), ec))
            return true;
    return false;
}

std::string lists_folder(const std::string& given, std::string& error)
{
    std::error_code ec;
    if (const char* chosen = cli::chosen_stations(given.empty() ? nullptr : given.c_str())) {
        // A chosen folder that does not exist ends the search with an error; falling through to
        // the defaults would answer from other lists than the user asked for.
        if (fs::is_directory(chosen, ec))
            return chosen;
        error = "no such folder: " + import::shown(chosen);
        return {};
    }
    if (fs::is_directory("stations", ec))
        return "stations";
    if (holds_a_list("."))
        return ".";
    if (std::string installed = cli::installed_menu_stations(); !installed.empty())
        return installed;
    error = "no station lists here: the current folder has no stations/ folder and none of "
            "the list files; give the folder with --stations DIR";
    return {};
}

std::string list_path(const std::string& folder, int menu_number)
{
    // Normalising drops a leading "./", so when the folder is "." messages show the bare file
    // name.
    return (fs::path(folder) / import::list_file_name(menu_number)).lexically_normal().string();
}

std::string no_station_in(const std::string& folder)
{
    return "the lists in " + folder + " hold no station (kavorn-import fills them from the FCC's list)";
}

bool read_all_lists(const std::string& folder,
                    const std::function<void(const ListedStation&)>& take, std::string& error)
{
    ListedStation listed;  // one, its texts' room used again line after line
    for (const import::StateList& s : import::state_lists()) {
        std::string file = list_path(folder, s.number);
        listed.postal = s.postal;
        listed.menu_number = s.number;
        // Set when a line is not a station, so that the function fails whatever read_list_rows
        // returns after the callback stops it.
        bool bad_line = false;
        auto row = [&](std::string_view text, long line) {
            if (text.empty())
                return true;
            std::string why;
            if (!import::read_station_line(text, listed.station, why)) {
                error = file + ", line " + std::to_string(line) + ": " + why;
                bad_line = true;
                return false;
            }
            listed.line = line;
            import::dms_degrees(listed.station.latitude, true, listed.site.latitude);
            import::dms_degrees(listed.station.longitude, false, listed.site.longitude);
            take(listed);
            return true;
        };
        // By now `take` may have had stations from earlier lists or lines, so on false the caller
        // holds a partial result.
        if (!view::read_list_rows(file, row, error) || bad_line)
            return false;
    }
    return true;
}

}  // namespace find
