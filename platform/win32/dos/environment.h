// Windows's environment as DOS's environment block.  DOS's SET stored every
// name in capitals, and Windows finds a variable whatever the case of its
// name: so the block has the names in capitals, and the interpreter is found
// under "COMSPEC" where Windows keeps "ComSpec".  Characters are code page
// 437 ('?' where it has none), one byte for each UTF-16 unit, so that a place
// in the block is the same place in the Windows text.
#pragma once

#include <string>

namespace win32 {

struct Environment {
    std::string block;   // "NAME=value\0...\0"
    std::wstring text;   // the same entries as Windows has them, unit for unit
};

// From GetEnvironmentStringsW's layout: entries each ended by a zero, the
// whole ended by an empty one.
Environment environment_block(const wchar_t* strings);

}  // namespace win32
