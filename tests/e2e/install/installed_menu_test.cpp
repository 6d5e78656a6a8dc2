// The installed programs, started as a user starts them: from an empty
// folder, with a home of their own, PATH without the build's programs and
// no COMSPEC.  The menu makes the user's copy of the lists on its first
// start and keeps it as the user left it afterwards.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "menu_steps.h"

namespace fs = std::filesystem;

namespace {

// Runs programs from an installed tree in terminal sessions and compares the shipped lists, the
// copy under the test's home and the folder the menu was started in. The layout test only reads
// the tree; the others share a fixture that builds the launch and plays the common steps. Where a
// test checks or edits the copy, the menu has been started and left first, since that start is
// what makes the copy.
const fs::path prefix = KAVORN_INSTALL_PREFIX;
// The configured folders must be relative, because joining an absolute path with / would drop the
// prefix.
const fs::path shipped = prefix / KAVORN_INSTALL_DATADIR / "kavorn" / "stations";

// Splits at commas only, so a space after a comma would become part of the next name.
std::vector<std::string> program_names() {
    std::vector<std::string> names;
    std::stringstream list(KAVORN_PROGRAM_NAMES);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

// Looks at one level only, so a subfolder counts as a single name. A missing folder throws instead
// of giving an empty set.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(InstallLayout, ProgramsListsManPagesAndDocuments) {
    for (const std::string& program : program_names()) {
        EXPECT_TRUE(fs::is_regular_file(prefix / KAVORN_INSTALL_BINDIR / program)) << program;
        EXPECT_TRUE(fs::is_regular_file(prefix / KAVORN_INSTALL_MANDIR / "man1" / (program + ".1"))) << program;
    }
    std::set<std::string> lists = names_in(shipped);
    EXPECT_EQ(lists.size(), 103u);  // 51 lists, their 51 batch files, printall.bat
    for (const char* stem : screen_texts::list_stems) {
        EXPECT_TRUE(lists.contains(std::string(stem) + ".txt")) << stem;
        EXPECT_TRUE(lists.contains(std::string(stem) + ".bat")) << stem;
    }
    EXPECT_TRUE(lists.contains("printall.bat"));
    EXPECT_EQ(names_in(prefix / KAVORN_INSTALL_DOCDIR),
              (std::set<std::string>{"LICENSE", "README.md", "station-data.md"}));
    EXPECT_EQ(e2e::read_file((prefix / KAVORN_INSTALL_DOCDIR / "LICENSE").string()),
              e2e::read_file(KAVORN_SOURCE_DATA "/../LICENSE"));
}

class InstalledMenu : public testing::Test {
protected:
    // Two separate folders, so that what the menu writes in its home cannot be mistaken for
    // something written where it was started. Each test gets a fresh pair and so begins without a
    // copy.
    e2e::TempDir home, empty;
    fs::path bin = prefix / KAVORN_INSTALL_BINDIR;
    fs::path copy() const { return fs::path(home.path()) / ".local/share/kavorn/stations"; }

    e2e::Launch menu() const {
        e2e::Launch launch;
        launch.argv = {(bin / "kavorn").string()};
        launch.environment = e2e::standard_environment();
        // A kavorn-cmd found through PATH would hide a menu that fails to find the one installed
        // beside it.
        e2e::set_variable(launch.environment, "PATH", "/usr/bin:/bin");
        e2e::set_variable(launch.environment, "HOME", home.path());
        e2e::set_variable(launch.environment, "KAVORN_PRINTER", home.file("printer.out"));
        launch.directory = empty.path();
        return launch;
    }

    // The state's list through the installed kavorn-cmd and kavorn-view,
    // back to the menu with Q.
    testing::AssertionResult list_shown(e2e::Session& s, const std::string& number, const std::string& title) {
        if (auto chosen = menu_steps::choose(s, number); !chosen) return chosen;
        // The title has to be on the screen before Q is typed, or the key could reach another
        // program than the viewer.
        if (auto shown = s.wait_row(1, title); !shown) return shown;
        s.type("q");
        return menu_steps::at_prompt(s);
    }

