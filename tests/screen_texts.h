// The station menu's screens and printed texts as a user sees them: what the
// tests at every level, and the renderer's benchmark, compare with.  Written
// out here rather than taken from the program, so that a fault in its texts
// shows.
#pragma once

#include <string>
#include <vector>

namespace screen_texts {

inline const std::string intro_prompt = "                                PRESS ENTER TO START ";
inline const std::string menu_title = "                            S T A T E      M E N U";
inline const std::string menu_prompt = "                              SELECT A STATE ";
constexpr int intro_typing_column = 54;
constexpr int menu_typing_column = 46;

// Rows 6 to 22 of the intro.  Rows 11 and 13 are the support line's dial-in
// number and town: the blanks before them are fixed, the values the
// program's own.
constexpr int intro_first_row = 6;
constexpr int support_number_row = 11;
constexpr int support_town_row = 13;
inline const std::string intro_rows[] = {
    "        This program was written by Tavo Kesk for Morva Systems, Inc.",
    "        It is released for general use.  Any problems should be reported",
    "        by contacting Tavo Kesk C/O:",
    "",
    "                                  R/K VANT   BBS",
    "                                  (555) 555-0142",
    "                                  300/9600 - 8N1",
    "                                 Fairbanks, Alaska",
    "",
    "        This Television Station Database is for general information.  It",
    "        is written in state files.  The files can be updated as stations",
    "        change by editing the proper state file.",
    "",
    "        You can print a page while you view the page by using the  [ P ]",
    "        key to print the screen or enter [ 52 ] at the Main Menu to print",
    "        all the states in order.  Please be aware that the entire list is",
    "        32 pages long.",
};

// Rows 4 to 21 of the menu.
inline const std::string menu_rows[] = {
    "   1  = Alabama               19 = Louisiana             37 = Oklahoma",
    "   2  = Alaska                20 = Maine                 38 = Oregon",
    "   3  = Arizona               21 = Maryland              39 = Pennsylvania",
    "   4  = Arkansas              22 = Massachusetts         40 = Rhode Island",
    "   5  = California            23 = Michigan              41 = South Carolina",
    "   6  = Colorado              24 = Minnesota             42 = South Dakota",
    "   7  = Connecticut           25 = Mississippi           43 = Tennessee",
    "   8  = Delaware              26 = Missouri              44 = Texas",
    "   9  = Dist. of Columbia     27 = Montana               45 = Utah",
    "   10 = Florida               28 = Nebraska              46 = Vermont",
    "   11 = Georgia               29 = Nevada                47 = Virginia",
    "   12 = Hawaii                30 = New Hampshire         48 = Washington",
    "   13 = Idaho                 31 = New Jersey            49 = West Virginia",
    "   14 = Illinois              32 = New Mexico            50 = Wisconsin",
    "   15 = Indiana               33 = New York              51 = Wyoming",
    "   16 = Iowa                  34 = North Carolina        52 = Print All States",
    "   17 = Kansas                35 = North Dakota          53 = Exit to DOS",
    "   18 = Kentucky              36 = Ohio",
};

// The farewell's rows 11, 15 and 19, and the wrong choice's warning on row 12.
inline const std::string farewell_thanks = "                             Thankyou for using";
inline const std::string farewell_name = "                                K A V O R N";
inline const std::string farewell_bye = "                             B Y E    Y ' A L L";
inline const std::string wrong_line = "                                 W R O N G !";

// The print-all screen's rows 12 and 14, and the first line of the header
// it prints.
inline const std::string print_all_pages = "               This print-out of all states will require 32 pages.";
inline const std::string print_all_ready = "               Please check your printer and press [ENTER] to print.";
inline const std::string print_all_title = "                      T E L E V I S I O N    S T A T I O N S";

// The state lists (and batch files) in menu order, as stems: "ala-tv" for
// ala-tv.bat and ala-tv.txt.
inline const char* const list_stems[] = {
    "ala-tv", "alska-tv", "az-tv", "ark-tv", "ca-tv", "co-tv", "conn-tv", "del-tv", "dc-tv",
    "fla-tv", "ga-tv", "hawi-tv", "idaho-tv", "ill-tv", "ind-tv", "iowa-tv", "kan-tv", "ky-tv",
    "la-tv", "maine-tv", "md-tv", "mass-tv", "mich-tv", "minn-tv", "miss-tv", "mo-tv", "mont-tv",
    "neb-tv", "nev-tv", "nh-tv", "nj-tv", "nm-tv", "ny-tv", "nc-tv", "nd-tv", "oh-tv", "ok-tv",
    "ore-tv", "pa-tv", "ri-tv", "sc-tv", "sd-tv", "tenn-tv", "tex-tv", "utah-tv", "vt-tv",
    "va-tv", "wash-tv", "wva-tv", "wisc-tv", "wyom-tv",
};

inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// All 25 rows, trailing blanks trimmed: the intro waiting at its prompt.
inline std::vector<std::string> intro_screen() {
    std::vector<std::string> screen(25);
    for (size_t i = 0; i < std::size(intro_rows); ++i) screen[intro_first_row - 1 + i] = intro_rows[i];
    screen[23] = trimmed(intro_prompt);
    return screen;
}

// All 25 rows, trimmed: the menu with `typed` after its prompt.
inline std::vector<std::string> menu_screen(const std::string& typed = "") {
    std::vector<std::string> screen(25);
    screen[1] = menu_title;
    for (size_t i = 0; i < std::size(menu_rows); ++i) screen[3 + i] = menu_rows[i];
    screen[22] = trimmed(menu_prompt + typed);
    return screen;
}

// All 25 rows, trimmed: the farewell's three lines.
inline std::vector<std::string> farewell_screen() {
    std::vector<std::string> screen(25);
    screen[10] = farewell_thanks;
    screen[14] = farewell_name;
    screen[18] = farewell_bye;
    return screen;
}

}  // namespace screen_texts
