// The stations folder as it ships: a batch file and a list for each state,
// and the batch file that prints them all.  Here only the lists' frame is
// checked; shipped_lists_test holds their stations to the FCC's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shipped_lists.h"
#include "tools/import/list_writer.h"
#include "tools/import/state_table.h"
#include "tools/view/list_file.h"

namespace {

std::string read_text(const std::string& name)
{
    std::string text, why;
    EXPECT_TRUE(shipped::station_file(name, text, why)) << why;
    return text;
}

TEST(StationsFolder, EachStateHasItsBatchFileAndList)
{
    for (const auto& s : import::state_lists()) {
        SCOPED_TRACE(s.stem);
        std::string stem(s.stem);
        EXPECT_EQ(read_text(stem + ".bat"), "@ECHO OFF\r\nkavorn-view " + stem + ".txt\r\n");
        std::string text = read_text(stem + ".txt");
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
    std::string text = read_text("printall.bat");
    EXPECT_TRUE(text.starts_with("@ECHO OFF\r\n"));
    EXPECT_TRUE(text.ends_with("\r\n" + command + "\r\n"));
    EXPECT_EQ(text.find("kavorn-view"), text.rfind("kavorn-view")) << "more than one print job";
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

}  // namespace