    // Leaves by choice 53 and waits for the exit, so the files can be examined with the menu no
    // longer running.
    testing::AssertionResult farewell(e2e::Session& s) {
        if (auto chosen = menu_steps::choose(s, "53"); !chosen) return chosen;
        if (auto thanks = s.wait_row_contains(15, "K A V O R N"); !thanks) return thanks;
        return s.exits_with(0);
    }
};

TEST_F(InstalledMenu, RunsFromAnEmptyFolderInTheUsersOwnCopyOfTheLists) {
    std::string list = e2e::read_file((shipped / "ala-tv.txt").string());
    std::istringstream lines(list);
    std::string first_station;
    for (int n = 0; n < 4; ++n) std::getline(lines, first_station);  // title, headings, ruler, station
    // getline stops at the LF and leaves the CR of the line end, which the screen row does not
    // have. Without a CR, find gives npos and the whole line stays.
    first_station = first_station.substr(0, first_station.find('\r'));
    // An empty expectation could be met by a blank row 4.
    ASSERT_FALSE(first_station.empty());

    e2e::Session s(menu());
    ASSERT_TRUE(menu_steps::reach_menu(s));
    ASSERT_TRUE(menu_steps::choose(s, "1"));
    ASSERT_TRUE(s.wait_row(1, "Alabama television stations"));
    EXPECT_TRUE(s.wait_row(4, menu_steps::trimmed(first_station))) << s.screen_dump();
    s.type("q");
    ASSERT_TRUE(menu_steps::at_prompt(s));
    ASSERT_TRUE(farewell(s));
    EXPECT_TRUE(menu_steps::mode_restored(s));

    EXPECT_EQ(names_in(copy()), names_in(shipped));
    EXPECT_EQ(e2e::read_file((copy() / "ala-tv.txt").string()), list);
    EXPECT_TRUE(fs::is_empty(empty.path())) << "the menu wrote into the folder it was started in";
}

TEST_F(InstalledMenu, KeepsTheUsersEditsOnTheNextStart) {
    {
        // The inner block closes this session before the copy is edited and the second one starts.
        e2e::Session first(menu());
        ASSERT_TRUE(menu_steps::reach_menu(first));
        ASSERT_TRUE(farewell(first));
    }
    std::string list = e2e::read_file((copy() / "ala-tv.txt").string());
    ASSERT_TRUE(list.starts_with("Alabama television stations\r\n"));
    // Replaces the title alone: the rest is taken from the first CR LF on, line end included. The
    // assertion above guarantees that there is one.
    std::string edited = "Alabama stations, as I keep them" + list.substr(list.find("\r\n"));
    e2e::write_file((copy() / "ala-tv.txt").string(), edited);
    // A start that only filled in missing files would keep the edit above yet bring this list
    // back, so both are tried.
    fs::remove(copy() / "alska-tv.txt");

    e2e::Session second(menu());
    ASSERT_TRUE(menu_steps::reach_menu(second));
    EXPECT_TRUE(list_shown(second, "1", "Alabama stations, as I keep them"));
    ASSERT_TRUE(farewell(second));
    EXPECT_EQ(e2e::read_file((copy() / "ala-tv.txt").string()), edited);
    EXPECT_FALSE(fs::exists(copy() / "alska-tv.txt")) << "a list the user removed came back";
    // Also fails if the copy is made of links, since the edit would then have gone through to the
    // installed list.
    EXPECT_EQ(e2e::read_file((shipped / "ala-tv.txt").string()), list) << "the installed list changed";
}

TEST_F(InstalledMenu, StationsOptionRunsInAnotherFolder) {
    e2e::TempDir other;
    // The target folder exists already, so the lists land directly in it and not in a subfolder.
    fs::copy(shipped, other.path(), fs::copy_options::recursive);
    std::string list = e2e::read_file(other.file("dc-tv.txt"));
    e2e::write_file(other.file("dc-tv.txt"), "The capital's stations" + list.substr(list.find("\r\n")));

    e2e::Launch launch = menu();
    launch.argv.insert(launch.argv.end(), {"--stations", other.path()});
    e2e::Session s(launch);
    ASSERT_TRUE(menu_steps::reach_menu(s));
    EXPECT_TRUE(list_shown(s, "9", "The capital's stations"));
    ASSERT_TRUE(farewell(s));
    EXPECT_FALSE(fs::exists(copy())) << "the user's copy was made though another folder was named";
}

// Without the kavorn-cmd beside it the launch fails as it does for a
// COMSPEC naming nothing: the error report, exit code 0.
TEST_F(InstalledMenu, WithoutItsInterpreterTheLaunchEndsInTheErrorReport) {
    e2e::TempDir partial;
    // Works on a copy of the whole tree, because removing the interpreter from the real one would
    // break the other tests.
    fs::copy(prefix, partial.path(), fs::copy_options::recursive);
    fs::remove(fs::path(partial.path()) / KAVORN_INSTALL_BINDIR / "kavorn-cmd");

    e2e::Launch launch = menu();
    launch.argv[0] = (fs::path(partial.path()) / KAVORN_INSTALL_BINDIR / "kavorn").string();
    e2e::Session s(launch);
    ASSERT_TRUE(menu_steps::reach_menu(s));
    ASSERT_TRUE(menu_steps::choose(s, "1"));
    ASSERT_TRUE(s.exits_with(0));
    std::string report = menu_steps::trimmed(menu_steps::error_report(53, call_site::launch_state));
    // ENTER at the prompt leaves the cursor on row 24, and the report's new line scrolls the
    // window up by one, so the report stands on row 24 again.
    EXPECT_EQ(s.row(24), report) << s.screen_dump();
    EXPECT_TRUE(menu_steps::mode_restored(s));
}

// The other installed programs find the lists without being told where.
TEST_F(InstalledMenu, FinderReadsTheUsersCopy) {
    e2e::Launch launch = menu();
    // The fragment fits both BIRMINGHAM and the BIRMINGTON written below, so one launch serves
    // both runs.
    launch.argv = {(bin / "kavorn-find").string(), "--csv", "birming"};
    {
        // No menu has been started in this home yet, so this run has no copy made by one to read.
        e2e::Session s(launch);
        ASSERT_TRUE(s.exits_with(0));
        EXPECT_TRUE(s.wait_text("BIRMINGHAM")) << s.screen_dump();
    }
    e2e::Session first(menu());
    ASSERT_TRUE(menu_steps::reach_menu(first));
    ASSERT_TRUE(farewell(first));
    std::string list = e2e::read_file((copy() / "ala-tv.txt").string());
    size_t at = list.find("BIRMINGHAM");
    ASSERT_NE(at, std::string::npos);
    // Both names have ten letters, so the columns after the name keep their places.
    e2e::write_file((copy() / "ala-tv.txt").string(), list.replace(at, 10, "BIRMINGTON"));
    e2e::Session s(launch);
    ASSERT_TRUE(s.exits_with(0)) << s.screen_dump();
    // Only the edited copy holds this spelling, so finding it shows which folder was read.
    EXPECT_TRUE(s.wait_text("BIRMINGTON")) << s.screen_dump();
}

// The menu's COMSPEC is the user's when set: the installed kavorn-cmd only
// stands in for a missing one.
TEST_F(InstalledMenu, KeepsTheUsersComspec) {
    e2e::Launch launch = menu();
    std::string log = home.file("comspec.log");
    e2e::set_variable(launch.environment, "COMSPEC", e2e::helper_path("fake_comspec"));
    e2e::set_variable(launch.environment, "FAKE_COMSPEC_LOG", log);
    e2e::Session s(launch);
    ASSERT_TRUE(menu_steps::reach_menu(s));
    ASSERT_TRUE(menu_steps::choose(s, "1"));
    ASSERT_TRUE(menu_steps::at_prompt(s));
    std::vector<e2e::ComspecRun> runs = e2e::read_comspec_log(log);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{e2e::helper_path("fake_comspec"), "/C", "ala-tv.bat"}));
    ASSERT_TRUE(farewell(s));
}

