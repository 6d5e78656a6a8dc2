// The station menu program.  Each call of a run-time service that can fail
// names its call site (app/call_sites.h): the number the error report gives.

#include "app/station_menu.h"

#include <string>
#include <string_view>

#include "app/call_sites.h"
#include "console/command.h"
#include "console/line_input.h"
#include "console/runtime.h"
#include "console/screen.h"
#include "console/sound_clock.h"

namespace {

// The intro screen from row 6 on; an empty text is an empty line.
constexpr std::string_view intro_lines[] = {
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
};
constexpr std::string_view intro_prompt = "                                PRESS ENTER TO START ";

constexpr std::string_view menu_title = "                            S T A T E      M E N U";
constexpr std::string_view menu_prompt = "                              SELECT A STATE ";

constexpr std::string_view print_all_pages = "               This print-out of all states will require 32 pages.";
constexpr std::string_view print_all_ready = "               Please check your printer and press [ENTER] to print.";
constexpr std::string_view print_all_title = "                      T E L E V I S I O N    S T A T I O N S";
constexpr std::string_view print_all_date_indent = "                                     ";
constexpr std::string_view print_all_command = "printall.bat";

constexpr std::string_view farewell_thanks = "                             Thankyou for using";
constexpr std::string_view farewell_name = "                                K A V O R N";
constexpr std::string_view farewell_bye = "                             B Y E    Y ' A L L";

constexpr std::string_view wrong_choice = "                                 W R O N G ! ";

struct Tone {
    int16_t frequency;  // Hz
    float duration;     // clock ticks
};
// Six tones of two ticks each, alternately high and low, played in this order.
constexpr Tone wrong_choice_alarm[] = {{200, 2}, {75, 2}, {200, 2}, {50, 2}, {250, 2}, {50, 2}};

constexpr float wrong_choice_pause = 2;  // seconds
constexpr float farewell_pause = 3;
// An entry of 0.9, held as a single, is about 0.89999998 and so counts as below the limit.
constexpr double lowest_choice = 0.9;  // the double nearest 0.9: single 0.9 lies below it

// Choice tests compare the single-precision choice widened exactly.
bool choice_is(float choice, int16_t number) { return static_cast<extended>(choice) == number; }

}  // namespace

// Draws the intro once, then loops: draw the menu, read a number, test it against every kind of
// choice. The loop has no break; choice 53 leaves through farewell_sequence, which does not
// return. The other actions come back here, and the next turn clears the screen and draws the menu
// again.
void run_station_menu() {
    begin_program();
    clear_screen();
    move_cursor(6, 1, call_site::intro_cursor);
    // The 18 lines fill rows 6 to 23, which puts the prompt on row 24.
    for (std::string_view line : intro_lines) {
        if (!line.empty()) screen_print_string(line);
        screen_new_line();
    }
    // The number is dropped; the call is here to show the prompt and hold the intro until the user
    // answers.
    input_number(intro_prompt, call_site::intro_prompt);

    for (;;) {
        clear_screen();
        screen_new_line();
        screen_print_string(menu_title);
        screen_new_line();
        screen_new_line();
        for (int r = 1; r <= menu_rows; ++r) {
            screen_print_string(menu_row(r));
            screen_new_line();
        }
        screen_new_line();
        // The choice is a single-precision number, not an integer, so fractions reach the tests
        // below.
        float menu_choice = input_number(menu_prompt, call_site::menu_prompt);

        // The scan does not stop at a match. After launch_state returns, the later entries are
        // still compared, but the choice is unchanged and the numbers are distinct, so no second
        // list starts.
        for (const StateEntry& entry : state_catalogue) {
            // The result is kept in a variable so that the numeric check comes between the
            // comparison and the action. The tests for 52, 53 and a wrong choice keep the same
            // order, each with its own call site.
            bool chosen = choice_is(menu_choice, entry.number);
            check_numeric_error(call_site::state_choice_check);
            if (chosen) launch_state(entry);
        }
        bool print_all = choice_is(menu_choice, print_all_choice);
        check_numeric_error(call_site::print_all_choice_check);
        if (print_all) print_all_sequence();
        bool leave = choice_is(menu_choice, exit_choice);
        check_numeric_error(call_site::exit_choice_check);
        if (leave) farewell_sequence();
        // Only values above 53 or below 0.9 are wrong. 54, 0 and -1 sound the alarm; 0.95 or 1.5
        // matches no entry and lies inside the limits, so the menu is simply drawn again.
        bool wrong = static_cast<extended>(menu_choice) > exit_choice ||
                     static_cast<extended>(menu_choice) < static_cast<extended>(lowest_choice);
        check_numeric_error(call_site::wrong_choice_check);
        if (wrong) wrong_choice_sequence();
    }
}

