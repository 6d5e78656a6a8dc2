// Reading the data files of the reception room: each failure told in one
// sentence that names the file, for the program to pass on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reception {

// The whole of `path`; none, with the reason in `error`, when it cannot be
// read.
std::optional<std::string> read_data_file(const std::string& path, std::string& error);

// The first line of `rest`, without its LF or CR LF, taken off `rest`.
std::string_view take_line(std::string_view& rest);

// A fault at line `line` of the file at `path`, told as "PATH: line N: WHAT".
std::string line_fault(const std::string& path, size_t line, const std::string& what);

// A number that fills all of `text` (a decimal, as the data files write
// them); none for anything else.
std::optional<double> parse_number(std::string_view text);

}  // namespace reception
