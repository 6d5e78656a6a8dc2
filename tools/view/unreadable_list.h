// A list that cannot be read, said on the screen until a key: the menu that
// started the viewer clears the screen as soon as it is back, so a message
// on stderr alone would flash by unread.
#pragma once

#include <string>

namespace view {

void show_unreadable(const std::string& error);

}  // namespace view
