#include "cli/stations_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <direct.h>
#else
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "cli/installed.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr char copy_prefix[] = ".stations-";

bool is_absolute(const char* path) {
#ifdef _WIN32
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    return (path[0] && path[1] == ':' && separator(path[2])) || (separator(path[0]) && separator(path[1]));
#else
    return path[0] == '/';
#endif
}

// The entry itself, not what a link names.
bool entry_status(const std::string& path, struct stat& s) {
#ifdef _WIN32
    return stat(path.c_str(), &s) == 0;
#else
    return lstat(path.c_str(), &s) == 0;
#endif
}

bool exists(const std::string& path) {
    struct stat s;
    return entry_status(path, s);
}

bool is_directory(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool change_folder(const std::string& folder) {
#ifdef _WIN32
    return _chdir(folder.c_str()) == 0;
#else
    return chdir(folder.c_str()) == 0;
#endif
}

// An absolute path from the environment; a relative one is not used, as
// the XDG base directory rules say.
std::string absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    return value && is_absolute(value) ? std::string(value) : std::string();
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
        if (user && user->pw_dir && is_absolute(user->pw_dir)) home = user->pw_dir;
    }
#endif
    return home.empty() ? std::string() : home + "/.local/share";
}

// Held while a copy is made, so that no other start takes it for stale.
struct CopyLock {
    int fd = -1;
    explicit CopyLock(const fs::path& folder) {
#ifndef _WIN32
        fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) flock(fd, LOCK_EX);
#else
        (void)folder;
#endif
    }
    ~CopyLock() {
#ifndef _WIN32
        if (fd >= 0) close(fd);
#endif
    }
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;
};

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
    remove_stale_copies(target.parent_path().string(), std::time(nullptr));
    fs::path temporary;
    std::random_device random;
    for (int tries = 0; temporary.empty() && tries < 100; ++tries) {
        fs::path candidate = target.parent_path() / (copy_prefix + std::to_string(random()));
        if (fs::create_directory(candidate, ec)) temporary = candidate;
        if (ec) break;
    }
    if (temporary.empty()) {
        why = "cannot make a folder in " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    CopyLock lock(temporary);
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

// Whether a copy in the making holds `folder`; a folder that cannot be
// opened is taken as held, and left.
bool held(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return false;
#else
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
#endif
}

}  // namespace

const char* chosen_stations(const char* option) {
    if (option) return option;
    const char* set = std::getenv("KAVORN_STATIONS");
    return set && *set ? set : nullptr;
}

std::string user_stations() {
    std::string data = data_home();
    return data.empty() ? std::string() : data + "/kavorn/stations";
}

std::string installed_menu_stations() {
    const std::string& shipped = shipped_stations();
    if (shipped.empty()) return {};
    std::string mine = user_stations();
    return !mine.empty() && is_directory(mine) ? mine : shipped;
}

void remove_stale_copies(const std::string& folder, std::time_t now) {
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        const fs::path& path = entry->path();
        struct stat s;
        if (!path.filename().string().starts_with(copy_prefix) || !entry_status(path.string(), s) ||
            !S_ISDIR(s.st_mode) || now - s.st_mtime < stale_copy_seconds || held(path))
            continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

bool enter_stations_folder(const char* option, std::string& why) {
    std::string folder;
    if (const char* chosen = chosen_stations(option)) {
        folder = chosen;
    } else if (const std::string& shipped = shipped_stations(); !shipped.empty()) {
        folder = user_stations();
        if (folder.empty()) {
            why = "no home folder for your copy of the station lists (set HOME or KAVORN_STATIONS)";
            return false;
        }
        if (!exists(folder) && !make_copy(shipped, folder, why)) return false;
    } else {
        return true;  // run from the build tree: the folder it was started in
    }
    if (folder.empty()) errno = ENOENT;
    if (folder.empty() || !change_folder(folder)) {
        why = "cannot enter the stations folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace cli
