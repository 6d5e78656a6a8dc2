#include "tools/view/list_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace view {

bool is_ruler(std::string_view line)
{
    // The characters first: a station line fails on its first.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == '-' || c == ' '; }) &&
           line.find("--") != line.npos;
}

namespace {

// Lines as they come, a block at a time, by the rules split_lines states.
struct LineSplitter {
    std::string line;
    bool after_cr = false;  // the last line ended in a CR: an LF next is part of that end
    bool at_mark = false;   // the end-of-file mark has come: nothing after it counts
};

// `take(line)` gets each whole line and may move from it.
template <class Take>
void finish_line(LineSplitter& s, Take& take)
{
    s.line.erase(s.line.find_last_not_of(' ') + 1);
    take(s.line);
    s.line.clear();
}

template <class Take>
void split_more(LineSplitter& s, std::string_view text, Take& take)
{
    if (s.at_mark)
        return;
    if (size_t mark = text.find('\x1A'); mark != text.npos) {
        text = text.substr(0, mark);
        s.at_mark = true;
    }
    size_t i = 0;
    if (s.after_cr && !text.empty()) {
        i = text[0] == '\n';
        s.after_cr = false;
    }
    while (i < text.size()) {
        size_t stop = i;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n' && text[stop] != '\t')
            ++stop;
        s.line.append(text.substr(i, stop - i));
        if (stop == text.size())
            break;
        i = stop + 1;
        if (text[stop] == '\t') {
            s.line.append(8 - s.line.size() % 8, ' ');
            continue;
        }
        // CR LF, LF or a lone CR: one line end each, as kavorn-cmd reads a batch file.
        if (text[stop] == '\r') {
            if (i < text.size())
                i += text[i] == '\n';
            else
                s.after_cr = true;
        }
        finish_line(s, take);
    }
}

template <class Take>
void split_end(LineSplitter& s, Take& take)
{
    if (!s.line.empty())
        finish_line(s, take);
}

// Where the rows are, told a line at a time: the top ends at a ruler among
// its first max_top_lines lines (without one, there is no top), the rows at
// the last ruler.  Only the lines that may yet turn out not to be rows are
// held: the top's, and those from a ruler on.
struct RowFinder {
    long lines = 0;
    bool in_top = true;
    bool stopped = false;  // the reader wants no more rows
    std::vector<std::string> held;
    long held_from = 1;  // the line number of held[0]
};

template <class Row>
void release_held(RowFinder& f, Row& row)
{
    for (size_t i = 0; i < f.held.size() && !f.stopped; ++i)
        f.stopped = !row(std::string_view(f.held[i]), f.held_from + long(i));
    f.held.clear();
}

template <class Row>
void find_row(RowFinder& f, std::string& line, Row& row)
{
    long number = ++f.lines;
    bool ruler = is_ruler(line);
    if (f.in_top) {
        if (ruler) {
            f.held.clear();
            f.in_top = false;
        } else {
            f.held.push_back(std::move(line));
            if (f.held.size() == max_top_lines) {
                release_held(f, row);
                f.in_top = false;
            }
        }
        return;
    }
    if (ruler) {
        release_held(f, row);
        f.held_from = number;
    }
    if (ruler || !f.held.empty())
        f.held.push_back(std::move(line));
    else
        f.stopped = !row(std::string_view(line), number);
}

template <class Row>
void end_rows(RowFinder& f, Row& row)
{
    if (f.in_top)
        release_held(f, row);
}

// The list file opened to be read; nullptr with the message when it cannot be.
std::FILE* open_list(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a list file";
        return nullptr;
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        error = "cannot read " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return file;
}

// Hands each block of the file to `block` until it returns false, then
// closes the file; false with the message when reading fails.
template <class Block>
bool read_blocks(std::FILE* file, const std::string& path, Block&& block, std::string& error)
{
    char buffer[65536];
    size_t got;
    errno = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        if (!block(std::string_view(buffer, got)))
            break;
    bool failed = std::ferror(file);
    int why = errno;
    std::fclose(file);
    if (failed)
        error = "cannot read " + path + (why ? std::string(": ") + std::strerror(why) : "");
    return !failed;
}

}  // namespace

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    auto take = [&](std::string& line) { lines.push_back(std::move(line)); };
    LineSplitter s;
    split_more(s, text, take);
    split_end(s, take);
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
    for (size_t i = lines.size(); i > rows_begin; --i)
        if (is_ruler(lines[i - 1])) {
            rows_end = i - 1;
            break;
        }
    auto at = [&](size_t i) { return std::make_move_iterator(lines.begin() + long(i)); };
    ListFile list;
    list.top.assign(at(0), at(rows_begin));
    list.rows.assign(at(rows_begin), at(rows_end));
    list.bottom.assign(at(rows_end), at(lines.size()));
    return list;
}

bool read_list_file(const std::string& path, ListFile& list, std::string& error)
{
    std::FILE* file = open_list(path, error);
    if (!file)
        return false;
    std::string text;
    auto block = [&](std::string_view part) {
        text += part;
        return true;
    };
    if (!read_blocks(file, path, block, error))
        return false;
    list = parse_list(text);
    return true;
}

bool read_list_rows(const std::string& path, const std::function<bool(std::string_view row, long line)>& row,
                    std::string& error)
{
    std::FILE* file = open_list(path, error);
    if (!file)
        return false;
    LineSplitter splitter;
    RowFinder finder;
    auto take = [&](std::string& line) {
        if (!finder.stopped)
            find_row(finder, line, row);
    };
    auto block = [&](std::string_view part) {
        split_more(splitter, part, take);
        return !finder.stopped;
    };
    if (!read_blocks(file, path, block, error))
        return false;
    if (!finder.stopped) {
        split_end(splitter, take);
        if (!finder.stopped)
            end_rows(finder, row);
    }
    return true;
}

}  // namespace view
