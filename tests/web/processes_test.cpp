// How the server finds and ends a session's processes: from the session's
// own leader and the orphans it adopted, never by looking at every process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "web/server/child.h"

namespace {

std::vector<std::string> opened;
pid_t the_leader;

void note_opened(const std::string& path) { opened.push_back(path); }
bool is_the_leader(pid_t pid) { return pid == the_leader; }

[[noreturn]] void wait_for_ever() {
    for (;;) pause();
}

// A session shaped as kavorn's: its leader, a program it launched in a
// process group of its own, and a program orphaned by its parent's end;
// every one of them ignores SIGHUP.  Tells `ready` the two programs' ids.
[[noreturn]] void run_session(int ready) {
    setsid();
    signal(SIGHUP, SIG_IGN);
    pid_t launched = fork();
    if (launched == 0) {
        setpgid(0, 0);
        wait_for_ever();
    }
    int orphan_id[2];
    if (pipe(orphan_id) != 0) _exit(1);
    pid_t parent = fork();
    if (parent == 0) {
        setpgid(0, 0);
        pid_t orphan = fork();
        if (orphan == 0) wait_for_ever();
        (void)!write(orphan_id[1], &orphan, sizeof orphan);
        _exit(0);
    }
    pid_t ids[2] = {launched, -1};
    if (read(orphan_id[0], &ids[1], sizeof ids[1]) != sizeof ids[1]) _exit(1);
    waitpid(parent, nullptr, 0);
    (void)!write(ready, ids, sizeof ids);
    wait_for_ever();
}

bool only_the_leader_left(pid_t leader) {
    std::vector<pid_t> left = web::session_processes(leader);
    return std::all_of(left.begin(), left.end(), [&](pid_t pid) { return pid == leader; });
}

TEST(SessionProcesses, AreFoundFromTheSessionAloneAndEndedEveryOne) {
    web::adopt_orphans();
    pid_t outsider = fork();  // ours, but of no session
    if (outsider == 0) wait_for_ever();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    the_leader = fork();
    if (the_leader == 0) run_session(ready[1]);
    pid_t ids[2];
    ASSERT_EQ(read(ready[0], ids, sizeof ids), ssize_t(sizeof ids));
    close(ready[0]);
    close(ready[1]);
    pid_t leader = the_leader, launched = ids[0], orphan = ids[1];

    web::proc_watch.opened = note_opened;
    std::vector<pid_t> found = web::session_processes(leader);
    web::proc_watch.opened = nullptr;
    std::sort(found.begin(), found.end());
    std::vector<pid_t> expected = {leader, launched, orphan};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    ASSERT_FALSE(opened.empty());
    for (const std::string& path : opened) {
        bool own = false;
        for (pid_t pid : {getpid(), leader, launched, orphan})
            own = own || path.starts_with("/proc/" + std::to_string(pid) + "/");
        EXPECT_TRUE(own) << path;
    }

    EXPECT_TRUE(web::signal_session(leader, SIGHUP));
    for (pid_t pid : expected) EXPECT_EQ(kill(pid, 0), 0) << pid << " should have ignored SIGHUP";
    EXPECT_TRUE(web::signal_session(leader, SIGKILL));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!only_the_leader_left(leader) && std::chrono::steady_clock::now() < deadline) {
        web::reap_orphans(is_the_leader);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(web::signal_session(leader, 0)) << "a process of the session outlived SIGKILL";
    siginfo_t info{};
    EXPECT_EQ(waitid(P_PID, id_t(leader), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, leader) << "the leader's zombie is kept for its session's sweep";
    EXPECT_EQ(kill(outsider, 0), 0) << "a process outside the session was touched";

    kill(outsider, SIGKILL);
    waitpid(outsider, nullptr, 0);
    waitpid(leader, nullptr, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
