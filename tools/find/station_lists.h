// The stations of all 51 lists, read from the same files the menu shows, so
// that a hand edit counts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tools/find/great_circle.h"
#include "tools/import/station_row.h"

namespace find {

struct ListedStation {
    import::Station station;
    std::string_view postal;  // the list's state
    int menu_number = 0;
    Place site{};
    long line = 0;  // the station's line in its list file
};

// The list file of menu entry `menu_number` in `folder`, as messages name it.
std::string list_path(const std::string& folder, int menu_number);

// The folder to read: the one chosen (`given`, the --stations option, when
// not empty, else KAVORN_STATIONS), else stations/ under the current
// folder, else the current folder if it holds any of the lists, else for
// an installed kavorn-find the lists the menu runs in.  Empty, with the
// reason, when there is none.
std::string lists_folder(const std::string& given, std::string& error);

// What a search says when the lists in `folder` hold no station at all,
// rather than that it found nothing.
std::string no_station_in(const std::string& folder);

// Hands every station of the 51 lists in `folder` to `take`, in menu order
// and, within a list, in the list's own order.  The lists are read a block
// at a time and the station is lent for the call only, so what a search
// holds is what it keeps.  False, naming the file and, for a line that is
// not a station, the line, when a list cannot be read.
bool read_all_lists(const std::string& folder,
                    const std::function<void(const ListedStation&)>& take, std::string& error);

}  // namespace find
