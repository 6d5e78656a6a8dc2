// The 51 lists the menu offers, in menu order, with the postal code the FCC's
// list uses for each.  The names and numbers are the menu's own.
#pragma once

#include <span>
#include <string_view>

namespace import {

struct StateList {
    int number;              // menu number, 1-51
    const char* postal;      // two-letter code of the FCC's St column
    const char* state;       // the menu's label, the list file's title
    const char* stem;        // list file <stem>.txt, batch file <stem>.bat
};

std::span<const StateList> state_lists();

// nullptr for codes outside the menu (territories, typos).
const StateList* state_by_postal(std::string_view postal);

// Territories in the FCC's list that the menu has no entry for.
bool is_territory(std::string_view postal);

}  // namespace import
