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
// as long as its two dashed lines stay.  A station line is read back by its
// values in order, not by column, for the same reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/import/state_table.h"
#include "tools/import/station_row.h"

namespace import {

std::string list_title(const StateList& state);
std::string list_headings();
std::string list_ruler();
std::string station_line(const Station& station);

// A station line back as a station: call sign, channel, city (which may hold
// blanks), ERP, HAAT, latitude and longitude, in that order with blanks
// between them, each in the form station_line writes.  False with what is
// wrong when the line is not one.
bool read_station_line(std::string_view line, Station& station, std::string& error);

// By city, then channel, then call sign.
void sort_stations(std::vector<Station>& stations);

// The whole file, stations in the order given.
std::string list_file_text(const StateList& state, const std::vector<Station>& stations);

}  // namespace import