// Runs the entry's batch file by its bare name, so the current folder must be the stations folder
// that main entered.
void launch_state(const StateEntry& entry) {
    // The menu stays on the screen and the cursor where the prompt left it.
    run_command(entry.batch_file, call_site::launch_state);
}

// Asks on the screen first, then prints the title and date, and last starts the batch file. The
// heading has to be sent before the command so that it comes ahead of the lists.
void print_all_sequence() {
    clear_screen();
    move_cursor(12, 1, call_site::print_all_cursor);
    screen_print_string(print_all_pages);
    screen_new_line();
    screen_new_line();
    screen_print_string(print_all_ready);
    screen_new_line();
    input_number("", call_site::print_all_ready_prompt);  // the user readies the printer; the number is not used
    clear_screen();

    // Each printer call has its own call site, even the five equal new lines, so an error report
    // tells which line of the heading failed.
    printer_print_string(print_all_title, call_site::print_all_title);
    printer_new_line(call_site::print_all_new_line_1);
    printer_new_line(call_site::print_all_new_line_2);
    printer_print_string(print_all_date_indent, call_site::print_all_date_indent);
    // Read after the user has answered the prompt, so a long wait there does not leave an old date
    // on the page.
    std::string today = date_text();
    printer_print_string(today, call_site::print_all_date);
    printer_new_line(call_site::print_all_new_line_3);
    printer_new_line(call_site::print_all_new_line_4);
    printer_new_line(call_site::print_all_new_line_5);

    run_command(print_all_command, call_site::print_all_command);
}

// Shows three texts on rows 11, 15 and 19, waits, clears the screen and ends the program.
void farewell_sequence() {
    clear_screen();
    move_cursor(11, 1, call_site::farewell_cursor);
    screen_print_string(farewell_thanks);
    screen_new_line();
    screen_new_line();
    screen_new_line();
    screen_new_line();
    screen_print_string(farewell_name);
    screen_new_line();
    screen_new_line();
    screen_new_line();
    screen_new_line();
    screen_print_string(farewell_bye);
    screen_new_line();
    // The pause is started once and then polled; the empty loop below does the waiting, and leaves
    // when pause_poll returns true.
    pause_begin(farewell_pause, call_site::farewell_pause);
    check_numeric_error(call_site::farewell_pause_check);
    while (!pause_poll()) {
    }
    clear_screen();
    // Has to be the last call and must not return, because the function is declared noreturn and
    // the menu loop relies on that after choice 53.
    end_program();
}

// Shows the message, plays the alarm and pauses before returning; without the pause the menu's
// next clear_screen would wipe the message at once.
void wrong_choice_sequence() {
    clear_screen();
    move_cursor(12, 1, call_site::wrong_choice_cursor);
    screen_print_string(wrong_choice);
    screen_new_line();
    for (const Tone& tone : wrong_choice_alarm) {
        // All six tones share one call site, so an error report does not tell which of them
        // failed.
        play_tone(tone.frequency, tone.duration, call_site::alarm_tone);
        check_numeric_error(call_site::alarm_tone_check);
    }
    pause_begin(wrong_choice_pause, call_site::wrong_choice_pause);
    check_numeric_error(call_site::wrong_choice_pause_check);
    while (!pause_poll()) {
    }
}
