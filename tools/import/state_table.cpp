/*
 * Joins the menu's catalogue with a parallel table of postal codes into one constant array, built
 * and checked while compiling, so a mismatch stops the build. The lookups read that array and hand
 * out pointers into it, which stay valid for the whole run. Territories have no entry there and
 * are told by a separate test.
 */
#include "tools/import/state_table.h"

#include <algorithm>
#include <array>

#include "app/state_catalogue.h"

namespace import {

namespace {

struct Postal {
    int number;
    const char* code;
};

// The FCC's code for each menu entry, by menu number.
constexpr Postal postal_codes[] = {
    {1, "AL"},  {2, "AK"},  {3, "AZ"},  {4, "AR"},  {5, "CA"},  {6, "CO"},  {7, "CT"},
    {8, "DE"},  {9, "DC"},  {10, "FL"}, {11, "GA"}, {12, "HI"}, {13, "ID"}, {14, "IL"},
    {15, "IN"}, {16, "IA"}, {17, "KS"}, {18, "KY"}, {19, "LA"}, {20, "ME"}, {21, "MD"},
    {22, "MA"}, {23, "MI"}, {24, "MN"}, {25, "MS"}, {26, "MO"}, {27, "MT"}, {28, "NE"},
    {29, "NV"}, {30, "NH"}, {31, "NJ"}, {32, "NM"}, {33, "NY"}, {34, "NC"}, {35, "ND"},
    {36, "OH"}, {37, "OK"}, {38, "OR"}, {39, "PA"}, {40, "RI"}, {41, "SC"}, {42, "SD"},
    {43, "TN"}, {44, "TX"}, {45, "UT"}, {46, "VT"}, {47, "VA"}, {48, "WA"}, {49, "WV"},
    {50, "WI"}, {51, "WY"},
};
static_assert(std::size(postal_codes) == state_catalogue.size());

constexpr std::string_view bat = ".bat";

constexpr std::array<StateList, state_catalogue.size()> build_lists()
{
    std::array<StateList, state_catalogue.size()> lists{};
    for (size_t i = 0; i < lists.size(); ++i) {
        const StateEntry& entry = state_catalogue[i];
        std::string_view batch = entry.batch_file;
        // Pairs the tables by position. "ohio.bat" would give the stem "ohio"; a name shorter than
        // the suffix wraps the length and stays whole, and the check below refuses it.
        lists[i] = {entry.number, postal_codes[i].code, entry.state,
                    batch.substr(0, batch.size() - bat.size())};
    }
    return lists;
}

constexpr std::array<StateList, state_catalogue.size()> lists = build_lists();

constexpr bool table_holds_together()
{
    for (size_t i = 0; i < lists.size(); ++i) {
        std::string_view batch = state_catalogue[i].batch_file;
        // Index i must hold menu number i + 1 in both tables: index 35 is number 36, OH.
        if (postal_codes[i].number != lists[i].number || lists[i].number != int(i) + 1 ||
            !batch.ends_with(bat) || lists[i].stem.empty())
            return false;
        // A code used twice would hide the later state, as state_by_postal stops at the first
        // match.
        for (size_t j = 0; j < i; ++j)
            if (lists[j].postal == lists[i].postal)
                return false;
    }
    return true;
}
static_assert(table_holds_together(),
              "postal codes in menu order, one per entry; every batch file named STEM.bat");

}  // namespace

std::span<const StateList> state_lists() { return lists; }

// The comparison is exact; parse_station has already trimmed the code and put it in upper case.
const StateList* state_by_postal(std::string_view postal)
{
    auto it = std::find_if(lists.begin(), lists.end(),
                           [&](const StateList& s) { return postal == s.postal; });
    return it == lists.end() ? nullptr : &*it;
}

bool is_territory(std::string_view postal)
{
    return postal == "PR" || postal == "GU" || postal == "VI";
}

}  // namespace import
