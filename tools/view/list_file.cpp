/*
 * Reads a list file whole and cuts it into top, rows and bottom at its dashed rulers.
 * read_list_file passes the bytes to parse_list, which has split_lines clean them into plain lines
 * before it looks for the rulers.
 */
#include "tools/view/list_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace view {

bool is_ruler(std::string_view line)
{
    return line.find("--") != line.npos &&
           std::all_of(line.begin(), line.end(), [](char c) { return c == '-' || c == ' '; });
}

std::vector<std::string> split_lines(std::string_view text)
{
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string> lines;
    std::string line;
    auto finish = [&] {
        // For a line of blanks alone, npos + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(std::move(line));
        line.clear();
    };
    for (size_t i = 0; i < text.size();) {
        size_t stop = i;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n' && text[stop] != '\t')
            ++stop;
        line.append(text.substr(i, stop - i));
        if (stop == text.size())
            break;
        i = stop + 1;
        if (text[stop] == '\t') {
            // Counts the columns already expanded: a line of 5 gets 3 blanks, one of 8 gets 8.
            line.append(8 - line.size() % 8, ' ');
            continue;
        }
        // CR LF, LF or a lone CR: one line end each, as kavorn-cmd reads a batch file.
        if (text[stop] == '\r' && i < text.size() && text[i] == '\n')
            ++i;
        finish();
    }
    // Keeps a last line without a line end, but adds no empty line after a final one.
    if (!line.empty())
        finish();
    return lines;
}

ListFile parse_list(std::string_view text)
{
    std::vector<std::string> lines = split_lines(text);
    size_t rows_begin = 0;
    for (size_t i = 0; i < std::min(lines.size(), max_top_lines); ++i)
        if (is_ruler(lines[i])) {
            rows_begin = i + 1;
            break;
        }
    size_t rows_end = lines.size();
    // Stops short of the top ruler, so it cannot serve as the closing one too. With no closing
    // ruler the bottom stays empty.
    for (size_t i = lines.size(); i > rows_begin; --i)
        if (is_ruler(lines[i - 1])) {
            rows_end = i - 1;
            break;
        }
    // The three ranges do not overlap, so each line is moved only once.
    auto at = [&](size_t i) { return std::make_move_iterator(lines.begin() + long(i)); };
    ListFile list;
    list.top.assign(at(0), at(rows_begin));
    list.rows.assign(at(rows_begin), at(rows_end));
    list.bottom.assign(at(rows_end), at(lines.size()));
    return list;
}

bool read_list_file(const std::string& path, ListFile& list, std::string& error)
{
    std::error_code ec;
    // A folder may open like a file and fail only when read, hence the test beforehand.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a list file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    // An empty file sets the fail bit on text, not on in, so it counts as read and gives an empty
    // list.
    if (!in || in.bad()) {
        error = "cannot read " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    list = parse_list(text.str());
    return true;
}

}  // namespace view