// The install's own folder goes first on PATH even when PATH holds it
// behind another kavorn-view (a package in /usr/bin, a hand build in
// /usr/local/bin ahead of it).
TEST_F(InstalledMenu, ItsOwnViewerComesBeforeAnotherOnPath) {
    e2e::TempDir decoy;
    e2e::write_file(decoy.file("kavorn-view"), "#!/bin/sh\necho 'the other install'\\''s viewer'\n");
    fs::permissions(decoy.file("kavorn-view"), fs::perms::owner_all);
    e2e::Launch launch = menu();
    e2e::set_variable(launch.environment, "PATH", decoy.path() + ":" + bin.string() + ":/usr/bin:/bin");
    e2e::Session s(launch);
    ASSERT_TRUE(menu_steps::reach_menu(s));
    EXPECT_TRUE(list_shown(s, "1", "Alabama television stations")) << s.screen_dump();
    ASSERT_TRUE(farewell(s));
}

// Without HOME, the user's copy is made in the home the password database
// gives.
TEST_F(InstalledMenu, WithoutHomeTheCopyGoesInThePasswordEntrysHome) {
    e2e::Launch launch = menu();
    e2e::unset_variable(launch.environment, "HOME");
    e2e::unset_variable(launch.environment, "XDG_DATA_HOME");
    e2e::set_variable(launch.environment, "LD_PRELOAD", PASSWD_HOME_LIBRARY);
    e2e::set_variable(launch.environment, "PASSWD_HOME", home.path());
    // In the checked build the preloaded library comes before the address
    // checker's run-time, which refuses to start unless told that is meant.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    e2e::set_variable(launch.environment, "ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0");
    e2e::Session s(launch);
    ASSERT_TRUE(menu_steps::reach_menu(s));
    EXPECT_TRUE(list_shown(s, "1", "Alabama television stations"));
    ASSERT_TRUE(farewell(s));
    EXPECT_EQ(names_in(copy()), names_in(shipped));
}

