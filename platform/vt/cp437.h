// The PC's character set on a terminal: the glyph of each code page 437 code
// as UTF-8 or, where the terminal cannot show it, as plain ASCII; and back,
// from a typed character to the code that shows it.
#pragma once

#include <cstdint>
#include <string_view>

namespace vt {

// Code 0 is a blank; 1-31 and 127 are their PC glyphs, not control codes.
uint32_t cp437_unicode(uint8_t code);
std::string_view cp437_utf8(uint8_t code);  // 1 to 3 bytes
char cp437_ascii(uint8_t code);             // a printable ASCII look-alike

// The code whose glyph this character is, or -1.  Spaces and ASCII map to
// themselves; a few look-alikes (Greek beta, micro sign) find their glyph.
int cp437_from_unicode(uint32_t character);

}  // namespace vt
