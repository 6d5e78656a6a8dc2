/*
 * Runs the CSV reader over small texts and compares the records, and the line each one starts on,
 * with a table. The good cases are read twice: once with csv_next, and once with csv_next_text
 * followed by csv_split, which must agree. The bad cases read until the reader throws an
 * InputError and check the line it carries. A cursor moves forward through its text, so each test
 * opens its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/import/csv_reader.h"
#include "tools/import/input_error.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

struct Case {
    const char* name;
    std::string text;
    Records records;
    // One line number per record, counted from 1 over all lines of the text, blank ones included.
    std::vector<long> lines;
};

class CsvRead : public testing::TestWithParam<Case> {};

TEST_P(CsvRead, GivesTheRecordsAndTheirLines)
{
    const Case& c = GetParam();
    import::CsvCursor cursor = import::csv_open(c.text);
    import::CsvRecord record;
    Records records;
    std::vector<long> lines;
    while (import::csv_next(cursor, record)) {
        records.push_back(record.fields);
        lines.push_back(record.line);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
}

// In two steps, a record's text and then its fields: the same records on
// the same lines, each text without its line end.
TEST_P(CsvRead, GivesTheSameInTwoSteps)
{
    const Case& c = GetParam();
    import::CsvCursor cursor = import::csv_open(c.text);
    import::CsvRecord record;
    Records records;
    std::vector<long> lines;
    std::string_view text;
    long line = 0;
    while (import::csv_next_text(cursor, text, line)) {
        // Holds for quoted fields too, since a quote still open at a line end is a fault.
        EXPECT_EQ(text.find_first_of("\r\n"), text.npos);
        import::csv_split(text, line, record);
        records.push_back(record.fields);
        lines.push_back(record.line);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRead,
    testing::Values(
        Case{"crlf", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        Case{"lf_and_no_last_end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        Case{"empty_fields", ",x,,\r\n", {{"", "x", "", ""}}, {1}},
        Case{"quoted_comma", "1,\"PUEBLO, ETC.\",CO\r\n", {{"1", "PUEBLO, ETC.", "CO"}}, {1}},
        Case{"doubled_quote", "\"SAY \"\"HI\"\"\",2\n", {{"SAY \"HI\"", "2"}}, {1}},
        Case{"quoted_last_field", "1,\"A,B\"\r\n2,\"\"", {{"1", "A,B"}, {"2", ""}}, {1, 2}},
        Case{"blank_lines_skipped_lines_kept", "a\r\n\r\n\nb\r\n\r\n", {{"a"}, {"b"}}, {1, 4}},
        Case{"byte_order_mark", "\xEF\xBB\xBFId,St\r\n", {{"Id", "St"}}, {1}},
        // Old Mac line ends, alone or mixed with the others: each is one end.
        Case{"lone_cr_ends_a_line", "a\rb,c\r", {{"a"}, {"b", "c"}}, {1, 2}},
        Case{"all_three_ends", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}, {1, 2, 3, 4}},
        Case{"cr_cr_lf_is_a_blank_line", "a\r\r\nb\r\n", {{"a"}, {"b"}}, {1, 3}},
        Case{"empty", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string text;
    // The line where the faulty record stands, not where reading stopped.
    long line;
};

class CsvFault : public testing::TestWithParam<BadCase> {};

TEST_P(CsvFault, NamesTheLine)
{
    const BadCase& c = GetParam();
    import::CsvCursor cursor = import::csv_open(c.text);
    import::CsvRecord record;
    try {
        // Sound records ahead of the faulty one are read and dropped; reaching the end of the text
        // without a throw fails the test.
        while (import::csv_next(cursor, record)) {
        }
        FAIL() << "no fault reported";
    } catch (const import::InputError& e) {
        EXPECT_EQ(e.line, c.line);
        EXPECT_FALSE(e.message.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvFault,
    testing::Values(BadCase{"quote_open_at_line_end", "a,b\r\n1,\"OPEN,2\r\n3,4\r\n", 2},
                    BadCase{"quote_open_at_file_end", "a\n\nb\n\"cut", 4},
                    BadCase{"text_after_closing_quote", "a\n\"x\"y,2\n", 2},
                    BadCase{"quote_open_at_lone_cr", "a\r\"open\rb\r", 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
