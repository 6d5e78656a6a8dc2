#include "tools/import/state_table.h"

#include <algorithm>
#include <array>

namespace import {

static constexpr std::array<StateList, 51> lists{{
    {1, "AL", "Alabama", "ala-tv"},
    {2, "AK", "Alaska", "alska-tv"},
    {3, "AZ", "Arizona", "az-tv"},
    {4, "AR", "Arkansas", "ark-tv"},
    {5, "CA", "California", "ca-tv"},
    {6, "CO", "Colorado", "co-tv"},
    {7, "CT", "Connecticut", "conn-tv"},
    {8, "DE", "Delaware", "del-tv"},
    {9, "DC", "Dist. of Columbia", "dc-tv"},
    {10, "FL", "Florida", "fla-tv"},
    {11, "GA", "Georgia", "ga-tv"},
    {12, "HI", "Hawaii", "hawi-tv"},
    {13, "ID", "Idaho", "idaho-tv"},
    {14, "IL", "Illinois", "ill-tv"},
    {15, "IN", "Indiana", "ind-tv"},
    {16, "IA", "Iowa", "iowa-tv"},
    {17, "KS", "Kansas", "kan-tv"},
    {18, "KY", "Kentucky", "ky-tv"},
    {19, "LA", "Louisiana", "la-tv"},
    {20, "ME", "Maine", "maine-tv"},
    {21, "MD", "Maryland", "md-tv"},
    {22, "MA", "Massachusetts", "mass-tv"},
    {23, "MI", "Michigan", "mich-tv"},
    {24, "MN", "Minnesota", "minn-tv"},
    {25, "MS", "Mississippi", "miss-tv"},
    {26, "MO", "Missouri", "mo-tv"},
    {27, "MT", "Montana", "mont-tv"},
    {28, "NE", "Nebraska", "neb-tv"},
    {29, "NV", "Nevada", "nev-tv"},
    {30, "NH", "New Hampshire", "nh-tv"},
    {31, "NJ", "New Jersey", "nj-tv"},
    {32, "NM", "New Mexico", "nm-tv"},
    {33, "NY", "New York", "ny-tv"},
    {34, "NC", "North Carolina", "nc-tv"},
    {35, "ND", "North Dakota", "nd-tv"},
    {36, "OH", "Ohio", "oh-tv"},
    {37, "OK", "Oklahoma", "ok-tv"},
    {38, "OR", "Oregon", "ore-tv"},
    {39, "PA", "Pennsylvania", "pa-tv"},
    {40, "RI", "Rhode Island", "ri-tv"},
    {41, "SC", "South Carolina", "sc-tv"},
    {42, "SD", "South Dakota", "sd-tv"},
    {43, "TN", "Tennessee", "tenn-tv"},
    {44, "TX", "Texas", "tex-tv"},
    {45, "UT", "Utah", "utah-tv"},
    {46, "VT", "Vermont", "vt-tv"},
    {47, "VA", "Virginia", "va-tv"},
    {48, "WA", "Washington", "wash-tv"},
    {49, "WV", "West Virginia", "wva-tv"},
    {50, "WI", "Wisconsin", "wisc-tv"},
    {51, "WY", "Wyoming", "wyom-tv"},
}};

std::span<const StateList> state_lists() { return lists; }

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
