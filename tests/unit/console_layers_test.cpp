// Calls inside the run-time run one way: a module (a header and its source
// file) includes only modules below it, so no two of them call each other,
// and nothing in console/ calls the start-up on top.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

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
