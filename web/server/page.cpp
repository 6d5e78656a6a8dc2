#include "web/server/page.h"

#include <fstream>
#include <iterator>

namespace web {

namespace {

PageFile files[] = {
    {"/", "index.html", "text/html; charset=utf-8", {}},
    {"/kavorn.js", "kavorn.js", "text/javascript; charset=utf-8", {}},
    {"/kavorn.css", "kavorn.css", "text/css; charset=utf-8", {}},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8", {}},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8", {}},
    {"/font.ttf", "DejaVuSansMono.ttf", "font/ttf", {}},
    {"/font-bold.ttf", "DejaVuSansMono-Bold.ttf", "font/ttf", {}},
};

}  // namespace

const char page_policy[] =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
    "connect-src 'self'; img-src 'self' blob: data:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

bool load_page(const std::string& folder, std::string& why) {
    for (PageFile& file : files) {
        std::string path = folder + "/" + std::string(file.name);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = "the page's file " + path + " is missing (build the kavorn-web target)";
            return false;
        }
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return true;
}

const PageFile* page_file(std::string_view path) {
    for (const PageFile& file : files)
        if (file.path == path) return &file;
    return nullptr;
}

}  // namespace web
