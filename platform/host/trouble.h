// What went wrong out of the user's sight (a print command, a sound device)
// never writes over the screen: the first trouble of each kind is kept and
// told on standard error as the process exits, after the terminal is back
// in the user's mode, each on a line of its own.
#pragma once

#include <string>

namespace host {

enum class Trouble { printer, sound };

// Each kind is kept and read by one thread at a time (the sound's under the
// timer mutex); the telling at exit comes after both have stopped.
void keep_trouble(Trouble kind, std::string text);  // the first is kept, later ones dropped
const std::string& trouble_text(Trouble kind);      // "" when none
void forget_trouble(Trouble kind);

}  // namespace host
