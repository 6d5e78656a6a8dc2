// A station list as the viewer shows it: the fixed top (title, headings and
// the dashed ruler under them), the station rows that scroll, and the bottom
// (from the closing ruler on: the count, notes).  The rulers are all it goes
// by, so a list edited by hand still reads as long as its dashed lines stay;
// without a top ruler every line scrolls.
#pragma once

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

ListFile parse_list(std::string_view text);

// False with a message when the file cannot be read.
bool read_list_file(const std::string& path, ListFile& list, std::string& error);

// The rows of the list at `path`, as parse_list finds them, each handed to
// `row` with its line number in the file, while the file is read a block at
// a time: a reader that needs only the rows holds a line, not the list.
// `row` returns false to stop the reading there.  False with the message
// read_list_file gives when the file cannot be read.
bool read_list_rows(const std::string& path, const std::function<bool(std::string_view row, long line)>& row,
                    std::string& error);

}  // namespace view
