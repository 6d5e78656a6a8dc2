// The station menu program: its entry and the actions of its menu.
#pragma once

#include "app/state_catalogue.h"

// The program: the intro screen once, then the menu for ever.  Never returns;
// the program ends in the farewell, on a run-time error or on a break.
void run_station_menu();

void launch_state(const StateEntry& entry);
void print_all_sequence();
[[noreturn]] void farewell_sequence();
void wrong_choice_sequence();
