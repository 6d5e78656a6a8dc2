// Text from a list or the command line on its way to a terminal.  A
// control character in it would act instead of showing (ESC [ 2 J clears
// the screen, ESC ] 0 ; sets the window's title), so a station line that
// holds one is refused, and a message shows a value with them escaped and
// cut short, since a value may be megabytes long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace import {

// The length of the UTF-8 sequence at text[at], 0 when the bytes there are
// not one (a stray continuation byte, a sequence cut short, an overlong or
// surrogate form).
size_t utf8_length(std::string_view text, size_t at);

// Where the first control character of `text` is: a byte below 20h, DEL
// (7Fh), or a C1 control (80h-9Fh), alone or as UTF-8 writes it (C2 80 to
// C2 9F).  npos when there is none.
size_t find_control(std::string_view text);

// The longest a message shows of a value, in characters.
constexpr size_t shown_length = 40;

// `value` as a message shows it: each byte of a control character, and
// each byte that is not UTF-8, as \xHH; cut after shown_length characters,
// with "..." to say so.
std::string shown(std::string_view value);

// The same in double quotes.
std::string quoted(std::string_view value);

}  // namespace import
