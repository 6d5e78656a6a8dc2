// The page and its scripts, read at start from the folder the build fills
// (the page's own files, xterm.js, the font) and served from memory.  Only
// the paths in the table exist: nothing in a request names a file.
#pragma once

#include <string>
#include <string_view>

namespace web {

struct PageFile {
    std::string_view path;  // as requested
    std::string_view name;  // in the folder
    std::string_view type;  // Content-Type
    std::string bytes;
};

// False with why when a file is missing.
bool load_page(const std::string& folder, std::string& why);

// nullptr for a path that is not the page's.
const PageFile* page_file(std::string_view path);

// Scripts and everything else from this server only (xterm.js sets its
// colours through style elements of its own).
extern const char page_policy[];

}  // namespace web
