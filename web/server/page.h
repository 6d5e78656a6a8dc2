// The page and its scripts, read at start from the folder the build fills
// and the install copies (the page's own files, xterm.js) and the system's
// font folder, and served from memory.  Only
// the paths in the table exist: nothing in a request names a file.
#pragma once

#include <string>
#include <string_view>

namespace web {

struct PageFile {
    std::string_view path;  // as requested
    std::string_view name;  // in the page's folder, or the font folder
    bool font;
    std::string_view type;  // Content-Type
    std::string bytes;
};

// False with why when a file is missing.
bool load_page(const std::string& folder, const std::string& font_folder, std::string& why);

// nullptr for a path that is not the page's.
const PageFile* page_file(std::string_view path);

// Scripts and everything else from this server only (xterm.js sets its
// colours through style elements of its own).
extern const char page_policy[];

}  // namespace web
