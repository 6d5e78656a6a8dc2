// The 51 lists the menu offers, in menu order: the menu's own catalogue
// (number, label, batch file) with the postal code the FCC's list uses for
// each, the one thing the catalogue does not hold.
#pragma once

#include <span>
#include <string_view>

namespace import {

struct StateList {
    int number;             // menu number, 1-51
    std::string_view postal;  // two-letter code of the FCC's St column
    const char* state;      // the menu's label, the list file's title
    std::string_view stem;  // the batch file's name less ".bat"; the list is <stem>.txt
};

std::span<const StateList> state_lists();

// nullptr for codes outside the menu (territories, typos).
const StateList* state_by_postal(std::string_view postal);

// Territories in the FCC's list that the menu has no entry for.
bool is_territory(std::string_view postal);

}  // namespace import
