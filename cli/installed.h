// Where an installed program finds what it was installed with, and every
// program the data it computes with.  A program counts as installed when
// the station lists it ships lie where the install puts them beside its
// own folder (BIN/../share/kavorn/stations); a program run from its build
// tree is not, and finds its companions on PATH.
#pragma once

#include <string>

namespace cli {

// The folder of the running program's file, found from the system (not
// from argv[0] or the current folder); empty when it cannot be told.
const std::string& own_folder();

// The shipped lists' folder; empty when the program is not installed.
const std::string& shipped_stations();

// The folder of the data the programs compute with (fcc-curves/, wmm/,
// zcta/ and the FCC's station list): share/kavorn beside an installed
// program's folder, else the source tree's data/ of the build the program
// came from.  The Windows zip, which has no share/ folder, carries it in
// data/ beside its programs.
const std::string& data_folder();

// Installed: the companions beside this program come first for the
// programs it starts.  COMSPEC names the kavorn-cmd beside it when COMSPEC
// is not set, and this folder goes to the front of PATH, even when PATH
// holds it further on (another install's kavorn-view must not answer the
// batch files).  Nothing changes for a program that is not installed.
void use_installed_companions();

}  // namespace cli
