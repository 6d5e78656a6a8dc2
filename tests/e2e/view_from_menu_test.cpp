// The lists as the menu reaches them: a state's number runs its batch file
// through the command interpreter into the viewer, and 52 prints the
// header and then every list into one print job.
#include <string>

#include "harness.h"

namespace {

const char* const stems[] = {
    "ala-tv", "alska-tv", "az-tv", "ark-tv", "ca-tv", "co-tv", "conn-tv", "del-tv", "dc-tv",
    "fla-tv", "ga-tv", "hawi-tv", "idaho-tv", "ill-tv", "ind-tv", "iowa-tv", "kan-tv", "ky-tv",
    "la-tv", "maine-tv", "md-tv", "mass-tv", "mich-tv", "minn-tv", "miss-tv", "mo-tv", "mont-tv",
    "neb-tv", "nev-tv", "nh-tv", "nj-tv", "nm-tv", "ny-tv", "nc-tv", "nd-tv", "oh-tv", "ok-tv",
    "ore-tv", "pa-tv", "ri-tv", "sc-tv", "sd-tv", "tenn-tv", "tex-tv", "utah-tv", "vt-tv",
    "va-tv", "wash-tv", "wva-tv", "wisc-tv", "wyom-tv",
};

const std::string header_line = "                      T E L E V I S I O N    S T A T I O N S";

// The shipped stations folder, copied: its batch files and lists.
class FromMenu : public testing::Test {
protected:
    e2e::TempDir dir;
    std::string all_lists;

    void SetUp() override
    {
        copy("printall.bat");
        for (const char* stem : stems) {
            copy(std::string(stem) + ".bat");
            copy(std::string(stem) + ".txt");
            all_lists += e2e::read_file(dir.file(std::string(stem) + ".txt")) + "\f";
        }
    }
    void copy(const std::string& name)
    {
        e2e::write_file(dir.file(name), e2e::read_file(e2e::source_path("stations/" + name)));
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
    ASSERT_TRUE(s.wait_row_contains(24, "PRESS ENTER TO START"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));
    s.type("9\r");
    ASSERT_TRUE(s.wait_row(1, "Dist. of Columbia television stations"));
    ASSERT_TRUE(s.wait_row_contains(25, "no stations"));
    EXPECT_FALSE(s.cursor_visible());
    s.type("q");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));
    EXPECT_EQ(s.row(2), "                            S T A T E      M E N U");
}

TEST_F(FromMenu, PrintAllGivesTheHeaderThenEveryList)
{
    e2e::Session s(menu_launch());
    ASSERT_TRUE(s.wait_row_contains(24, "PRESS ENTER TO START"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));
    s.type("52\r");
    ASSERT_TRUE(s.wait_row_contains(14, "press [ENTER] to print"));
    s.press("Enter");
    ASSERT_TRUE(s.wait_row_contains(23, "SELECT A STATE"));

    std::string printed = e2e::read_file(dir.file("printer.out"));
    ASSERT_TRUE(printed.starts_with(header_line)) << printed.substr(0, 200);
    ASSERT_GE(printed.size(), all_lists.size());
    EXPECT_EQ(printed.substr(printed.size() - all_lists.size()), all_lists);
    // The header's five lines, then the first list at once.
    EXPECT_EQ(printed.find("Alabama television stations"), printed.size() - all_lists.size());
}

}  // namespace
