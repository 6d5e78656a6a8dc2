#include "cli/stations_folder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "cli/installed.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// An absolute path from the environment; a relative one is not used, as
// the XDG base directory rules say.
std::string absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    return value && fs::path(value).is_absolute() ? std::string(value) : std::string();
}

std::string data_home() {
    std::string data = absolute_variable("XDG_DATA_HOME");
    if (!data.empty()) return data;
    std::string home = absolute_variable("HOME");
#ifdef _WIN32
    if (home.empty()) return absolute_variable("LOCALAPPDATA");
#else
    if (home.empty()) {
        const passwd* user = getpwuid(getuid());
        if (user && user->pw_dir && fs::path(user->pw_dir).is_absolute()) home = user->pw_dir;
    }
#endif
    return home.empty() ? std::string() : home + "/.local/share";
}

// The shipped lists copied into a fresh folder beside `target`, which then
// takes its name in one step: a copy cut short is never left as the
// user's, and of two menus starting at the same moment the first one's
// copy is kept.
bool make_copy(const fs::path& shipped, const fs::path& target, std::string& why) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        why = "cannot make " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    fs::path temporary;
    std::random_device random;
    for (int tries = 0; temporary.empty() && tries < 100; ++tries) {
        fs::path candidate = target.parent_path() / (".stations-" + std::to_string(random()));
        if (fs::create_directory(candidate, ec)) temporary = candidate;
        if (ec) break;
    }
    if (temporary.empty()) {
        why = "cannot make a folder in " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    fs::copy(shipped, temporary, fs::copy_options::recursive, ec);
    if (!ec) fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        if (fs::is_directory(target, ignored)) return true;  // the other menu's copy
        why = "cannot copy " + shipped.string() + " to " + target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::string user_stations() {
    std::string data = data_home();
    return data.empty() ? std::string() : data + "/kavorn/stations";
}

bool enter_stations_folder(const char* chosen, std::string& why) {
    std::string folder;
    if (chosen) {
        folder = chosen;
    } else if (const char* set = std::getenv("KAVORN_STATIONS"); set && *set) {
        folder = set;
    } else if (std::string shipped = shipped_stations(); !shipped.empty()) {
        folder = user_stations();
        if (folder.empty()) {
            why = "no home folder for your copy of the station lists (set HOME or KAVORN_STATIONS)";
            return false;
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder, ec)) && !make_copy(shipped, folder, why)) return false;
    } else {
        return true;  // run from the build tree: the folder it was started in
    }
    std::error_code ec;
    if (folder.empty())
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else
        fs::current_path(folder, ec);
    if (ec) {
        why = "cannot enter the stations folder '" + folder + "': " + ec.message();
        return false;
    }
    return true;
}

}  // namespace cli
