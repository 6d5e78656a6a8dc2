// The station menu's intro and menu screens as it draws them, row by row:
// what the renderer's tests and its benchmark paint.
#pragma once

namespace menu_screens {

// Holds two full text screens as arrays of rows, top row first. Each string starts at the left
// edge: its leading spaces place the text, no trailing blanks are stored, and an empty string
// keeps a blank row so that those below stay in position. Rows therefore differ in length, and so
// do the arrays, with 24 rows here and 23 in the menu; take the count from the array and do not
// assume a fixed one.
inline const char* const intro_lines[] = {
    "", "", "", "", "",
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
    "",
    "                                PRESS ENTER TO START",
};

// Entries are numbered down the columns, 18 to a column, so a row holds n, n + 18 and n + 36: the
// row of 4 also shows 22 and 40. With 53 entries the last row has only two. Entry n up to 18 sits
// at index n + 2, after the blank, title and blank rows. The intro also names 52 as the print
// entry, so renumbering touches both screens.
inline const char* const menu_lines[] = {
    "",
    "                            S T A T E      M E N U",
    "",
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
    "",
    "                              SELECT A STATE",
};

}  // namespace menu_screens
