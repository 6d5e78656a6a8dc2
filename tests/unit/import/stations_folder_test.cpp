// The stations folder: a batch file and a list for each state, and the batch
// file that prints them all.  The lists may have been filled by an import or
// by hand, so only their frame is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path stations = STATIONS_DIR;

std::string read_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << p;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StationsFolder, EachStateHasItsBatchFileAndList)
{
    for (const auto& s : import::state_lists()) {
        SCOPED_TRACE(s.stem);
        std::string stem = s.stem;
        EXPECT_EQ(read_text(stations / (stem + ".bat")), "@ECHO OFF\r\nkavorn-view " + stem + ".txt\r\n");
        std::string text = read_text(stations / (stem + ".txt"));
        view::ListFile list = view::parse_list(text);
        EXPECT_EQ(list.top, (std::vector<std::string>{import::list_title(s), import::list_headings(),
                                                      import::list_ruler()}));
        ASSERT_GE(list.bottom.size(), 2u);
        EXPECT_EQ(list.bottom[0], import::list_ruler());
        EXPECT_TRUE(list.bottom[1].ends_with(" stations") || list.bottom[1] == "1 station")
            << list.bottom[1];
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    }
}

TEST(StationsFolder, PrintAllPrintsEveryListInMenuOrderAsOneJob)
{
    std::string command = "kavorn-view --print";
    for (const auto& s : import::state_lists())
        command += " " + std::string(s.stem) + ".txt";
    std::string text = read_text(stations / "printall.bat");
    EXPECT_TRUE(text.starts_with("@ECHO OFF\r\n"));
    EXPECT_TRUE(text.ends_with("\r\n" + command + "\r\n"));
    EXPECT_EQ(text.find("kavorn-view"), text.rfind("kavorn-view")) << "more than one print job";
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

}  // namespace
