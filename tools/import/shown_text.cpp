#include "tools/import/shown_text.h"

#include <algorithm>

namespace import {

namespace {

// The bytes of the control character that begins at text[at], 0 when
// there is none.
size_t control_length(std::string_view text, size_t at)
{
    unsigned b = (unsigned char)text[at];
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F))
        return 1;
    if (b == 0xC2 && at + 1 < text.size() && (unsigned char)text[at + 1] >= 0x80 &&
        (unsigned char)text[at + 1] <= 0x9F)
        return 2;
    return 0;
}

}  // namespace

size_t utf8_length(std::string_view text, size_t at)
{
    auto byte = [&](size_t i) { return i < text.size() ? (unsigned char)text[i] : 0u; };
    auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    unsigned b = byte(at);
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(at + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        unsigned next = byte(at + 1);
        bool in_range = (b != 0xE0 || next >= 0xA0) && (b != 0xED || next < 0xA0);
        return in_range && continuation(at + 1) && continuation(at + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        unsigned next = byte(at + 1);
        bool in_range = (b != 0xF0 || next >= 0x90) && (b != 0xF4 || next < 0x90);
        return in_range && continuation(at + 1) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
    }
    return 0;
}

size_t find_control(std::string_view text)
{
    // By characters, so that the second byte of a letter such as C3 89 is
    // not taken for a C1 control of its own.
    for (size_t i = 0; i < text.size();) {
        unsigned b = (unsigned char)text[i];
        if (b >= 0x20 && b < 0x7F) {  // printable ASCII, nearly all of a list: one byte, no control
            ++i;
            continue;
        }
        if (control_length(text, i))
            return i;
        i += std::max<size_t>(utf8_length(text, i), 1);
    }
    return text.npos;
}

std::string shown(std::string_view value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++characters) {
        if (characters == shown_length)
            return text + "...";
        size_t length = control_length(value, i) ? 0 : utf8_length(value, i);
        if (length) {
            text.append(value.substr(i, length));
            i += length;
            continue;
        }
        size_t escaped = std::max<size_t>(control_length(value, i), 1);
        for (size_t end = i + escaped; i < end; ++i) {
            unsigned char b = (unsigned char)value[i];
            text += {'\\', 'x', hex[b >> 4], hex[b & 15]};
        }
    }
    return text;
}

std::string quoted(std::string_view value)
{
    return "\"" + shown(value) + "\"";
}

}  // namespace import
