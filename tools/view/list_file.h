// A station list as the viewer shows it: the fixed top (title, headings and
// the dashed ruler under them), the station rows that scroll, and the bottom
// (from the closing ruler on: the count, notes).  The rulers are all it goes
// by, so a list edited by hand still reads as long as its dashed lines stay;
// without a top ruler every line scrolls.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

struct ListFile {
    std::vector<std::string> top;
    std::vector<std::string> rows;
    std::vector<std::string> bottom;
};

// The top ruler must come within this many lines, or the file has no top.
constexpr size_t max_top_lines = 8;

// A line of dashes and blanks with at least two dashes in a row.
bool is_ruler(std::string_view line);

// CR-LF, LF or lone CR line ends; tabs to the next multiple of 8; a DOS
// end-of-file mark (1Ah) ends the text; trailing blanks dropped.
std::vector<std::string> split_lines(std::string_view text);

// How many of the first lines are the top: up to and with the first ruler
// among the first max_top_lines; 0 when there is none.
size_t top_length(const std::vector<std::string>& lines);
// Where the bottom begins in lines[from, end): at its last ruler; `end`
// when there is none.
size_t bottom_start(const std::vector<std::string>& lines, size_t from);

ListFile parse_lines(std::vector<std::string> lines);
ListFile parse_list(std::string_view text);

// Lines as they come, a block at a time, by the rules split_lines states.
struct LineSplitter {
    std::string line;
    bool after_cr = false;  // the last line ended in a CR: an LF next is part of that end
    bool at_mark = false;   // the end-of-file mark has come: nothing after it counts
};

// A list file read a piece at a time, split into lines as it comes, so that
// the viewer's first page waits only for the first piece.  Every reader
// opens the file this way: only a regular file is read; a folder, a FIFO or
// a device is refused before anything is read from it (a FIFO or a device
// could block or never end).
struct ListReading {
    std::string path;
    std::FILE* file = nullptr;
    LineSplitter splitter;
    std::vector<std::string> lines;  // the lines split so far; the reader's user may take them
    bool ended = false;              // the whole file is in (or its end-of-file mark)
    ListReading() = default;
    ListReading(const ListReading&) = delete;
    ListReading& operator=(const ListReading&) = delete;
    ~ListReading();
};

constexpr size_t first_piece_bytes = 64 * 1024;

// False with a message when the file cannot be opened or is not a file.
bool open_list_file(const std::string& path, ListReading& reading, std::string& error);

// Reads about `bytes` more (all there is with 0), its whole lines added to
// reading.lines; at the end the last line too, and the file is closed.
// False with a message on a read error.
bool read_more(ListReading& reading, size_t bytes, std::string& error);

// The whole file.  False with a message when it cannot be read.
bool read_list_file(const std::string& path, ListFile& list, std::string& error);

// The rows of the list at `path`, as parse_list finds them, each handed to
// `row` with its line number in the file, while the file is read a block at
// a time: a reader that needs only the rows holds a line, not the list.
// `row` returns false to stop the reading there.  False with the message
// read_list_file gives when the file cannot be read.
bool read_list_rows(const std::string& path, const std::function<bool(std::string_view row, long line)>& row,
                    std::string& error);

}  // namespace view
