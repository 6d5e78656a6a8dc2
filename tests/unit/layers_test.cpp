// Calls run one way. Across the tree, every #include "..." stays inside its
// room or goes to a room or file that the room's "may call" column in
// ARCHITECTURE.md names, so the map is what the code does. Inside the
// run-time, a module (a header and its source file) includes only modules
// below it, so no two of them call each other, and nothing in console/ calls
// the start-up on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

// Module to the console modules its header or source file includes.
Graph console_includes() {
    Graph graph;
    const std::regex include("#include \"console/([a-z_]+)\\.h\"");
    for (const fs::directory_entry& e : fs::directory_iterator(KAVORN_SOURCE_DIR "/console")) {
        std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::string module = e.path().stem().string();
        graph[module];
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, include) && m[1] != module) graph[module].insert(m[1]);
        }
    }
    return graph;
}

// The first module found again on a path of includes, or "".
std::string cycle_from(const Graph& graph, const std::string& module, std::set<std::string>& on_path,
                       std::set<std::string>& done) {
    if (done.count(module)) return "";
    if (!on_path.insert(module).second) return module;
    for (const std::string& next : graph.at(module))
        if (std::string found = cycle_from(graph, next, on_path, done); !found.empty()) return found;
    on_path.erase(module);
    done.insert(module);
    return "";
}

// One row of the map's table of rooms: the folders (ending in '/') or files it
// names, and what they may include besides themselves.
struct Room {
    std::vector<std::string> paths;
    std::vector<std::string> may_include;
};

std::vector<std::string> quoted_paths(const std::string& cell) {
    std::vector<std::string> paths;
    const std::regex quoted("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it)
        if ((*it)[1].str().find('/') != std::string::npos) paths.push_back((*it)[1]);
    return paths;
}

std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) cells.push_back(cell);
    return cells;
}

std::vector<Room> rooms_of_the_map() {
    std::ifstream in(KAVORN_SOURCE_DIR "/ARCHITECTURE.md");
    std::vector<Room> rooms;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Rooms";
        if (!in_section || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells = cells_of(line);
        if (cells.size() < 3) continue;
        rooms.push_back({quoted_paths(cells[0]), quoted_paths(cells[2])});
    }
    return rooms;
}

bool covers(const std::string& named, const std::string& path) {
    return named.back() == '/' ? path.rfind(named, 0) == 0 : path == named;
}

// The row whose folder or file holds the path most closely, or -1.
int room_of(const std::vector<Room>& rooms, const std::string& path) {
    int found = -1;
    size_t longest = 0;
    for (size_t r = 0; r < rooms.size(); ++r)
        for (const std::string& named : rooms[r].paths)
            if (covers(named, path) && named.size() > longest) {
                found = int(r);
                longest = named.size();
            }
    return found;
}

// A room inside another room's folder may also include what that one may.
bool may_include(const std::vector<Room>& rooms, int from, const std::string& target) {
    if (room_of(rooms, target) == from) return true;
    for (const Room& room : rooms) {
        bool encloses = false;
        for (const std::string& named : room.paths)
            for (const std::string& own : rooms[size_t(from)].paths) encloses |= covers(named, own);
        if (!encloses) continue;
        for (const std::string& allowed : room.may_include)
            if (covers(allowed, target)) return true;
    }
    return false;
}

bool is_source(const fs::path& path) {
    static const std::set<std::string> kinds{".h", ".hpp", ".c", ".cc", ".cpp"};
    return kinds.count(path.extension().string()) > 0;
}

// The tree's own sources: not the build folders, the npm packages or hidden folders.
std::vector<std::string> tree_sources() {
    std::vector<std::string> sources;
    const fs::path root(KAVORN_SOURCE_DIR);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        if (it->is_directory() &&
            (name[0] == '.' || name == "node_modules" || name == "dist" ||
             (it.depth() == 0 && name.rfind("build", 0) == 0))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && is_source(it->path()))
            sources.push_back(it->path().lexically_relative(root).generic_string());
    }
    return sources;
}

// Where a quoted include is found: beside the file, then in each folder above
// it up to the root (as the include paths are set), or "" outside the tree.
std::string resolved(const std::string& from, const std::string& include) {
    const fs::path root(KAVORN_SOURCE_DIR);
    for (fs::path dir = fs::path(from).parent_path();; dir = dir.parent_path()) {
        fs::path candidate = (dir / include).lexically_normal();
        if (fs::is_regular_file(root / candidate)) return candidate.generic_string();
        if (dir.empty()) return "";
    }
}

