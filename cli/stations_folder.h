// The folder the menu runs in, where its batch files and lists are.
#pragma once

#include <string>

namespace cli {

// Enters the folder the menu runs in: `chosen` (--stations) if given, else
// KAVORN_STATIONS if set, else for an installed menu the user's own copy
// of the lists, else the current folder.  The user's copy is
// $XDG_DATA_HOME/kavorn/stations (~/.local/share/kavorn/stations), made
// from the shipped lists when it does not exist and never touched again,
// so the user's edits and imports stay.  False with the reason when the
// folder cannot be made or entered.
bool enter_stations_folder(const char* chosen, std::string& why);

// The user's copy of the lists, made or not; empty when neither
// XDG_DATA_HOME nor a home folder is known.
std::string user_stations();

}  // namespace cli
