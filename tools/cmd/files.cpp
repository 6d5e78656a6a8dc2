// Names as a DOS user types them: backslashes are folder separators, and a
// name in the wrong case still finds its file.  The exact name always wins.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/cmd/shell.h"

namespace cmd {

namespace fs = std::filesystem;

// Finds the files that typed names mean on a file system where case matters. resolve_path walks a
// path part by part through entry_in. match_files resolves the folder and filters its entries by
// the pattern, and find_command tries folders in order through found_in. An empty folder string
// stands for the current folder throughout, and join keeps relative names relative. Nothing is
// cached, so each call sees the disk as it is then.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool is_regular_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// name in folder ("" is the current folder): the exact entry, else the
// first one in another case, else nothing.
static std::optional<std::string> entry_in(const std::string& folder, std::string_view name) {
    std::string exact = join(folder, name);
    if (exists(exact)) return exact;
    std::error_code error;
    std::optional<std::string> found;
    // Errors go into the error code instead of being thrown, so a folder that cannot be read
    // simply yields no entries.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string entry = it->path().filename().string();
        // Folder order is not defined, so the lowest name in byte order is kept to make the choice
        // repeatable: "readme" finds README before Readme.
        if (equal_nocase(entry, name) && (!found || entry < *found)) found = entry;
    }
    if (found) return join(folder, *found);
    return std::nullopt;
}

std::string resolve_path(std::string_view typed) {
    // A zero byte would cut the name short in every call below: such a name
    // is no file at all (the empty path never exists and cannot be made).
    if (typed.find('\0') != std::string_view::npos) return {};
    std::string name = dos_slashes_to_posix(typed);
    std::string resolved;
    size_t start = 0;
    if (!name.empty() && name.front() == '/') {
        resolved = "/";
        start = 1;
    }
    // With docs/a.txt on disk, "DOCS\A.TXT" first resolves to "docs", gets its slash, then becomes
    // "docs/a.txt". Each part is looked up in the folder found so far, so the order matters.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part = std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        bool last = slash == std::string::npos;
        // "." and ".." are kept as typed without a lookup, and empty parts from doubled slashes
        // are dropped: "a//b" gives "a/b".
        if (part.empty() || part == "." || part == "..") {
            if (!part.empty()) resolved = join(resolved, part);
        } else if (auto entry = entry_in(resolved, part)) {
            resolved = *entry;
        } else {
            // A part that is not there keeps the typed spelling, so the result can also name a
            // file about to be created.
            resolved = join(resolved, part);
        }
        if (last) break;
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        start = slash + 1;
    }
    return resolved;
}

std::vector<std::string> match_files(std::string_view pattern) {
    if (pattern.find('\0') != std::string_view::npos) return {};
    std::string name = dos_slashes_to_posix(pattern);
    size_t slash = name.rfind('/');
    // Only the last part may hold wildcards; everything up to the last slash is looked up as an
    // ordinary folder.
    std::string folder = slash == std::string::npos ? "" : resolve_path(name.substr(0, slash + 1));
    std::string_view wanted = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
    std::vector<std::string> matches;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string entry = it->path().filename().string();
        std::string path = join(folder, entry);
        // Folders are left out, so a wildcard stands for regular files alone.
        if (wildcard_match(wanted, entry) && is_regular_file(path)) matches.push_back(path);
    }
    // Gives FOR, TYPE and joined copies a fixed order. It goes by bytes, so "B" comes before "a".
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Folders usually carry the execute permission too, so the regular file test is needed beside it.
static bool is_program(const std::string& path) { return is_regular_file(path) && access(path.c_str(), X_OK) == 0; }

// The program or batch file that name is in folder.
static Found found_in(const std::string& folder, std::string_view name) {
    // A name typed with .bat is looked for as a batch file only, even if the file is executable.
    if (ends_with_nocase(name, ".bat")) {
        if (auto entry = entry_in(folder, name); entry && is_regular_file(*entry)) return {Found::batch, *entry};
        return {Found::none, {}};
    }
    std::string exact = join(folder, name);
    // A program comes before a batch file of the same name: with both make and make.bat in the
    // folder, "make" runs the program.
    if (is_program(exact)) return {Found::program, exact};
    if (auto entry = entry_in(folder, name); entry && is_program(*entry)) return {Found::program, *entry};
    std::string batch_name = std::string(name) + ".bat";
    if (auto entry = entry_in(folder, batch_name); entry && is_regular_file(*entry)) return {Found::batch, *entry};
    return {Found::none, {}};
}

Found find_command(std::string_view word) {
    std::string name = dos_slashes_to_posix(word);
    if (name.empty() || name.find('\0') != std::string::npos) return {Found::none, {}};
    size_t slash = name.rfind('/');
    // A word with a folder in it is looked for there alone, never along PATH.
    if (slash != std::string::npos) {
        if (slash + 1 == name.size()) return {Found::none, {}};
        std::string folder = resolve_path(name.substr(0, slash + 1));
        return found_in(folder, std::string_view(name).substr(slash + 1));
    }
    // The current folder is tried before PATH, as in DOS.
    if (Found here = found_in("", name); here.kind != Found::none) return here;
    std::optional<std::string> path = env_get("PATH");
    if (!path) return {Found::none, {}};
    size_t start = 0;
    while (start <= path->size()) {
        size_t colon = path->find(':', start);
        std::string folder = path->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry would mean the current folder, which has been tried already. The other
        // entries are used as they stand; only the command's name is matched in any case.
        if (!folder.empty()) {
            if (Found there = found_in(folder, name); there.kind != Found::none) return there;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {Found::none, {}};
}

}  // namespace cmd