std::vector<std::string> includes_of(const std::string& source) {
    std::vector<std::string> includes;
    const std::regex include("^\\s*#\\s*include\\s*\"([^\"]+)\"");
    std::ifstream in(fs::path(KAVORN_SOURCE_DIR) / source);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, include)) includes.push_back(m[1]);
    }
    return includes;
}

TEST(IncludeMap, TheMapNamesOnlyWhatIsInTheTree) {
    std::vector<Room> rooms = rooms_of_the_map();
    ASSERT_GT(rooms.size(), 15u);  // the table really was read
    for (const Room& room : rooms) {
        EXPECT_FALSE(room.paths.empty());
        for (const std::vector<std::string>* list : {&room.paths, &room.may_include})
            for (const std::string& named : *list)
                EXPECT_TRUE(fs::exists(fs::path(KAVORN_SOURCE_DIR) / named)) << named;
    }
}

TEST(IncludeMap, EverySourceIsInARoomAndIncludesOnlyWhatItsRoomMayCall) {
    std::vector<Room> rooms = rooms_of_the_map();
    std::vector<std::string> sources = tree_sources();
    ASSERT_GT(sources.size(), 100u);  // the tree really was walked
    std::string faults;
    for (const std::string& source : sources) {
        int from = room_of(rooms, source);
        if (from < 0) {
            faults += source + " is in no room of the map\n";
            continue;
        }
        for (const std::string& include : includes_of(source)) {
            std::string target = resolved(source, include);
            if (!target.empty() && !may_include(rooms, from, target))
                faults += source + " includes " + target + "\n";
        }
    }
    EXPECT_EQ(faults, "");
}

// The test's own reading of the map, on a map it is given.
TEST(IncludeMap, ARoomMayCallWhatItNamesAndWhatTheRoomAroundItMay) {
    std::vector<Room> rooms{{{"tests/"}, {"app/", "platform/machine.h"}},
                            {{"tests/unit/posix/"}, {"platform/posix/"}},
                            {{"app/"}, {"console/"}},
                            {{"console/"}, {}},
                            {{"platform/machine.h"}, {}},
                            {{"platform/posix/"}, {}}};
    struct Case {
        const char* from;
        const char* target;
        bool allowed;
    };
    for (const Case& c : std::vector<Case>{
             {"app/main.cpp", "app/station_menu.h", true},
             {"app/main.cpp", "console/screen.h", true},
             {"console/screen.cpp", "app/station_menu.h", false},
             {"console/screen.cpp", "platform/machine.h", false},
             {"tests/a_test.cpp", "platform/machine.h", true},
             {"tests/a_test.cpp", "platform/machine.hpp", false},
             {"tests/a_test.cpp", "platform/posix/lifecycle.h", false},
             {"tests/unit/posix/b_test.cpp", "platform/posix/lifecycle.h", true},
             {"tests/unit/posix/b_test.cpp", "app/station_menu.h", true},
             {"tests/unit/posix/b_test.cpp", "tests/unit/sim_program.h", false},
             {"platform/posix/terminal/t.cpp", "platform/posix/time/ms.h", true},
         }) {
        int from = room_of(rooms, c.from);
        ASSERT_GE(from, 0) << c.from;
        EXPECT_EQ(may_include(rooms, from, c.target), c.allowed) << c.from << " -> " << c.target;
    }
    EXPECT_EQ(room_of(rooms, "tools/cmd/main.cpp"), -1);
}

TEST(ConsoleLayers, NoModuleReachesItselfThroughItsIncludes) {
    Graph graph = console_includes();
    ASSERT_GT(graph.size(), 8u);  // the folder really was read
    std::set<std::string> done;
    for (const auto& [module, includes] : graph) {
        std::set<std::string> on_path;
        EXPECT_EQ(cycle_from(graph, module, on_path, done), "") << "a circle through " << module;
    }
}

TEST(ConsoleLayers, StartUpIsOnTopAndTheToneQueueAtTheBottom) {
    Graph graph = console_includes();
    for (const auto& [module, includes] : graph) EXPECT_EQ(includes.count("runtime"), 0u) << module;
    EXPECT_TRUE(graph.at("tone_queue").empty());
    EXPECT_EQ(graph.at("screen_model"), std::set<std::string>{"tone_queue"});
}

}  // namespace
