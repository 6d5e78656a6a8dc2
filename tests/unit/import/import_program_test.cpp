// kavorn-import run as the user runs it, on fixtures of made-up rows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/tool_run.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace fs = std::filesystem;

namespace {

using tool_run::read_text;
using tool_run::Result;
using tool_run::write_text;

// Gives each test a fresh work folder with an empty `lists` folder inside it. Inputs and link
// targets go beside `lists`, so that files() shows just what stands in the output folder.
class ImportProgram : public testing::Test {
protected:
    fs::path work, lists;

    void SetUp() override
    {
        work = tool_run::fresh_folder("kavorn-import");
        lists = work / "lists";
        fs::create_directories(lists);
    }
    // remove_all deletes symbolic links themselves and does not follow them. Read-only files go
    // too, as deleting needs write permission on the folder, not on the file.
    void TearDown() override { fs::remove_all(work); }

    Result run(const std::vector<std::string>& args) { return tool_run::run({}, work, KAVORN_IMPORT, args); }

    // Sorted, because directory_iterator gives no fixed order and the tests compare whole lists of
    // names or match them by index. Links are listed under their own names, and a temporary file
    // left behind would show up here.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(lists))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Must stay above `head`, whose initialiser reads a file through it: within one source file such
// constants are initialised in order of definition.
const std::string fixtures = FIXTURES_DIR;

TEST_F(ImportProgram, WritesAllFiftyOneListsFromTheFixture)
{
    Result r = run({"-o", lists.string(), fixtures + "/stations.csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Every list is written, even one without stations, as Alaska's below shows.
    EXPECT_EQ(files().size(), 51u);

    view::ListFile alabama = view::parse_list(read_text(lists / "ala-tv.txt"));
    ASSERT_EQ(alabama.rows.size(), 3u);
    // The whole row is compared, so a shifted column fails as well as a wrong value. The comma in
    // the town name must not have split the field.
    EXPECT_EQ(alabama.rows[0],
              "WZRB        8  MAPLE FALLS, ETC.          0.008     -14  31-22-59N   86-00-00W");
    EXPECT_EQ(alabama.rows[1].substr(0, 17), "WQKV-TV    22  OR");
    EXPECT_EQ(alabama.rows[2].substr(0, 17), "WQKA-CD    31  OR");
    EXPECT_EQ(alabama.bottom.back(), "3 stations");

    view::ListFile wyoming = view::parse_list(read_text(lists / "wyom-tv.txt"));
    ASSERT_EQ(wyoming.rows.size(), 1u);
    // Quote marks that belong to the name reach the list as single ones.
    EXPECT_EQ(wyoming.rows[0],
              "KQWY       13  STONE \"BUTTE\"               41.3     610  44-00-00N  107-02-00W");

    view::ListFile alaska = view::parse_list(read_text(lists / "alska-tv.txt"));
    EXPECT_TRUE(alaska.rows.empty());
    EXPECT_EQ(alaska.bottom.at(1), "0 stations");

    EXPECT_NE(r.out.find("ala-tv.txt"), std::string::npos);
    EXPECT_NE(r.out.find("wyom-tv.txt"), std::string::npos);
    // The 5 are Alabama's 3, Wyoming's 1 and the District of Columbia's 1. The two stations of PR
    // and VI are reported apart and are not in that total.
    EXPECT_NE(r.out.find("51 lists written in " + lists.string() + ": 5 stations."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 stations (PR 1, VI 1)"), std::string::npos) << r.out;
}

TEST_F(ImportProgram, WritesIntoTheCurrentFolderByDefault)
{
    // The shell changes folder in a child process, so the test's own current folder stays put. The
    // quotes keep paths with spaces whole, and && turns a failed cd into a non-zero status.
    std::string command = "cd '" + lists.string() + "' && '" + KAVORN_IMPORT + "' '" + fixtures +
                          "/stations.csv' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(files().size(), 51u);
    EXPECT_TRUE(fs::exists(lists / "dc-tv.txt"));
}

TEST_F(ImportProgram, ReplacesEarlierLists)
{
    // The old text is no valid list, so finding one parsed row shows it was replaced and not
    // appended to.
    write_text(lists / "dc-tv.txt", "an old list\r\n");
    ASSERT_EQ(run({"-o", lists.string(), fixtures + "/stations.csv"}).code, 0);
    view::ListFile dc = view::parse_list(read_text(lists / "dc-tv.txt"));
    ASSERT_EQ(dc.rows.size(), 1u);
    EXPECT_EQ(dc.rows[0].substr(0, 4), "WXDC");
}

// A list that is a symbolic link is written through it: the link stays and
// its target gets the new list.
TEST_F(ImportProgram, WritesThroughALinkToItsTarget)
{
    fs::create_directories(work / "elsewhere");
    write_text(work / "elsewhere" / "dc.txt", "an old list\r\n");
    // A relative target counts from the folder holding the link, here `lists`, and not from the
    // current folder of the program.
    fs::create_symlink("../elsewhere/dc.txt", lists / "dc-tv.txt");
    // A dangling link too: its target is made.
    fs::create_symlink(work / "elsewhere" / "wy.txt", lists / "wyom-tv.txt");

    Result r = run({"-o", lists.string(), fixtures + "/stations.csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(lists / "dc-tv.txt"));
    // Compares the text stored in the link, so a link rewritten to an absolute path would fail
    // too.
    EXPECT_EQ(fs::read_symlink(lists / "dc-tv.txt"), "../elsewhere/dc.txt");
    view::ListFile dc = view::parse_list(read_text(work / "elsewhere" / "dc.txt"));
    ASSERT_EQ(dc.rows.size(), 1u);
    EXPECT_EQ(dc.rows[0].substr(0, 4), "WXDC");
    EXPECT_TRUE(fs::is_symlink(lists / "wyom-tv.txt"));
    EXPECT_NE(read_text(work / "elsewhere" / "wy.txt").find("KQWY"), std::string::npos);
    // Both links count among the 51, which leaves no room for a temporary file in this folder.
    EXPECT_EQ(files().size(), 51u);
    // The two are dc.txt, which was there before, and wy.txt, made through the dangling link.
    size_t elsewhere = std::distance(fs::directory_iterator(work / "elsewhere"), fs::directory_iterator());
    EXPECT_EQ(elsewhere, 2u) << "temporary files left beside the targets";
}

// A link to a link is followed to the end: both links stay, the last
// target gets the list, and no temporary is left in any of the folders.
TEST_F(ImportProgram, WritesThroughALinkToALink)
{
    fs::create_directories(work / "middle");
    fs::create_directories(work / "elsewhere");
    write_text(work / "elsewhere" / "dc.txt", "an old list\r\n");
    fs::create_symlink("../elsewhere/dc.txt", work / "middle" / "dc.txt");
    // The chain is lists/dc-tv.txt to middle/dc.txt to elsewhere/dc.txt, each step relative to the
    // folder of its own link.
    fs::create_symlink("../middle/dc.txt", lists / "dc-tv.txt");

    Result r = run({"-o", lists.string(), fixtures + "/stations.csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fs::read_symlink(lists / "dc-tv.txt"), "../middle/dc.txt");
    EXPECT_EQ(fs::read_symlink(work / "middle" / "dc.txt"), "../elsewhere/dc.txt");
    view::ListFile dc = view::parse_list(read_text(work / "elsewhere" / "dc.txt"));
    ASSERT_EQ(dc.rows.size(), 1u);
    EXPECT_EQ(dc.rows[0].substr(0, 4), "WXDC");
    EXPECT_EQ(files().size(), 51u);
    // One entry in each: the second link in `middle`, the final target in `elsewhere`.
    for (const char* folder : {"middle", "elsewhere"})
        EXPECT_EQ(std::distance(fs::directory_iterator(work / folder), fs::directory_iterator()), 1) << folder;
}

// Every check passes, and then a list cannot be written (its link leads
// into a folder that does not exist): no list is changed and no temporary
// is left behind.
TEST_F(ImportProgram, AWriteThatFailsAfterTheChecksChangesNoList)
{
    // Two lists that could be replaced stand on either side of oh-tv.txt in name order, so a
    // program that wrote lists one by one would be caught with one already changed.
    write_text(lists / "ala-tv.txt", "kept\r\n");
    write_text(lists / "wyom-tv.txt", "kept too\r\n");
    fs::create_symlink(work / "missing" / "oh.txt", lists / "oh-tv.txt");

    Result r = run({"-o", lists.string(), fixtures + "/stations.csv"});
    EXPECT_EQ(r.code, 1);
    // The message names the folder the link leads into, not the list's own name.
    EXPECT_NE(r.err.find("cannot write " + (work / "missing").string() + "/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No list file was changed."), std::string::npos) << r.err;
    // The 48 lists that were not there before must not appear either.
    EXPECT_EQ(files(), (std::vector<std::string>{"ala-tv.txt", "oh-tv.txt", "wyom-tv.txt"}));
    EXPECT_EQ(read_text(lists / "ala-tv.txt"), "kept\r\n");
    EXPECT_EQ(read_text(lists / "wyom-tv.txt"), "kept too\r\n");
    // The missing folder is not created to make the write succeed.
    EXPECT_FALSE(fs::exists(work / "missing"));
}

// A list that already holds what the import makes of it is left alone (the
// same file, not one renamed over it), read-only or not; only the others are
// replaced, and the report says how many.
TEST_F(ImportProgram, WritesOnlyTheListsWhoseBytesChange)
{
    // The first run lays down the lists that later runs should find unchanged.
    ASSERT_EQ(run({"-o", lists.string(), fixtures + "/stations.csv"}).code, 0);
    // A file renamed over another brings its own inode number, so an equal number shows that the
    // file was not replaced, which equal contents could not. The check inside is EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    auto inode = [&](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(stat((lists / name).c_str(), &st), 0) << name;
        return st.st_ino;
    };
    std::vector<ino_t> before;
    // Stored in the sorted order of files(). The same 51 names come back after each run, so index
    // i keeps meaning the same list.
    for (const std::string& name : files()) before.push_back(inode(name));
    std::string dc = read_text(lists / "dc-tv.txt");
    // Being read-only matters only for a list that has to change; this one already holds the right
    // bytes and must not stop the import.
    fs::permissions(lists / "ala-tv.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    struct Case {
        const char* edit;  // what dc-tv.txt is made to hold first, or nullptr
        const char* report;
    };
    // The order matters: the first pass spoils dc-tv.txt and the import repairs it, giving 1 of
    // 51. The second pass touches nothing and relies on that repair to get 0 of 51.
    for (const Case& c : {Case{"an old list\r\n", "1 of 51 lists written in "}, Case{nullptr, "0 of 51 lists written in "}}) {
        SCOPED_TRACE(c.report);
        if (c.edit) write_text(lists / "dc-tv.txt", c.edit);
        Result r = run({"-o", lists.string(), fixtures + "/stations.csv"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(std::string(c.report) + lists.string() + ", the others already as imported: 5 stations."),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(read_text(lists / "dc-tv.txt"), dc);
        std::vector<std::string> names = files();
        ASSERT_EQ(names.size(), 51u) << "temporary files left behind";
        for (size_t i = 0; i < names.size(); ++i) {
            // dc-tv.txt may get a new inode only in the pass that edited it.
            if (names[i] != "dc-tv.txt" || !c.edit) {
                EXPECT_EQ(inode(names[i]), before[i]) << names[i] << " was replaced";
            }
        }
        // Takes over the inode dc-tv.txt has now, so the second pass compares with the file the
        // first one left and not with the original.
        before[size_t(std::find(names.begin(), names.end(), "dc-tv.txt") - names.begin())] = inode("dc-tv.txt");
    }
}

// A list made read-only, or a link to one, is not replaced, and then no
// other list is either.
TEST_F(ImportProgram, RefusesToReplaceAReadOnlyList)
{
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "the list itself");
        // Both passes share one work folder, so the second starts from an empty `lists`.
        fs::remove_all(lists);
        fs::create_directories(lists);
        write_text(lists / "ala-tv.txt", "kept\r\n");
        // The linked file lies outside `lists`; files() then shows the same two names in both
        // passes.
        fs::path locked = through_link ? work / "locked.txt" : lists / "oh-tv.txt";
        write_text(locked, "locked\r\n");
        fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (through_link)
            fs::create_symlink(locked, lists / "oh-tv.txt");

        Result r = run({"-o", lists.string(), fixtures + "/stations.csv"});
        EXPECT_EQ(r.code, 1);
        // The list's own name is reported in both passes, even where the read-only file is
        // locked.txt behind the link.
        EXPECT_NE(r.err.find("oh-tv.txt is read-only"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No list file was changed."), std::string::npos) << r.err;
        EXPECT_EQ(files(), (std::vector<std::string>{"ala-tv.txt", "oh-tv.txt"}));
        EXPECT_EQ(read_text(lists / "ala-tv.txt"), "kept\r\n");
        EXPECT_EQ(read_text(lists / "oh-tv.txt"), "locked\r\n");
        // In the first pass there is no such file, and fs::remove then just returns false.
        fs::remove(work / "locked.txt");
    }
}

// The fixture with old Mac line ends (tr '\n' '\r') gives the same lists.
TEST_F(ImportProgram, ReadsLoneCarriageReturnsAsLineEnds)
{
    // The reference lists come from the unaltered fixture, in a folder of their own, for the
    // comparison at the end.
    fs::path other = work / "other";
    fs::create_directories(other);
    ASSERT_EQ(run({"-o", other.string(), fixtures + "/stations.csv"}).code, 0);
    std::string text = read_text(fixtures + "/stations.csv");
    // Where a line ended in "\r\n" this leaves "\r\r", a line end followed by a blank line, which
    // the reader skips.
    std::replace(text.begin(), text.end(), '\n', '\r');
    write_text(work / "mac.csv", text);
    Result r = run({"-o", lists.string(), (work / "mac.csv").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(": 5 stations."), std::string::npos) << r.out;
    // Goes through the program's own table of lists, so a missing file shows up under its name.
    for (const auto& s : import::state_lists()) {
        std::string name = std::string(s.stem) + ".txt";
        EXPECT_EQ(read_text(lists / name), read_text(other / name)) << name;
    }
}

// One input the import must refuse. When `fixture` is set, `input` is not used.
struct Fault {
    const char* name;
    const char* fixture;  // a file of fixtures/, or nullptr to write input
    std::string input;
    const char* message;
};

// Takes the folders and run() from ImportProgram and adds the parameter, which a plain fixture
// class does not carry.
class ImportFault : public ImportProgram, public testing::WithParamInterface<Fault> {};

// A fault anywhere leaves every list as it was: none written, none removed.
TEST_P(ImportFault, NamesTheLineAndTouchesNoList)
{
    const Fault& f = GetParam();
    // A list from before, with contents no import would produce: it shows both a removal and an
    // overwrite.
    write_text(lists / "ala-tv.txt", "kept\r\n");
    std::string input = (work / "input.csv").string();
    if (f.fixture)
        input = fixtures + "/" + f.fixture;
    else
        write_text(input, f.input);

    Result r = run({"-o", lists.string(), input});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No list file was changed."), std::string::npos) << r.err;
    // The report of lists written must not appear when nothing was written.
    EXPECT_EQ(r.out, "");
    // None of the other 50 lists may have been created before the fault was found.
    EXPECT_EQ(files(), std::vector<std::string>{"ala-tv.txt"});
    EXPECT_EQ(read_text(lists / "ala-tv.txt"), "kept\r\n");
}

// The header row, as the fixture has it.
const std::string head = [] {
    std::string text = read_text(fixtures + "/stations.csv");
    // Keeps the line end, so rows can be appended directly. Were there no "\n", npos + 1 would
    // wrap to 0 and the header would be empty.
    return text.substr(0, text.find('\n') + 1);
}();
// A sound Alabama row with the 15 fields the header asks for. Placed before a faulty row it moves
// the expected line: header 1, this row 2, the fault 3.
const std::string ok_row = "1,,WAAA,5,5,TOWN,AL,330000,860000,1,2,3,ND,,\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportFault,
    testing::Values(
        Fault{"cut_short_row", "stations-cut-short.csv", "", "stations-cut-short.csv, line 4: the row has 8 fields, the header 15"},
        Fault{"not_the_list", nullptr, "name,phone\r\nAnn,555\r\n", "line 1: not the FCC station list"},
        Fault{"empty_file", nullptr, "", "line 1: not the FCC station list: the file is empty"},
        Fault{"header_only", nullptr, head, "input.csv: no station for any state's list in it"},
        Fault{"only_territories", nullptr, head + "1,,WAAA,5,5,TOWN,PR,180000,660000,1,2,3,ND,,\r\n",
              "input.csv: no station for any state's list in it (1 left out, outside the menu)"},
        Fault{"unknown_state", nullptr, head + ok_row + ok_row + "2,,WBBB,6,6,TOWN,ZZ,330000,860000,1,2,3,ND,,\r\n",
              "line 4: unknown state code \"ZZ\""},
        Fault{"bad_number", nullptr, head + ok_row + "2,,WBBB,6,6,TOWN,AL,330000,860000,1,2,lots,ND,,\r\n",
              "line 3: the ERP \"lots\" is not a number"},
        Fault{"open_quote_at_the_end", nullptr, head + ok_row + "2,,WBBB,6,6,\"TOWN", "line 3: a quoted field"},
        // The quote is not taken as open until a later line's quote closes it.
        Fault{"open_quote_then_a_later_quote", nullptr,
              head + ok_row + "2,,WBBB,6,6,\"TOWN,AL,330000,860000,1,2,3,ND,,\r\n" +
                  "3,,WCCC,7,7,\"CITY\",AL,330000,860000,1,2,3,ND,,\r\n",
              "line 3: a quoted field is not closed before the end of the line"},
        Fault{"two_call_columns", nullptr,
              head.substr(0, head.find_last_not_of("\r\n") + 1) + ",Call\r\n" +
                  "1,,WAAA,5,5,TOWN,AL,330000,860000,1,2,3,ND,,,WZZZ\r\n",
              "input.csv, line 1: the header has two Call columns"}),
    [](const auto& info) { return std::string(info.param.name); });

// A command line with the exit code and the piece of the error text expected from it.
struct Usage {
    std::vector<std::string> args;
    int code;  // 2: the command line is wrong; 1: the files are
    const char* message;
};

class ImportUsage : public ImportProgram, public testing::WithParamInterface<Usage> {};

TEST_P(ImportUsage, ExitsWithAMessageAndWritesNothing)
{
    std::vector<std::string> args;
    // The table is built before SetUp has made the work folder, so its entries carry the words
    // LISTS and FIXTURE, and the real paths are put in here.
    for (const auto& a : GetParam().args)
        args.push_back(a == "LISTS" ? lists.string() : a == "FIXTURE" ? fixtures + "/stations.csv" : a);
    Result r = run(args);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // The pointer to --help is expected only where the command line itself is wrong.
    if (GetParam().code == 2) {
        EXPECT_NE(r.err.find("Try 'kavorn-import --help'"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(files().empty());
}

// The last three command lines are well formed and fail on what they name: an input that is
// missing, an input that is a folder, and an output folder that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportUsage,
    testing::Values(Usage{{}, 2, "no input file"}, Usage{{"-o"}, 2, "option '-o' needs a value"},
                    Usage{{"-x", "FIXTURE"}, 2, "unknown option '-x'"},
                    Usage{{"FIXTURE", "FIXTURE"}, 2, "one input file only"},
                    Usage{{"-o", "LISTS", "no-such-file.csv"}, 1, "cannot read no-such-file.csv"},
                    Usage{{"-o", "LISTS", "LISTS"}, 1, "is a folder"},
                    Usage{{"-o", "no-such-folder", "FIXTURE"}, 1, "no such folder: no-such-folder"}));

}  // namespace
