// The whole import: read the FCC's list, then replace the 51 list files
// only once all of it has been read.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/station_row.h"

namespace import {

struct Imported {
    std::array<std::vector<Station>, 51> lists;  // by menu number - 1, sorted
    std::map<std::string, long> territories;     // stations left out, by code
    long stations = 0;                           // stations in the lists
};

// Throws InputError at the first fault, naming its line, and for a list
// that gives no station for any state (line 0: the file as a whole).
Imported read_station_list(std::string_view csv);

// Writes each list whose bytes change beside its target under a temporary
// name, then renames them all; a list that already holds its bytes is left
// as it is.  A list that is a symbolic link is written through to its
// target; a read-only list to be changed is refused before anything is
// written.  Throws std::runtime_error naming the file at fault; when writing
// fails no list file has been touched.  Returns how many lists changed.
size_t write_lists(const std::filesystem::path& dir, const Imported& imported);

std::string list_file_name(int menu_number);  // "ala-tv.txt"

}  // namespace import
