// Comma-separated records as the FCC writes them: a header row, fields with
// commas in double quotes ("" for a quote inside), CR-LF, LF or lone CR line
// ends, the last line with or without one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace import {

struct CsvRecord {
    long line = 0;  // line the record starts on
    std::vector<std::string> fields;
};

struct CsvCursor {
    std::string_view text;
    size_t pos = 0;
    long line = 1;
};

CsvCursor csv_open(std::string_view text);  // skips a UTF-8 byte-order mark

// The next record; false at the end of the text.  Empty lines are skipped.
// A quote left open at the end of a line throws InputError.
bool csv_next(CsvCursor& cursor, CsvRecord& record);

// The same in two steps, for a reader that splits only the records it
// wants: a record is one line, so its text (without the line end) and the
// line it is on come first, and csv_split makes the fields of that text.
bool csv_next_text(CsvCursor& cursor, std::string_view& text, long& line);
void csv_split(std::string_view text, long line, CsvRecord& record);

}  // namespace import
