// The menu and the viewer on hostile ground: a terminal of any size, and
// standard input or standard output that is not a terminal.  Each runs, or
// ends at once, with exit code 0, and while it waits for a key it sleeps
// (CPU time counted by the kernel, not the clock).

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"

namespace {

using e2e::Session;
using Clock = std::chrono::steady_clock;

// CPU time the process has used so far, in clock ticks.
long cpu_ticks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // From the state (field 3) on: utime is field 14, stime field 15.
    return f.size() > 12 ? std::stol(f[11]) + std::stol(f[12]) : -1;
}

// Well under a tenth of what one second of spinning costs.
constexpr long most_ticks_asleep = 5;

// The ticks a waiting program takes over one second.
long ticks_over_a_second(Session& s) {
    long before = cpu_ticks(s.pid());
    Clock::time_point until = Clock::now() + std::chrono::seconds(1);
    EXPECT_TRUE(s.wait_until([&] { return Clock::now() >= until; }, "a second of waiting"));
    return cpu_ticks(s.pid()) - before;
}

struct Program {
    const char* name;
    std::vector<std::string> args;
    const char* drawn;  // on its first screen
    const char* key;    // answered with more output
    const char* leave;  // ends it
};

const Program programs[] = {
    {"kavorn", {}, "PRESS ENTER TO START", "\r", "\x1c"},
    {"kavorn-view", {"list.txt"}, "Testland television stations", " ", "Q"},
};

std::string program_name(const Program& p) { return p.name[6] ? "View" : "Menu"; }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class Hostile : public testing::Test {
protected:
    void SetUp() override {
        std::string list = "Testland television stations\r\nCALL       CH  CITY OF LICENSE\r\n"
                           "---------  --  ---------------\r\n";
        for (int i = 1; i <= 60; ++i) list += "K" + std::to_string(100 + i) + "-TV    " + std::to_string(2 + i % 50) + "  OAKDALE\r\n";
        e2e::write_file(dir.file("list.txt"), list + "---------  --  ---------------\r\n60 stations\r\n");
    }

    // The program under /bin/sh with its standard streams redirected, after
    // the shell commands of `setup`.
    void start(const Program& p, const std::string& redirections, bool stdin_from_pipe = false,
               const std::string& setup = "") {
        std::string command = setup + "exec " + quoted(e2e::program_path(p.name));
        for (const std::string& a : p.args) command += " " + quoted(a);
        e2e::Launch launch = e2e::shell_launch(command + " " + redirections, dir.path());
        launch.stdin_from_pipe = stdin_from_pipe;
        s = std::make_unique<Session>(launch);
    }

    e2e::TempDir dir;
    std::unique_ptr<Session> s;
};

// ---- a terminal of any size ----------------------------------------------------

struct Size {
    int rows, columns;
};

class HostileSize : public Hostile, public testing::WithParamInterface<std::tuple<Size, Size>> {};

// Started at one size and resized to another on the way: the program shows
// what fits, goes on taking keys, and ends on a break with the mode put back.
TEST_P(HostileSize, RunsAndEndsCleanly) {
    const auto& [first, then] = GetParam();
    e2e::Launch launch = e2e::program_launch("kavorn", dir.path());
    launch.rows = first.rows;
    launch.columns = first.columns;
    s = std::make_unique<Session>(launch);
    ASSERT_TRUE(s->wait_until([&] { return !s->mode_now().canonical(); }, "keys read one at a time"));
    s->type("\r1.5\r");
    s->resize(then.rows, then.columns);
    s->type("2.5\r12");
    ASSERT_TRUE(s->wait_quiet(std::chrono::milliseconds(100)));
    EXPECT_FALSE(s->ended()) << s->screen_dump();
    EXPECT_TRUE(s->cursor_visible());
    s->press("Ctrl+\\");
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(e2e::mode_restored(*s));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostileSize,
                         testing::Values(std::tuple{Size{1, 1}, Size{25, 80}}, std::tuple{Size{2, 10}, Size{1, 200}},
                                         std::tuple{Size{100, 2}, Size{12, 40}}, std::tuple{Size{25, 79}, Size{300, 500}}),
                         [](const auto& info) {
                             auto name = [](Size z) { return std::to_string(z.rows) + "x" + std::to_string(z.columns); };
                             return name(std::get<0>(info.param)) + "Then" + name(std::get<1>(info.param));
                         });

