// A state's list file: plain text of at most 80 columns with CR-LF line ends.
//
//   Alabama television stations          title
//   CALL       CH  CITY OF LICENSE ...   column headings
//   ---------  --  ------------------    ruler: ends the fixed top
//   WBRC        6  BIRMINGHAM ...        one station a line, by city and channel
//   ---------  --  ------------------    ruler: ends the stations
//   53 stations                          the count, and for an empty list a note
//
// The rulers are what a reader goes by, so a hand-edited list keeps working
// as long as its two dashed lines stay.
#pragma once

#include <string>
#include <vector>

#include "tools/import/state_table.h"
#include "tools/import/station_row.h"

namespace import {

std::string list_title(const StateList& state);
std::string list_headings();
std::string list_ruler();
std::string station_line(const Station& station);

// By city, then channel, then call sign.
void sort_stations(std::vector<Station>& stations);

// The whole file, stations in the order given.
std::string list_file_text(const StateList& state, const std::vector<Station>& stations);

}  // namespace import
