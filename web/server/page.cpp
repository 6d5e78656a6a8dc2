/*
 * Holds the page's files in one fixed table that load_page fills and page_file searches. load_page
 * has to succeed before anything is served, since until then the entries have paths and types but
 * no bytes.
 */
#include "web/server/page.h"

#include <fstream>
#include <iterator>

namespace web {

namespace {

PageFile files[] = {
    {"/", "index.html", false, "text/html; charset=utf-8", {}},
    {"/kavorn.js", "kavorn.js", false, "text/javascript; charset=utf-8", {}},
    {"/kavorn.css", "kavorn.css", false, "text/css; charset=utf-8", {}},
    {"/near.js", "near.js", false, "text/javascript; charset=utf-8", {}},
    {"/xterm.js", "xterm.js", false, "text/javascript; charset=utf-8", {}},
    {"/xterm.css", "xterm.css", false, "text/css; charset=utf-8", {}},
    {"/font.ttf", "DejaVuSansMono.ttf", true, "font/ttf", {}},
    {"/font-bold.ttf", "DejaVuSansMono-Bold.ttf", true, "font/ttf", {}},
};

}  // namespace

// What no directive names falls back to 'none', so a new kind of resource needs its own entry. The
// last three do not fall back to default-src and have to be written out.
const char page_policy[] =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
    "connect-src 'self'; img-src 'self' blob: data:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

bool load_page(const std::string& folder, const std::string& font_folder, std::string& why) {
    for (PageFile& file : files) {
        std::string path = (file.font ? font_folder : folder) + "/" + std::string(file.name);
        // Binary mode, so that the fonts' bytes arrive unchanged.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = "the page's file " + path + " is missing" +
                  (file.font ? " (fonts-dejavu-core)" : " (it is built and installed with kavorn-web)");
            return false;
        }
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return true;
}

// The path must match exactly: "/" finds index.html, but "/index.html" finds nothing. The pointer
// leads into the static table and stays valid while the program runs.
const PageFile* page_file(std::string_view path) {
    for (const PageFile& file : files)
        if (file.path == path) return &file;
    return nullptr;
}

}  // namespace web