// ---- standard output not a terminal; the keys still come from it -------------

struct Output {
    const char* name;
    const char* setup;
    const char* redirection;
    const char* file;  // where the output can be read, or nothing
};

const Output outputs[] = {
    {"Pipe", "mkfifo out.fifo && { cat out.fifo > out.txt & } && ", "> out.fifo", "out.txt"},
    {"File", "", "> out.txt", "out.txt"},
    {"DevNull", "", "> /dev/null", nullptr},
};

class HostileOutput : public Hostile, public testing::WithParamInterface<std::tuple<Program, Output>> {};

TEST_P(HostileOutput, RunsAndSleepsWhileItWaits) {
    const auto& [program, output] = GetParam();
    start(program, output.redirection, false, output.setup);
    std::string file = output.file ? dir.file(output.file) : "";
    auto written = [&] { return e2e::read_file(file); };
    if (output.file) {
        ASSERT_TRUE(s->wait_until([&] { return written().find(program.drawn) != std::string::npos; },
                                  std::string("\"") + program.drawn + "\" in " + output.file));
    } else {
        ASSERT_TRUE(s->wait_until([&] { return !s->mode_now().canonical(); }, "keys read one at a time"));
    }

    EXPECT_LE(ticks_over_a_second(*s), most_ticks_asleep);

    size_t before = written().size();
    s->type(program.key);
    if (output.file) {
        EXPECT_TRUE(s->wait_until([&] { return written().size() > before; }, "output after the key"));
    }
    s->type(program.leave);
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(e2e::mode_restored(*s));
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileOutput, testing::Combine(testing::ValuesIn(programs), testing::ValuesIn(outputs)),
                         [](const auto& info) {
                             return program_name(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// ---- standard input not a terminal; the output goes to it ---------------------

struct Input {
    const char* name;
    const char* redirection;
};

const Input ended_inputs[] = {{"DevNull", "< /dev/null"}, {"Closed", "<&-"}};

class HostileEndedInput : public Hostile, public testing::WithParamInterface<std::tuple<Program, Input>> {};

// Nothing will ever be typed: the program ends as at a break, at once.
TEST_P(HostileEndedInput, EndsAtOnce) {
    const auto& [program, input] = GetParam();
    start(program, input.redirection);
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(s->wait_text(program.drawn));
    EXPECT_TRUE(e2e::mode_restored(*s));
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileEndedInput,
                         testing::Combine(testing::ValuesIn(programs), testing::ValuesIn(ended_inputs)),
                         [](const auto& info) {
                             return program_name(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

class HostilePipedInput : public Hostile, public testing::WithParamInterface<Program> {};

// A pipe that stays open with nothing in it: the program sleeps; keys from it
// are taken; its end ends the program.
TEST_P(HostilePipedInput, SleepsThenTakesKeysThenEnds) {
    const Program& program = GetParam();
    start(program, "", true);
    ASSERT_TRUE(s->wait_text(program.drawn));
    ASSERT_TRUE(s->wait_quiet(std::chrono::milliseconds(100)));
    EXPECT_LE(ticks_over_a_second(*s), most_ticks_asleep);
    uint64_t mark = s->bytes_total();
    s->write_stdin(program.key);
    EXPECT_TRUE(s->wait_until([&] { return s->bytes_since(mark) > 0; }, "output after the key"));
    s->close_stdin();
    ASSERT_TRUE(s->exits_with(0));
    EXPECT_TRUE(e2e::mode_restored(*s));
}

INSTANTIATE_TEST_SUITE_P(Streams, HostilePipedInput, testing::ValuesIn(programs),
                         [](const auto& info) { return program_name(info.param); });

}  // namespace
