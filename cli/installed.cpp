/*
 * Locates the running program's folder and the station lists shipped with it, and from these
 * prepares the environment that child programs inherit. The check for shipped lists decides
 * whether use_installed_companions changes anything, and an empty string stands for "not known"
 * from one step to the next.
 */
#include "cli/installed.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace cli {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char path_separator = ';';
void set_variable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
#else
constexpr char path_separator = ':';
void set_variable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
#endif

// Compares whole entries, so with ':' as separator "/usr/bin:/opt" holds "/opt" but not "/usr".
// The text must match exactly: "/opt/" does not count as "/opt".
bool on_path(std::string_view path, std::string_view folder) {
    while (true) {
        size_t end = path.find(path_separator);
        if (path.substr(0, end) == folder) return true;
        if (end == std::string_view::npos) return false;
        path.remove_prefix(end + 1);
    }
}

}  // namespace

std::string own_folder() {
#ifdef _WIN32
    wchar_t name[32768];
    DWORD length = GetModuleFileNameW(nullptr, name, DWORD(std::size(name)));
    // A length equal to the buffer size means the name was cut short, so it is treated as unknown
    // rather than used.
    if (length == 0 || length == std::size(name)) return {};
    return fs::path(std::wstring(name, length)).parent_path().string();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec || !self.is_absolute() ? std::string() : self.parent_path().string();
#endif
}

std::string shipped_stations() {
    std::string bin = own_folder();
    if (bin.empty()) return {};
    // The install's data folder relative to its programs' folder, as CMake
    // lays them out.
    fs::path shipped = fs::path(bin) / KAVORN_STATIONS_FROM_BIN;
    std::error_code ec;
    // With the error_code form a missing or unreadable folder yields false instead of an
    // exception, and so counts as not installed.
    if (!fs::is_directory(shipped, ec)) return {};
    return shipped.lexically_normal().string();
}

void use_installed_companions() {
    if (shipped_stations().empty()) return;
    std::string bin = own_folder();
    if (!std::getenv("COMSPEC")) set_variable("COMSPEC", (fs::path(bin) / "kavorn-cmd").string());
    const char* path = std::getenv("PATH");
    if (!path || !*path)
        set_variable("PATH", bin);
    else if (!on_path(path, bin))
        set_variable("PATH", bin + path_separator + path);
}

}  // namespace cli
