// A state's list open in the viewer (kavorn, then kavorn-cmd, then
// kavorn-view in a process group of its own) and what comes from outside
// meanwhile: a termination, a stop and fg from a shell with job control,
// the interpreter killed.  Whatever comes, no process of ours is left
// behind, stopped or holding the terminal.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "menu_steps.h"

namespace {

struct Chain {
    int kavorn = 0, interpreter = 0, viewer = 0;
};

bool ended(int pid) {
    char state = e2e::process_state(pid);
    return state == 0 || state == 'Z';
}

class ListOpen : public testing::Test {
protected:
    e2e::TempDir dir;

    void SetUp() override { e2e::lay_out_stations(dir.path()); }

    e2e::Launch with_interpreter(e2e::Launch launch) {
        e2e::set_variable(launch.environment, "COMSPEC", e2e::program_path("kavorn-cmd"));
        return launch;
    }
    e2e::Launch kavorn() { return with_interpreter(e2e::program_launch("kavorn", dir.path())); }
    // Kavorn as a shell's job: a process group of its own, which the shell
    // stops and brings back.  The shell says how the job came back to it.
    e2e::Launch job_of_a_shell(const std::string& then = "") {
        return with_interpreter(e2e::shell_launch(
            "set -m; '" + e2e::program_path("kavorn") + "'; echo \"kavorn: $?\"" + then, dir.path()));
    }

    // The menu, then the District of Columbia's list shown by the viewer.
    testing::AssertionResult open_list(e2e::Session& s, int kavorn_pid, Chain& chain) {
        chain.kavorn = kavorn_pid;
        if (auto menu = menu_steps::reach_menu(s); !menu) return menu;
        s.type("9\r");
        if (auto list = s.wait_row_contains(25, "rows 1-6 of 6"); !list) return list;
        return s.wait_until(
            [&] {
                for (const e2e::Process& p : e2e::children_of(chain.kavorn)) chain.interpreter = p.pid;
                for (const e2e::Process& p : e2e::children_of(chain.interpreter)) chain.viewer = p.pid;
                return chain.interpreter != 0 && chain.viewer != 0;
            },
            "the interpreter and the viewer under kavorn");
    }

    // Kavorn is the shell's only child.
    testing::AssertionResult shell_child(e2e::Session& s, int& pid) {
        return s.wait_until(
            [&] {
                std::vector<e2e::Process> children = e2e::children_of(s.pid());
                pid = children.size() == 1 ? children[0].pid : 0;
                return pid != 0;
            },
            "kavorn under the shell");
    }

    // The shell's job (kavorn) with the list open, then stopped: the shell
    // has the terminal back, and all three processes are stopped.
    testing::AssertionResult stop_with_list_open(e2e::Session& s, Chain& chain) {
        int pid;
        if (auto child = shell_child(s, pid); !child) return child;
        if (auto list = open_list(s, pid, chain); !list) return list;
        kill(chain.kavorn, SIGTSTP);
        if (auto told = s.wait_text("kavorn: 148"); !told) return told;  // the job stopped: 128 + SIGTSTP
        return all_in_state(s, chain, true);
    }

