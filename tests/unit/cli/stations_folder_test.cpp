// Which folder the menu runs in.  This test program is not installed, so
// the user's copy is never made here: the install test starts the
// installed menu for that.
#include "cli/stations_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cli/installed.h"

namespace fs = std::filesystem;

namespace {

// The current folder and the environment belong to the whole process, so one test's changes would
// reach the next. The fixture notes the folder at its construction and TearDown goes back to it.
class StationsFolder : public testing::Test {
protected:
    fs::path start = fs::current_path();
    fs::path work = fs::path(testing::TempDir()) / ("kavorn-stations-" + std::to_string(std::random_device()()));
    void SetUp() override {
        fs::create_directories(work / "mine");
        // A setting inherited from the shell would otherwise decide the tests that pass no option.
        unsetenv("KAVORN_STATIONS");
    }
    void TearDown() override {
        // Leave work before it is removed: in a deleted folder the next fixture's current_path()
        // would throw.
        fs::current_path(start);
        fs::remove_all(work);
        unsetenv("KAVORN_STATIONS");
    }
    // Returns where the process stands afterwards. It uses EXPECT, because ASSERT cannot be used
    // in a function that returns a value.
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
    setenv("KAVORN_STATIONS", "", 1);  // empty: as if unset
    // Still "set" because the call before went there: the empty setting leaves the current folder
    // as it is.
    EXPECT_EQ(entered(nullptr), (work / "set").string());
}

TEST_F(StationsFolder, OutsideAnInstallTheFolderStartedInIsKept) {
    ASSERT_EQ(cli::shipped_stations(), "");
    fs::current_path(work);
    EXPECT_EQ(entered(nullptr), work.string());
}

TEST_F(StationsFolder, AFolderThatCannotBeEnteredIsToldByName) {
    std::string why;
    std::string gone = (work / "gone").string();
    EXPECT_FALSE(cli::enter_stations_folder(gone.c_str(), why));
    EXPECT_EQ(why, "cannot enter the stations folder '" + gone + "': No such file or directory");
    // Empty is not the same as null: it is tried as a folder, and fails.
    EXPECT_FALSE(cli::enter_stations_folder("", why));
    EXPECT_EQ(why, "cannot enter the stations folder '': No such file or directory");
}

TEST_F(StationsFolder, TheOptionThenTheSettingAreTheFolderChosen) {
    EXPECT_EQ(cli::chosen_stations(nullptr), nullptr);
    setenv("KAVORN_STATIONS", "", 1);
    EXPECT_EQ(cli::chosen_stations(nullptr), nullptr);
    setenv("KAVORN_STATIONS", "/set", 1);
    EXPECT_STREQ(cli::chosen_stations(nullptr), "/set");
    EXPECT_STREQ(cli::chosen_stations("/given"), "/given");
    EXPECT_STREQ(cli::chosen_stations(""), "");  // given empty: told as a folder that cannot be entered
}

// A copy left by a killed start goes; one another start is making (locked,
// or changed a moment ago) and anything else stays.
TEST_F(StationsFolder, StaleHalfCopiesAreRemoved) {
    std::time_t now = std::time(nullptr);
    auto folder = [&](const char* name, std::time_t changed) {
        fs::path p = work / name;
        fs::create_directories(p);
        std::ofstream(p / "ala-tv.txt") << "half";
        // Access and modification time. They are set last, because writing the file inside changes
        // the folder's own time.
        timespec times[2] = {{changed, 0}, {changed, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        return p;
    };
    std::time_t old = now - cli::stale_copy_seconds - 1;
    fs::path killed = folder(".stations-1", old);
    // Ten seconds short of the limit. The same now is handed to the call below, so a slow run does
    // not age this folder.
    fs::path recent = folder(".stations-2", now - cli::stale_copy_seconds + 10);
    fs::path locked = folder(".stations-3", old);
    // Old enough to go, but its name lacks the leading dot.
    fs::path other = folder("stations-4", old);
    fs::create_directory_symlink(other, work / ".stations-5");
    int fd = open(locked.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // A flock belongs to the open file description, so it stands against another open of the
    // folder even within this process. Closing fd drops it, hence close comes after the call.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    cli::remove_stale_copies(work.string(), now);
    close(fd);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(recent / "ala-tv.txt"));
    EXPECT_TRUE(fs::exists(locked / "ala-tv.txt"));
    EXPECT_TRUE(fs::exists(other / "ala-tv.txt"));
    EXPECT_TRUE(fs::is_symlink(work / ".stations-5"));
}

TEST_F(StationsFolder, TheUsersCopyFollowsTheDataHome) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // Copied first, because setenv may overwrite what getenv pointed at. Afterwards data_home just
    // tells whether there was a value to put back.
    std::string kept = data_home ? data_home : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(cli::user_stations(), "/data/home/kavorn/stations");
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(cli::user_stations(), "/home/ann/.local/share/kavorn/stations");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(cli::user_stations(), "/home/ann/.local/share/kavorn/stations");
    if (data_home) setenv("XDG_DATA_HOME", kept.c_str(), 1);
}

}  // namespace
