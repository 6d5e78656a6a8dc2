/*
 * Asks the system for the running program's folder, derives the shipped lists' and data folders
 * from it by text and folder checks, and keeps all three in one static record. The accessors go
 * through looked_up(), which fills the record on the first call, so their references stay valid
 * and later changes on disk go unseen. use_installed_companions() turns the same record into
 * environment variables, so it must run before the programs meant to inherit them are started.
 */
#include "cli/installed.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace cli {

namespace {

#ifdef _WIN32
constexpr char path_separator = ';';
void set_variable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
bool is_separator(char c) { return c == '/' || c == '\\'; }
constexpr char folder_separator = '\\';
#else
constexpr char path_separator = ':';
void set_variable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
bool is_separator(char c) { return c == '/'; }
constexpr char folder_separator = '/';
#endif

// Looked up once: every program asks at start, some of them twice.  Plain
// system calls, as this runs before every menu's first screen.
struct Install {
    bool looked = false;
    std::string bin;      // the program's own folder
    std::string shipped;  // its shipped lists, when installed
    std::string data;     // the data it computes with
} install;

std::string read_own_folder() {
#ifdef _WIN32
    wchar_t name[32768];
    DWORD length = GetModuleFileNameW(nullptr, name, DWORD(std::size(name)));
    // A length equal to the buffer size means the name was cut short, so it counts as unknown.
    if (length == 0 || length == std::size(name)) return {};
    // This first call only measures; with an explicit length no terminating null is counted, so
    // the string gets its exact size.
    int bytes = WideCharToMultiByte(CP_ACP, 0, name, int(length), nullptr, 0, nullptr, nullptr);
    std::string file(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, int(length), file.data(), bytes, nullptr, nullptr);
#else
    char name[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", name, sizeof name);
    // readlink neither adds a null nor reports a cut name, so a completely filled buffer is
    // refused.
    if (length <= 0 || size_t(length) == sizeof name || name[0] != '/') return {};
    std::string file(name, size_t(length));
#endif
    size_t slash = file.size();
    while (slash > 0 && !is_separator(file[slash - 1])) --slash;
    if (slash == 0) return {};
    file.resize(slash > 1 ? slash - 1 : slash);  // "/kavorn" lies in "/"
    return file;
}

// `relative` (such as "../share/kavorn/stations") taken from `folder`, with
// its ".." steps taken off `folder`'s end: the program's folder has no
// links in it, as the system tells it.
std::string joined(std::string folder, std::string_view relative) {
    // "/usr/bin" with "../share/kavorn/stations" becomes "/usr", then
    // "/usr/share/kavorn/stations"; a ".." at "/" stays at "/".
    while (!relative.empty()) {
        size_t end = relative.find('/');
        std::string_view step = relative.substr(0, end);
        if (step == "..") {
            size_t slash = folder.size();
            while (slash > 0 && !is_separator(folder[slash - 1])) --slash;
            folder.resize(slash > 1 ? slash - 1 : slash);
        } else if (!step.empty() && step != ".") {
            if (folder.empty() || !is_separator(folder.back())) folder += folder_separator;
            folder += step;
        }
        relative.remove_prefix(end == std::string_view::npos ? relative.size() : end + 1);
    }
    return folder;
}

bool is_folder(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

const Install& looked_up() {
    if (!install.looked) {
        // Set before the search, so a failed one is not repeated either and its empty strings
        // stand.
        install.looked = true;
        install.bin = read_own_folder();
        if (!install.bin.empty()) {
            std::string shipped = joined(install.bin, KAVORN_STATIONS_FROM_BIN);
            if (is_folder(shipped)) install.shipped = shipped;
        }
        // With an empty bin this would name a folder at the root, hence the test of bin before it
        // is used below.
        std::string beside = install.bin + folder_separator + "data";
        if (!install.shipped.empty())
            install.data = joined(install.bin, KAVORN_DATA_FROM_BIN);
        else if (!install.bin.empty() && is_folder(beside))
            install.data = beside;
        else
            install.data = KAVORN_SOURCE_DATA;
    }
    return install;
}

bool first_on_path(std::string_view path, std::string_view folder) {
    // Compares the text of the first entry only: for folder "/a", "/a:/b" matches, but "/b:/a" and
    // "/a/:/b" do not.
    return path.substr(0, path.find(path_separator)) == folder;
}

}  // namespace

const std::string& own_folder() { return looked_up().bin; }

const std::string& shipped_stations() { return looked_up().shipped; }

const std::string& data_folder() { return looked_up().data; }

// A repeated call changes nothing, as PATH then already starts with this folder.
void use_installed_companions() {
    if (shipped_stations().empty()) return;
    const std::string& bin = own_folder();
    if (!std::getenv("COMSPEC")) set_variable("COMSPEC", bin + folder_separator + "kavorn-cmd");
    const char* path = std::getenv("PATH");
    // An empty PATH is replaced, not extended: a trailing separator would leave an empty entry,
    // which POSIX systems take as the current folder.
    if (!path || !*path)
        set_variable("PATH", bin);
    else if (!first_on_path(path, bin))
        set_variable("PATH", bin + path_separator + path);
}

}  // namespace cli
