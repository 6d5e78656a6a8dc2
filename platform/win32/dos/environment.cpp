/*
 * Walks the Windows entries once, appending one element to block and one to text at each step,
 * since wide_path uses an offset in the first as an offset in the second.
 */
#include "platform/win32/dos/environment.h"

#include <cwchar>

#include "platform/vt/cp437.h"

namespace win32 {

Environment environment_block(const wchar_t* strings) {
    Environment e;
    for (const wchar_t* entry = strings; entry != nullptr && *entry != 0; entry += std::wcslen(entry) + 1) {
        // A leading "=" is part of the name (Windows's "=C:" entries).
        const wchar_t* name_end = std::wcschr(entry + 1, L'=');
        for (const wchar_t* c = entry; *c != 0; ++c) {
            bool in_name = name_end == nullptr || c < name_end;
            wchar_t w = in_name && *c >= L'a' && *c <= L'z' ? wchar_t(*c - L'a' + L'A') : *c;
            int code = w < 0x80 ? int(w) : vt::cp437_from_unicode(uint32_t(w));
            // A zero byte here would end the entry early.
            e.block += code > 0 ? char(code) : '?';
            e.text += *c;
        }
        e.block += '\0';
        e.text += L'\0';
    }
    // Null or empty input leaves just this zero.
    e.block += '\0';
    e.text += L'\0';
    return e;
}

}  // namespace win32
