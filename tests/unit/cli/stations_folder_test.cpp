// Which folder the menu runs in.  This test program is not installed, so
// the user's copy is never made here: the install test starts the
// installed menu for that.
#include "cli/stations_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "cli/installed.h"

namespace fs = std::filesystem;

namespace {

// The current folder and KAVORN_STATIONS belong to the whole process, so each test starts with the
// setting removed and hands both back.
class StationsFolder : public testing::Test {
protected:
    fs::path start = fs::current_path();
    fs::path work = fs::path(testing::TempDir()) / ("kavorn-stations-" + std::to_string(std::random_device()()));
    void SetUp() override {
        fs::create_directories(work / "mine");
        unsetenv("KAVORN_STATIONS");
    }
    void TearDown() override {
        // Leave the folder before it is removed; a process whose current folder is gone can no
        // longer ask for its path.
        fs::current_path(start);
        fs::remove_all(work);
        unsetenv("KAVORN_STATIONS");
    }
    // Enters the folder and returns where the process really is afterwards, with the reason shown
    // if entering failed.
    std::string entered(const char* chosen) {
        std::string why;
        EXPECT_TRUE(cli::enter_stations_folder(chosen, why)) << why;
        return fs::current_path().string();
    }
};

TEST_F(StationsFolder, TheOptionBeatsTheSettingWhichBeatsTheFolderStartedIn) {
    fs::create_directories(work / "set");
    setenv("KAVORN_STATIONS", (work / "set").c_str(), 1);
    EXPECT_EQ(entered((work / "mine").c_str()), (work / "mine").string());
    EXPECT_EQ(entered(nullptr), (work / "set").string());
    // The folder stays "set" because the call before this one left the process there, not because
    // of the setting.
    setenv("KAVORN_STATIONS", "", 1);  // empty: as if unset
    EXPECT_EQ(entered(nullptr), (work / "set").string());
}

TEST_F(StationsFolder, OutsideAnInstallTheFolderStartedInIsKept) {
    // Must hold before the call below: with shipped stations found, the menu would not simply stay
    // in the folder it started in.
    ASSERT_EQ(cli::shipped_stations(), "");
    fs::current_path(work);
    EXPECT_EQ(entered(nullptr), work.string());
}

TEST_F(StationsFolder, AFolderThatCannotBeEnteredIsToldByName) {
    std::string why;
    std::string gone = (work / "gone").string();
    EXPECT_FALSE(cli::enter_stations_folder(gone.c_str(), why));
    EXPECT_EQ(why, "cannot enter the stations folder '" + gone + "': No such file or directory");
    // An empty option is still a choice: it is tried and fails, with no fall back to the setting
    // or the current folder.
    EXPECT_FALSE(cli::enter_stations_folder("", why));
    EXPECT_EQ(why, "cannot enter the stations folder '': No such file or directory");
}

TEST_F(StationsFolder, TheUsersCopyFollowsTheDataHome) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // Copied at once, since setenv may invalidate the pointer that getenv gave. Later the pointer
    // just tells whether the variable was set.
    std::string kept = data_home ? data_home : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(cli::user_stations(), "/data/home/kavorn/stations");
    // A relative data home is passed over, and the path is built from HOME as if the variable were
    // unset.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(cli::user_stations(), "/home/ann/.local/share/kavorn/stations");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(cli::user_stations(), "/home/ann/.local/share/kavorn/stations");
    if (data_home) setenv("XDG_DATA_HOME", kept.c_str(), 1);
}

}  // namespace
