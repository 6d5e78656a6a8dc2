// The data the programs compute with, as installed: share/kavorn holds the
// source tree's data files byte for byte, and a program finds them in each
// layout it may run in (installed, unzipped on Windows, in its build tree).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

const fs::path prefix = KAVORN_INSTALL_PREFIX;
const fs::path installed_data = prefix / KAVORN_INSTALL_DATADIR / "kavorn";
const fs::path source_data = KAVORN_SOURCE_DATA;

// Every file the data folder ships, relative to it: the sets in their own
// folders and the FCC's station list.
std::vector<fs::path> shipped_data_files() {
    std::vector<fs::path> files;
    for (const char* set : {"fcc-curves", "wmm", "zcta"})
        for (const auto& entry : fs::recursive_directory_iterator(source_data / set))
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), source_data));
    files.push_back(fs::relative(e2e::fcc_list(), source_data));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(InstalledData, ShipsTheSourceTreesDataByteForByte) {
    std::vector<fs::path> files = shipped_data_files();
    ASSERT_GE(files.size(), 6u);
    for (const fs::path& file : files) {
        ASSERT_TRUE(fs::is_regular_file(installed_data / file)) << file;
        EXPECT_EQ(e2e::read_file((installed_data / file).string()), e2e::read_file((source_data / file).string()))
            << file;
    }
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(installed_data)) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"fcc-curves", "wmm", "zcta", "stations",
                                          fs::path(e2e::fcc_list()).filename().string()}));
}

TEST(InstalledData, EachLayoutFindsItsData) {
    e2e::TempDir tree;
    fs::path root = fs::canonical(tree.path());
    // Installed: BIN/../share/kavorn, the install's own share through a link.
    fs::create_directories(root / "installed/bin");
    fs::create_directory_symlink(prefix / KAVORN_INSTALL_DATADIR, root / "installed/share");
    fs::copy_file(DATA_FOLDER_PROBE, root / "installed/bin/probe");
    // The Windows zip's layout: data/ beside the programs.
    fs::create_directories(root / "unzipped");
    fs::create_directory_symlink(installed_data, root / "unzipped/data");
    fs::copy_file(DATA_FOLDER_PROBE, root / "unzipped/probe");
    struct Case {
        const char* layout;
        fs::path program, data;
    } cases[] = {
        {"installed", root / "installed/bin/probe", root / "installed/share/kavorn"},
        {"unzipped", root / "unzipped/probe", root / "unzipped/data"},
        {"build tree", DATA_FOLDER_PROBE, source_data},
    };
    for (const Case& c : cases) {
        e2e::TempDir empty;
        std::string report = empty.file("report");
        e2e::Launch launch;
        launch.argv = {c.program.string(), report, "78701", "10001", "00000"};
        launch.environment = e2e::standard_environment();
        e2e::set_variable(launch.environment, "PATH", "/usr/bin:/bin");
        launch.directory = empty.path();
        {
            e2e::Session s(launch);
            ASSERT_TRUE(s.exits_with(0)) << c.layout << "\n" << s.screen_dump();
        }
        EXPECT_EQ(e2e::read_file(report), "data " + c.data.string() +
                                              "\n"
                                              "curves read\n"
                                              "magnetic 2025\n"
                                              "78701 30.270569,-97.742589\n"
                                              "10001 40.75065,-73.997293\n"
                                              "00000 none \n")
            << c.layout;
    }
}

// The installed finder predicts from the installed data whatever lists it
// reads: here a copy of the shipped ones elsewhere, named by --stations.
TEST(InstalledData, FinderPredictsWithTheListsElsewhere) {
    e2e::TempDir elsewhere;
    fs::copy(installed_data / "stations", elsewhere.file("lists"), fs::copy_options::recursive);
    std::string out = elsewhere.file("out");
    std::string command = "cd / && '" + (prefix / KAVORN_INSTALL_BINDIR / "kavorn-find").string() + "' --stations '" +
                          elsewhere.file("lists") +
                          "' --csv --near 35203 --limit 3 --date 2027-01-15 --sort margin >'" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(e2e::read_file(out),
              "km,miles,bearing,call,channel,city,state,erp_kw,haat_m,magnetic_bearing,band,field_50_dbu,field_90_dbu,"
              "threshold_dbu,margin_db,reception,directional\n"
              "3.8,2.4,175.6,WIAT,30,BIRMINGHAM,AL,1000,426,179.6,UHF,123.7,123.7,40.3,83.4,moderate,yes\n"
              "3.8,2.4,175.6,WTTO,21,HOMEWOOD,AL,654,427.3,179.6,UHF,121.9,121.9,39.5,82.4,moderate,yes\n"
              "3.5,2.1,163.4,WBRC,29,BIRMINGHAM,AL,609,422,167.4,UHF,122.5,122.5,40.2,82.3,strong,no\n");
}
