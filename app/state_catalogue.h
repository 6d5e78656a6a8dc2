// The 51 menu entries that stand for a state's station list, and the menu
// rows built from them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct StateEntry {
    int16_t number;          // the menu number, 1-51
    const char* state;       // the label the menu shows
    const char* batch_file;  // the command that shows the state's list
};

inline constexpr std::array<StateEntry, 51> state_catalogue{{
    {1, "Alabama", "ala-tv.bat"},          {2, "Alaska", "alska-tv.bat"},
    {3, "Arizona", "az-tv.bat"},           {4, "Arkansas", "ark-tv.bat"},
    {5, "California", "ca-tv.bat"},        {6, "Colorado", "co-tv.bat"},
    {7, "Connecticut", "conn-tv.bat"},     {8, "Delaware", "del-tv.bat"},
    {9, "Dist. of Columbia", "dc-tv.bat"}, {10, "Florida", "fla-tv.bat"},
    {11, "Georgia", "ga-tv.bat"},          {12, "Hawaii", "hawi-tv.bat"},
    {13, "Idaho", "idaho-tv.bat"},         {14, "Illinois", "ill-tv.bat"},
    {15, "Indiana", "ind-tv.bat"},         {16, "Iowa", "iowa-tv.bat"},
    {17, "Kansas", "kan-tv.bat"},          {18, "Kentucky", "ky-tv.bat"},
    {19, "Louisiana", "la-tv.bat"},        {20, "Maine", "maine-tv.bat"},
    {21, "Maryland", "md-tv.bat"},         {22, "Massachusetts", "mass-tv.bat"},
    {23, "Michigan", "mich-tv.bat"},       {24, "Minnesota", "minn-tv.bat"},
    {25, "Mississippi", "miss-tv.bat"},    {26, "Missouri", "mo-tv.bat"},
    {27, "Montana", "mont-tv.bat"},        {28, "Nebraska", "neb-tv.bat"},
    {29, "Nevada", "nev-tv.bat"},          {30, "New Hampshire", "nh-tv.bat"},
    {31, "New Jersey", "nj-tv.bat"},       {32, "New Mexico", "nm-tv.bat"},
    {33, "New York", "ny-tv.bat"},         {34, "North Carolina", "nc-tv.bat"},
    {35, "North Dakota", "nd-tv.bat"},     {36, "Ohio", "oh-tv.bat"},
    {37, "Oklahoma", "ok-tv.bat"},         {38, "Oregon", "ore-tv.bat"},
    {39, "Pennsylvania", "pa-tv.bat"},     {40, "Rhode Island", "ri-tv.bat"},
    {41, "South Carolina", "sc-tv.bat"},   {42, "South Dakota", "sd-tv.bat"},
    {43, "Tennessee", "tenn-tv.bat"},      {44, "Texas", "tex-tv.bat"},
    {45, "Utah", "utah-tv.bat"},           {46, "Vermont", "vt-tv.bat"},
    {47, "Virginia", "va-tv.bat"},         {48, "Washington", "wash-tv.bat"},
    {49, "West Virginia", "wva-tv.bat"},   {50, "Wisconsin", "wisc-tv.bat"},
    {51, "Wyoming", "wyom-tv.bat"},
}};

constexpr int16_t print_all_choice = 52;
constexpr int16_t exit_choice = 53;
constexpr int menu_rows = 18;

// Row r (1-18) of the menu: the choices r, r + 18 and r + 36 (up to 53),
// each "NN = label" with NN left-justified in two places, the cells from
// columns 4, 31 and 58; no trailing blanks.
std::string_view menu_row(int r);