// Two first starts at the same moment: one whole copy, nothing half made
// beside it.
TEST_F(InstalledMenu, TwoFirstStartsAtOnceMakeOneWholeCopy) {
    e2e::Session one(menu());
    e2e::Session two(menu());
    ASSERT_TRUE(menu_steps::reach_menu(one));
    ASSERT_TRUE(menu_steps::reach_menu(two));
    EXPECT_TRUE(list_shown(one, "1", "Alabama television stations"));
    EXPECT_TRUE(list_shown(two, "2", "Alaska television stations"));
    ASSERT_TRUE(farewell(one));
    ASSERT_TRUE(farewell(two));
    EXPECT_EQ(names_in(copy()), names_in(shipped));
    EXPECT_EQ(names_in(copy().parent_path()), std::set<std::string>{"stations"});
}

// A copy that fails part way (a list of the install that cannot be read)
// leaves no user's copy, whole or half, and the menu says why.
TEST_F(InstalledMenu, AFirstCopyCutShortLeavesNoCopy) {
    e2e::TempDir partial;
    fs::copy(prefix, partial.path(), fs::copy_options::recursive);
    fs::path broken = fs::path(partial.path()) / KAVORN_INSTALL_DATADIR / "kavorn" / "stations" / "wyom-tv.txt";
    fs::remove(broken);
    fs::create_symlink("gone", broken);

    e2e::Launch launch = menu();
    launch.argv[0] = (fs::path(partial.path()) / KAVORN_INSTALL_BINDIR / "kavorn").string();
    e2e::Session s(launch);
    ASSERT_TRUE(s.exits_with(1));
    EXPECT_TRUE(s.wait_text("kavorn: cannot copy ")) << s.screen_dump();
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_EQ(names_in(copy().parent_path()), std::set<std::string>{});
}

// A half copy left by a first start that was killed is removed by the next
// start once nothing has changed it for a while.
TEST_F(InstalledMenu, AHalfCopyLeftByAKilledStartIsRemoved) {
    fs::path half = copy().parent_path() / ".stations-12345";
    fs::create_directories(half);
    e2e::write_file((half / "ala-tv.txt").string(), "Alabama tele");
    std::time_t old = std::time(nullptr) - 3600;
    timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, half.c_str(), times, 0), 0);

    e2e::Session s(menu());
    ASSERT_TRUE(menu_steps::reach_menu(s));
    ASSERT_TRUE(farewell(s));
    EXPECT_EQ(names_in(copy().parent_path()), std::set<std::string>{"stations"});
}

}  // namespace
