// Reading a list as its user may have left it after editing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/view/list_file.h"

namespace {

using Lines = std::vector<std::string>;

// Feeds small texts to view::parse_list and compares the three parts it returns: the top down to
// its ruler, the rows, and the bottom from its ruler on. Each case carries its text and the parts
// wanted, and one test body runs them all, so a new rule of the parser needs only a new case. A
// separate test calls view::read_list_file on paths that hold no list and checks the message.
struct Case {
    const char* name;
    std::string text;
    Lines top, rows, bottom;
};

class ListRead : public testing::TestWithParam<Case> {};

// A fresh file of the tests, removed at the end.  Its name is its own: ctest
// runs each case in a process of its own, all at once, in one TempDir.
struct TempFile {
    std::string path = testing::TempDir() + "kavorn-list-" + std::to_string(std::random_device()());
    explicit TempFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    ~TempFile() { std::filesystem::remove(path); }
};

// The rows read_list_rows hands over for `text` in a file, with their line
// numbers.
std::vector<std::pair<std::string, long>> rows_read(const std::string& text)
{
    TempFile file(text);
    std::vector<std::pair<std::string, long>> rows;
    std::string error;
    EXPECT_TRUE(view::read_list_rows(
        file.path,
        [&](std::string_view row, long line) {
            rows.emplace_back(row, line);
            return true;
        },
        error))
        << error;
    return rows;
}

// What parse_list finds, with the line numbers its rows have in the text.
std::vector<std::pair<std::string, long>> rows_parsed(const std::string& text)
{
    view::ListFile list = view::parse_list(text);
    std::vector<std::pair<std::string, long>> rows;
    for (size_t i = 0; i < list.rows.size(); ++i)
        rows.emplace_back(list.rows[i], long(list.top.size() + i + 1));
    return rows;
}

TEST_P(ListRead, SplitsTopRowsAndBottom)
{
    view::ListFile list = view::parse_list(GetParam().text);
    EXPECT_EQ(list.top, GetParam().top);
    EXPECT_EQ(list.rows, GetParam().rows);
    EXPECT_EQ(list.bottom, GetParam().bottom);
}

TEST_P(ListRead, RowsReadAsTheFileComesAreTheSame)
{
    EXPECT_EQ(rows_read(GetParam().text), rows_parsed(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListRead,
    testing::Values(
        Case{"as_written", "T\r\nH\r\n-- --\r\nA\r\nB\r\n-- --\r\n2 stations\r\n",
             {"T", "H", "-- --"}, {"A", "B"}, {"-- --", "2 stations"}},
        Case{"lf_ends_and_no_last_end", "T\nH\n----\nA\n----\n1 station",
             {"T", "H", "----"}, {"A"}, {"----", "1 station"}},
        Case{"extra_header_line", "T\r\n\r\nH\r\n---\r\nA\r\n---\r\n",
             {"T", "", "H", "---"}, {"A"}, {"---"}},
        Case{"no_closing_ruler", "T\r\n---\r\nA\r\nB\r\n", {"T", "---"}, {"A", "B"}, {}},
        Case{"no_ruler_at_all", "A\r\nB\r\n", {}, {"A", "B"}, {}},
        Case{"top_ruler_too_far_down", "1\n2\n3\n4\n5\n6\n7\n8\n---\nA\n", {},
             {"1", "2", "3", "4", "5", "6", "7", "8"}, {"---", "A"}},
        Case{"ruler_among_rows_counts_as_row", "T\n---\nA\n---\nB\n---\nN\n",
             {"T", "---"}, {"A", "---", "B"}, {"---", "N"}},
        Case{"no_rows", "T\n---\n---\n0 stations\n", {"T", "---"}, {}, {"---", "0 stations"}},
        Case{"single_dashes_are_text", "T\n- a -\nA-B\n", {}, {"T", "- a -", "A-B"}, {}},
        Case{"tabs_to_eight", "T\n---\nA\tB\n\tC\n", {"T", "---"}, {"A       B", "        C"}, {}},
        Case{"trailing_blanks_dropped", "T  \r\n---  \r\nA \r\n", {"T", "---"}, {"A"}, {}},
        Case{"dos_end_of_file_mark", "T\r\n---\r\nA\r\n\x1A\r\ngarbage", {"T", "---"}, {"A"}, {}},
        Case{"empty_file", "", {}, {}, {}},
        // Old Mac line ends, and a mix, split as kavorn-cmd splits a batch file.
        Case{"lone_cr_ends", "T\rH\r---\rA\rB\r---\r2 stations\r", {"T", "H", "---"}, {"A", "B"},
             {"---", "2 stations"}},
        Case{"mixed_ends", "T\r\n---\nA\rB\r\n---\r", {"T", "---"}, {"A", "B"}, {"---"}},
        Case{"cr_cr_lf_is_two_ends", "T\n---\nA\r\r\nB\n", {"T", "---"}, {"A", "", "B"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The file comes in blocks of 64 KiB: a CR LF, a tab and the end-of-file
// mark each split between two of them read as in one piece.
TEST(ListRead, RowsAcrossTheFilesBlocks)
{
    const size_t block = 65536;
    std::string text = "T\r\n---\r\n";
    auto pad_to = [&](size_t at) {
        for (int n = 0; text.size() + 40 < at; ++n)
            text += "ROW " + std::to_string(n) + "\r\n";
        text += std::string(at - text.size(), 'x');
    };
    pad_to(block - 1);
    text += "\r\nA";
    pad_to(2 * block - 1);
    text += "\tB\r\nC\r\n---\r\n1 station\r";
    pad_to(3 * block - 1);
    text += "\r\x1A\nD\r\n";
    std::vector<std::pair<std::string, long>> rows = rows_read(text);
    EXPECT_EQ(rows, rows_parsed(text));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.back().first, "C");
    const std::string& tabbed = rows[rows.size() - 2].first;  // the tab from the end of a block
    EXPECT_EQ(tabbed.size() % 8, 1u) << tabbed;
    EXPECT_TRUE(tabbed.ends_with(" B")) << tabbed;
}

TEST(ListRead, RowsStopWhenTheReaderSaysSo)
{
    TempFile file("T\n---\nA\nB\nC\n");
    std::vector<std::string> rows;
    std::string error;
    EXPECT_TRUE(view::read_list_rows(
        file.path,
        [&](std::string_view row, long) {
            rows.emplace_back(row);
            return row != "B";
        },
        error));
    EXPECT_EQ(rows, (std::vector<std::string>{"A", "B"}));
}

// Read a piece at a time, a list splits as it does read whole, wherever the
// pieces end (in a CR LF, in a tab's line, at the end mark).
TEST_P(ListRead, SplitsTheSameReadInPieces)
{
    const std::string& text = GetParam().text;
    TempFile file(text);
    for (size_t piece = 1; piece <= text.size() + 1; ++piece) {
        view::ListReading reading;
        std::string error;
        ASSERT_TRUE(view::open_list_file(file.path, reading, error)) << error;
        while (!reading.ended)
            ASSERT_TRUE(view::read_more(reading, piece, error)) << error;
        EXPECT_EQ(reading.lines, view::split_lines(text)) << "pieces of " << piece;
        EXPECT_EQ(reading.file, nullptr) << "left open at the end";
    }
}

// A piece holds the lines it ends; the LF of a CR LF in the next piece
// makes no line of its own.
TEST(ListReadPieces, APieceGivesTheLinesItEnds)
{
    TempFile file("T\r\n---\r\nA\r\nB");
    view::ListReading reading;
    std::string error;
    ASSERT_TRUE(view::open_list_file(file.path, reading, error));
    ASSERT_TRUE(view::read_more(reading, 10, error));  // up to the CR after A
    EXPECT_EQ(reading.lines, (Lines{"T", "---", "A"}));
    EXPECT_FALSE(reading.ended);
    ASSERT_TRUE(view::read_more(reading, 0, error));  // the rest
    EXPECT_EQ(reading.lines, (Lines{"T", "---", "A", "B"}));
    EXPECT_TRUE(reading.ended);
}

// Only a regular file is read: a FIFO or a device could block the reader
// or never end (/dev/zero), and is refused before anything is read.
TEST(ListRead, WhatIsNotAFileIsRefusedWithAMessage)
{
    struct Refused {
        std::string path, error;
    };
    std::vector<Refused> cases = {
        {"no-such-list.txt", "cannot read no-such-list.txt: No such file or directory"},
        {testing::TempDir(), testing::TempDir() + ": is a folder, not a list file"},
    };
#ifndef _WIN32
    std::string fifo = testing::TempDir() + "kavorn-fifo-" + std::to_string(std::random_device()());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, fifo + ": is a FIFO, not a list file"});
    cases.push_back({"/dev/zero", "/dev/zero: is a device, not a list file"});
#endif
    for (const Refused& r : cases) {
        view::ListFile list;
        std::string error;
        EXPECT_FALSE(view::read_list_file(r.path, list, error)) << r.path;
        EXPECT_EQ(error, r.error);
        error.clear();
        EXPECT_FALSE(view::read_list_rows(r.path, [](std::string_view, long) { return true; }, error));
        EXPECT_EQ(error, r.error);
    }
#ifndef _WIN32
    std::filesystem::remove(fifo);
#endif
}

}  // namespace
