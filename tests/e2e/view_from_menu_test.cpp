// The lists as the menu reaches them: a state's number runs its batch file
// through the command interpreter into the viewer, and 52 prints the
// header and then every list into one print job.
#include <string>

#include "menu_steps.h"

namespace {

using screen_texts::list_stems;


// A stations folder as shipped: its batch files, and the lists imported
// from the FCC's list.
class FromMenu : public testing::Test {
protected:
    e2e::TempDir dir;
    std::string all_lists;

    void SetUp() override
    {
        e2e::lay_out_stations(dir.path());
        for (const char* stem : list_stems)
            all_lists += e2e::read_file(dir.file(std::string(stem) + ".txt")) + "\f";
    }

    e2e::Launch menu_launch()
    {
        e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
        e2e::set_variable(launch.environment, "COMSPEC", e2e::program_path("kavorn-cmd"));
        e2e::set_variable(launch.environment, "KAVORN_PRINTER", dir.file("printer.out"));
        return launch;
    }
};

TEST_F(FromMenu, StateNumberShowsItsListAndQReturnsToTheMenu)
{
    e2e::Session s(menu_launch());
    ASSERT_TRUE(menu_steps::reach_menu(s));
    s.type("9\r");
    ASSERT_TRUE(s.wait_row(1, "Dist. of Columbia television stations"));
    ASSERT_TRUE(s.wait_row_contains(25, "rows 1-6 of 6"));
    EXPECT_EQ(s.row(4).substr(0, 13), "WJLA-TV     7");
    EXPECT_FALSE(s.cursor_visible());
    s.type("q");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));
    EXPECT_EQ(s.row(2), screen_texts::menu_title);
}

TEST_F(FromMenu, PrintAllGivesTheHeaderThenEveryList)
{
    e2e::Session s(menu_launch());
    ASSERT_TRUE(menu_steps::reach_menu(s));
    s.type("52\r");
    ASSERT_TRUE(s.wait_row_contains(14, "press [ENTER] to print"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));

    std::string printed = e2e::read_file(dir.file("printer.out"));
    ASSERT_TRUE(printed.starts_with(screen_texts::print_all_title)) << printed.substr(0, 200);
    ASSERT_GE(printed.size(), all_lists.size());
    EXPECT_EQ(printed.substr(printed.size() - all_lists.size()), all_lists);
    // The header's five lines, then the first list at once.
    EXPECT_EQ(printed.find("Alabama television stations"), printed.size() - all_lists.size());
}

}  // namespace
