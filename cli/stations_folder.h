// The folder of the station lists, chosen by one rule in every program:
// --stations, then KAVORN_STATIONS, then what each program documents.
#pragma once

#include <ctime>
#include <string>

namespace cli {

// The folder the user chose: `option` (the program's --stations) when
// given, else KAVORN_STATIONS when set and not empty.  Null when neither,
// and the program's own default applies.
const char* chosen_stations(const char* option);

// Enters the folder the menu runs in (kavorn-web's children run there
// too): the folder chosen, else for an installed menu the user's own copy
// of the lists, else the current folder.  The user's copy is
// $XDG_DATA_HOME/kavorn/stations (~/.local/share/kavorn/stations), made
// from the shipped lists when it does not exist and never touched again,
// so the user's edits and imports stay.  False with the reason when the
// folder cannot be made or entered.
bool enter_stations_folder(const char* option, std::string& why);

// The user's copy of the lists, made or not; empty when neither
// XDG_DATA_HOME nor a home folder is known.
std::string user_stations();

// The lists an installed menu runs in when none is chosen, for a program
// that reads them without making the user's copy: that copy once made,
// else the shipped lists.  Empty when not installed.
std::string installed_menu_stations();

// A copy of the shipped lists is made in a hidden folder
// (.stations-NUMBER) beside the user's copy, locked while it is made.  One
// left behind by a start that was killed is removed by the next copy: one
// in `folder` that no process holds locked and that nothing has changed for
// stale_copy_seconds before `now`.
constexpr int stale_copy_seconds = 5 * 60;
void remove_stale_copies(const std::string& folder, std::time_t now);

}  // namespace cli
