#include "tools/view/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace view {

bool is_ruler(std::string_view line)
{
    // The characters first: a station line fails on its first.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == '-' || c == ' '; }) &&
           line.find("--") != line.npos;
}

namespace {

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

#ifdef _WIN32
constexpr int open_flags = O_RDONLY | O_BINARY;
#else
// Not blocking: a FIFO opens at once without a writer, and is then refused.
constexpr int open_flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

// What a path that is not a regular file is, for the message.
const char* kind_of(unsigned mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a device";
#ifndef _WIN32
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
#endif
    return "not a regular file";
}

// The list file opened to be read; nullptr with the message when it cannot
// be, or when it is not a regular file.
std::FILE* open_list(const std::string& path, std::string& error)
{
    int fd = open(path.c_str(), open_flags);
    struct stat s;
    if (fd < 0 && stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) {  // Windows opens no folder
        error = path + ": is a folder, not a list file";
        return nullptr;
    }
    if (fd < 0 || fstat(fd, &s) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    if (!S_ISREG(s.st_mode)) {
        error = path + ": is " + kind_of(unsigned(s.st_mode)) + ", not a list file";
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        close(fd);
    }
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

size_t top_length(const std::vector<std::string>& lines)
{
    for (size_t i = 0; i < std::min(lines.size(), max_top_lines); ++i)
        if (is_ruler(lines[i]))
            return i + 1;
    return 0;
}

size_t bottom_start(const std::vector<std::string>& lines, size_t from)
{
    for (size_t i = lines.size(); i > from; --i)
        if (is_ruler(lines[i - 1]))
            return i - 1;
    return lines.size();
}

ListFile parse_lines(std::vector<std::string> lines)
{
    size_t rows_begin = top_length(lines);
    size_t rows_end = bottom_start(lines, rows_begin);
    auto at = [&](size_t i) { return std::make_move_iterator(lines.begin() + long(i)); };
    ListFile list;
    list.top.assign(at(0), at(rows_begin));
    list.rows.assign(at(rows_begin), at(rows_end));
    list.bottom.assign(at(rows_end), at(lines.size()));
    return list;
}

ListFile parse_list(std::string_view text) { return parse_lines(split_lines(text)); }

ListReading::~ListReading()
{
    if (file)
        std::fclose(file);
}

bool open_list_file(const std::string& path, ListReading& reading, std::string& error)
{
    if (reading.file)
        std::fclose(reading.file);
    reading.path = path;
    reading.splitter = {};
    reading.lines.clear();
    reading.ended = false;
    reading.file = open_list(path, error);
    return reading.file != nullptr;
}

bool read_more(ListReading& reading, size_t bytes, std::string& error)
{
    auto take = [&](std::string& line) { reading.lines.push_back(std::move(line)); };
    char buffer[65536];
    size_t left = bytes ? bytes : SIZE_MAX;
    while (!reading.ended && left > 0) {
        size_t got = std::fread(buffer, 1, std::min(left, sizeof buffer), reading.file);
        if (got == 0 && std::ferror(reading.file)) {
            error = "cannot read " + reading.path + ": " + std::strerror(errno);
            return false;
        }
        left -= got;
        split_more(reading.splitter, std::string_view(buffer, got), take);
        if (got == 0 || reading.splitter.at_mark) {
            split_end(reading.splitter, take);
            std::fclose(reading.file);
            reading.file = nullptr;
            reading.ended = true;
        }
    }
    return true;
}

bool read_list_file(const std::string& path, ListFile& list, std::string& error)
{
    ListReading reading;
    if (!open_list_file(path, reading, error) || !read_more(reading, 0, error))
        return false;
    list = parse_lines(std::move(reading.lines));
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
