// The lists in stations/ are what kavorn-import makes of the FCC's list in
// data/, byte for byte: the two ship together and cannot drift apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shipped_lists.h"
#include "tools/import/import_lists.h"
#include "tools/import/state_table.h"

namespace fs = std::filesystem;

namespace {

TEST(ShippedLists, AreWhatTheImporterMakesOfTheShippedData)
{
    fs::path dir = tool_run::fresh_folder("kavorn-shipped");
    std::string command = std::string("'") + KAVORN_IMPORT + "' -o '" + dir.string() + "' '" +
                          FCC_LIST + "' >/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    size_t entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(entries, 51u);
    for (const auto& s : import::state_lists()) {
        std::string name = import::list_file_name(s.number);
        std::string shipped_text, why;
        ASSERT_TRUE(shipped::station_file(name, shipped_text, why)) << why;
        EXPECT_TRUE(shipped_text == tool_run::read_text(dir / name))
            << "stations/" << name << " is not what kavorn-import makes of " << FCC_LIST
            << ": run kavorn-import -o stations on it and commit the lists";
    }
    fs::remove_all(dir);
}

}  // namespace