    testing::AssertionResult all_in_state(e2e::Session& s, const Chain& c, bool stopped) {
        return s.wait_until(
            [&] {
                for (int pid : {c.kavorn, c.interpreter, c.viewer})
                    if ((e2e::process_state(pid) == 'T') != stopped) return false;
                return true;
            },
            stopped ? "kavorn, the interpreter and the viewer all stopped" : "all three running again");
    }
};

class ListOpenEnd : public ListOpen, public testing::WithParamInterface<int> {};

// Asked to end while the list is open: the viewer and the interpreter end
// first, then kavorn, as a break ends it (exit code 0), the terminal's mode
// as it found it.  The menu does not come back.
TEST_P(ListOpenEnd, EndsTheListThenKavorn) {
    e2e::Session s(kavorn());
    Chain chain;
    ASSERT_TRUE(open_list(s, s.pid(), chain));
    s.send_signal(GetParam());
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_FALSE(menu_steps::prompt_shown(s)) << s.screen_dump();
    EXPECT_TRUE(menu_steps::mode_restored(s));
    // Kavorn waits for its interpreter; the viewer, which the interpreter
    // passed the signal on to, may take a moment more.
    EXPECT_TRUE(e2e::wait_for([&] { return ended(chain.interpreter) && ended(chain.viewer); },
                              "the interpreter and the viewer to end"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ListOpenEnd, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Stopping kavorn stops the whole chain, so that the shell's prompt is not
// drawn over; fg brings all of it back, the list painted again.
TEST_F(ListOpen, StopStopsTheViewerTooAndFgBringsItAllBack) {
    e2e::Session s(job_of_a_shell("; read answer; fg; echo \"kavorn again: $?\""));
    Chain chain;
    ASSERT_TRUE(stop_with_list_open(s, chain));

    s.press("Enter");  // the shell's read, then fg
    ASSERT_TRUE(all_in_state(s, chain, false));
    ASSERT_TRUE(s.wait_until(
        [&] { return s.row(1) == "Dist. of Columbia television stations" && s.row_cells(25).find("rows 1-6 of 6") != std::string::npos && s.screen_dump().find("kavorn: 148") == std::string::npos; },
        "the list painted again over the shell's words"));
    s.type("q");
    ASSERT_TRUE(menu_steps::at_prompt(s));
    ASSERT_TRUE(menu_steps::choose(s, "53"));
    ASSERT_TRUE(s.wait_text("kavorn again: 0", std::chrono::seconds(20)));
}

// Stopped, the list leaves the terminal to the shell as its end does: the
// cursor on the last row, so that the shell's words come under the list
// rather than over its first rows.
TEST_F(ListOpen, StopLeavesTheShellTheRowsBelowTheList) {
    e2e::Session s(job_of_a_shell("; read answer; fg"));
    Chain chain;
    ASSERT_TRUE(stop_with_list_open(s, chain));
    std::vector<std::string> rows = s.screen();
    size_t words = 0;
    while (rows[words].find("kavorn: 148") == std::string::npos)
        ++words;
    EXPECT_EQ(rows[words], "kavorn: 148") << s.screen_dump();
    for (const char* line : {"CALL       CH  CITY OF LICENSE           ERP kW  HAAT m   LATITUDE   LONGITUDE",
                             "WTTG       36  WASHINGTON                  1000     227  38-57-22N   77-04-58W"})
        EXPECT_NE(std::find(rows.begin(), rows.begin() + long(words), line), rows.begin() + long(words))
            << line << " above the shell's words\n" << s.screen_dump();

    s.press("Enter");  // fg: the list whole again, its status line too
    ASSERT_TRUE(s.wait_until(
        [&] { return s.row(1) == "Dist. of Columbia television stations" && s.row_cells(25).find("rows 1-6 of 6") != std::string::npos; },
        "the list painted again"));
    s.type("q");
    ASSERT_TRUE(menu_steps::at_prompt(s));
    ASSERT_TRUE(menu_steps::choose(s, "53"));
}

// The terminal resized while the job is stopped: the resize went to the
// shell, which had the terminal then, so on fg the list takes the size it
// finds.
TEST_F(ListOpen, ResizedWhileStoppedTheListTakesTheNewSizeOnFg) {
    e2e::Session s(job_of_a_shell("; read answer; fg"));
    Chain chain;
    ASSERT_TRUE(stop_with_list_open(s, chain));
    s.resize(12, 60);
    s.press("Enter");  // fg
    ASSERT_TRUE(s.wait_until(
        [&] { return s.row(1) == "Dist. of Columbia television stations" && s.row(12).starts_with(" rows 1-6 of 6"); },
        "the list on 12 rows of 60"))
        << s.screen_dump();
    EXPECT_EQ(s.row(4), "WJLA-TV     7  WASHINGTON                    52   235.6  38-") << s.screen_dump();
    s.resize(25, 80);
    s.type("q");
    ASSERT_TRUE(menu_steps::at_prompt(s));
}

// The interpreter dies while the viewer has the terminal: kavorn takes the
// terminal back (rather than being stopped by SIGTTOU for touching it from
// the background), the orphaned viewer is ended, and the menu goes on.
TEST_F(ListOpen, InterpreterKilledUnderTheViewerGivesTheMenuBack) {
    e2e::Session s(job_of_a_shell());
    int pid;
    ASSERT_TRUE(shell_child(s, pid));
    Chain chain;
    ASSERT_TRUE(open_list(s, pid, chain));
    kill(chain.interpreter, SIGKILL);
    ASSERT_TRUE(menu_steps::at_prompt(s));
    EXPECT_NE(e2e::process_state(chain.kavorn), 'T');
    EXPECT_TRUE(s.wait_until([&] { return ended(chain.viewer); }, "the orphaned viewer to end"));
    ASSERT_TRUE(menu_steps::choose(s, "53"));
    ASSERT_TRUE(s.wait_text("kavorn: 0", std::chrono::seconds(20)));
}

}  // namespace
