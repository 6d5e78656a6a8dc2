/*
 * Reads comma-separated text through a cursor that holds a position and a line number.
 * csv_next_text cuts out the next line that is not empty, and csv_split breaks it into fields with
 * a fresh cursor started at that line's number, so errors name the right line of the whole text.
 * csv_next does both in turn. Since records are cut at line ends before quotes are looked at, a
 * quoted field cannot run over several lines.
 */
#include "tools/import/csv_reader.h"

#include "tools/import/input_error.h"

namespace import {

CsvCursor csv_open(std::string_view text)
{
    CsvCursor cursor{text};
    // Left in place, the mark would become part of the first field and hide its opening quote.
    if (text.starts_with("\xEF\xBB\xBF"))
        cursor.pos = 3;
    return cursor;
}

static bool at_line_end(const CsvCursor& c)
{
    return c.pos == c.text.size() || c.text[c.pos] == '\n' || c.text[c.pos] == '\r';
}

// CR LF, LF or a lone CR (old Mac files): one line end each.
static void skip_line_end(CsvCursor& c)
{
    if (c.pos == c.text.size())
        return;
    // CR LF moves two characters but counts as one line, which keeps the numbers in error messages
    // right.
    if (c.text[c.pos++] == '\r' && c.pos < c.text.size() && c.text[c.pos] == '\n')
        ++c.pos;
    ++c.line;
}

static std::string quoted_field(CsvCursor& c)
{
    std::string field;
    ++c.pos;  // the opening quote
    for (;;) {
        if (c.pos == c.text.size() || c.text[c.pos] == '\n' || c.text[c.pos] == '\r')
            throw InputError{c.line, "a quoted field is not closed before the end of the line"};
        char ch = c.text[c.pos++];
        if (ch != '"') {
            field += ch;
        } else if (c.pos < c.text.size() && c.text[c.pos] == '"') {
            // A doubled quote stands for one and the field goes on: "a ""b""" reads as a "b".
            field += '"';
            ++c.pos;
        } else {
            break;
        }
    }
    // Only a comma or the end may follow the closing quote, so "ab"c throws.
    if (!at_line_end(c) && c.text[c.pos] != ',')
        throw InputError{c.line, "text after the closing quote of a field"};
    return field;
}

static std::string plain_field(CsvCursor& c)
{
    size_t start = c.pos;
    // A quote that is not the field's first character is ordinary text here.
    while (!at_line_end(c) && c.text[c.pos] != ',')
        ++c.pos;
    return std::string(c.text.substr(start, c.pos - start));
}

bool csv_next_text(CsvCursor& c, std::string_view& text, long& line)
{
    // Empty lines are skipped but still counted.
    while (c.pos < c.text.size() && at_line_end(c))
        skip_line_end(c);
    if (c.pos == c.text.size())
        return false;
    size_t start = c.pos;
    while (!at_line_end(c))
        ++c.pos;
    text = c.text.substr(start, c.pos - start);
    // Taken before skip_line_end, which moves the count on to the next line.
    line = c.line;
    skip_line_end(c);
    return true;
}

void csv_split(std::string_view text, long line, CsvRecord& record)
{
    // No line end in it: the end of the text is the end of the line.
    CsvCursor c{text, 0, line};
    record.line = line;
    record.fields.clear();
    for (;;) {
        record.fields.push_back(c.pos < c.text.size() && c.text[c.pos] == '"' ? quoted_field(c)
                                                                               : plain_field(c));
        // Tested after the field is stored, so a trailing comma yields a last empty field: "a,"
        // gives two fields, and an empty text gives one.
        if (at_line_end(c))
            break;
        ++c.pos;  // the comma
    }
}

bool csv_next(CsvCursor& c, CsvRecord& record)
{
    std::string_view text;
    long line;
    if (!csv_next_text(c, text, line))
        return false;
    csv_split(text, line, record);
    return true;
}

}  // namespace import
