// Load and execute on POSIX: the launched program's argv, the DOS error
// codes of failed launches, and a print job shared with the launched program.
// The launched program is this test binary itself, started again through a
// symbolic link; KAVORN_TEST_LAUNCHED tells it what to do instead of testing.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/host/dos_services.h"
#include "platform/posix/dos/dos.h"
#include "platform/posix/posix.h"
#include "platform/print_job.h"
#include "platform/run_program.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives "", not an error. Reading runs to the end of the stream and
// asks for no size, which matters for /proc/self/cmdline, whose reported size is 0.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each zero ends a part, so the last one adds no empty part, while an empty argument in the middle
// is kept: "a\0\0b\0" gives "a", "", "b". A last part without its zero is taken too.
std::vector<std::string> split_at_zeros(const std::string& bytes) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        parts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The launched program's part, played before any test starts:
// "record:FILE" writes its argv to FILE, "print" prints its last argument
// on printer 0, "exit:N" ends with status N.
[[maybe_unused]] const bool launched_program = [] {
    // This runs while the binary's globals are set up, before main. Without the variable it
    // returns false and the tests go on; with it, every path below ends in _exit, so a launched
    // copy can't run the tests again.
    const char* role = std::getenv("KAVORN_TEST_LAUNCHED");
    if (role == nullptr) return false;
    std::string cmdline = read_file("/proc/self/cmdline");
    std::string_view what(role);
    if (what.starts_with("record:")) {
        // The unnamed stream is closed at the end of this statement, which writes the file out.
        // _exit runs no destructors, so a named stream still open there would lose its buffer.
        std::ofstream(std::string(what.substr(7)), std::ios::binary) << cmdline;
        _exit(0);
    }
    if (what == "print") {
        // No argv is at hand in an initializer, hence the detour through cmdline. For {program,
        // "/C", "BODY"} the last part is "BODY".
        std::string text = split_at_zeros(cmdline).back();
        for (char c : text)
            if (machine::printer_send(0, static_cast<uint8_t>(c)) != 0x90) _exit(1);
        machine::printer_finish();
        _exit(0);
    }
    if (what.starts_with("exit:")) _exit(std::atoi(role + 5));
    _exit(2);
}();

// A command tail in DOS's layout; the count byte wraps as DOS's does.
std::vector<uint8_t> tail_for(const std::string& text) {
    // The count covers "/C " and the text: 252 characters give 255, the largest that fits, 253
    // give 0 and 255 give 2. The bytes themselves are all there whatever the count says, followed
    // by 0x0D and a zero.
    std::vector<uint8_t> tail;
    if (text.empty()) return {0, 0x0D, 0};
    tail.push_back(static_cast<uint8_t>(3 + text.size()));
    for (char c : "/C " + text) tail.push_back(static_cast<uint8_t>(c));
    tail.push_back(0x0D);
    tail.push_back(0);
    return tail;
}

class DosExec : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/kavorn-exec-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The trailing space is part of the name: the path is used exactly.
        program = (dir / "launched ").string();
        // The link holds the binary's real path, because /proc/self/exe means something different
        // to each process that opens it.
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), program);
    }
    void TearDown() override {
        unsetenv("KAVORN_TEST_LAUNCHED");
        // remove_all deletes the link itself, not the test binary it points to.
        fs::remove_all(dir);
    }
    machine::ExecResult launch(const std::string& path, const std::string& text, const std::string& role) {
        // The launched program inherits the role through the environment, so it is set before the
        // launch and cleared right after, or later launches would play it too. An empty role sets
        // nothing, for launches that are expected to fail.
        if (!role.empty()) setenv("KAVORN_TEST_LAUNCHED", role.c_str(), 1);
        std::vector<uint8_t> tail = tail_for(text);
        machine::ExecResult result = machine::dos_exec(path.c_str(), tail.data());
        unsetenv("KAVORN_TEST_LAUNCHED");
        return result;
    }
    std::vector<std::string> launched_argv(const std::string& text) {
        fs::path record = dir / "argv";
        machine::ExecResult result = launch(program, text, "record:" + record.string());
        // EXPECT, since ASSERT can't be used in a function that returns a value. If the launch
        // failed there is no record, and the result is an empty list.
        EXPECT_TRUE(result.ok) << "dos error " << result.dos_error;
        return split_at_zeros(read_file(record));
    }

    fs::path dir;
    std::string program;
};

struct TailCase {
    // Becomes part of the test's name, so only letters, digits and underscores will do.
    const char* name;
    std::string text;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second Test base
// beside the one DosExec has.
class TailArguments : public DosExec, public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailArguments, ReachTheProgramAsSlashCAndTheText) {
    const std::string& text = GetParam().text;
    std::vector<std::string> want{program};
    if (!text.empty()) want.insert(want.end(), {"/C", text});
    // The tail is checked twice: as split by exec_arguments alone, then as a really started
    // process finds it in its own argv.
    EXPECT_EQ(host::exec_arguments(program.c_str(), tail_for(text).data()), want);
    EXPECT_EQ(launched_argv(text), want);
}

INSTANTIATE_TEST_SUITE_P(Texts, TailArguments,
                         ::testing::Values(TailCase{"empty", ""}, TailCase{"batch_file", "ala-tv.bat"},
                                           TailCase{"shell_syntax_stays_text", "a  \"b\"; $(false) > x"},
                                           TailCase{"length_252", std::string(252, 'a')},
                                           TailCase{"count_wraps_253", std::string(253, 'b')},
                                           TailCase{"count_wraps_255", std::string(254, 'c') + "."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosExec, ProgramsExitStatusIsNotLookedAt) {
    machine::ExecResult result = launch(program, "x", "exit:3");
    EXPECT_TRUE(result.ok);
}

struct FailureCase {
    const char* name;
    const char* path;  // under the test's folder
    uint16_t dos_error;
};

class LaunchFailure : public DosExec, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LaunchFailure, GivesTheDosErrorCode) {
    // Every case gets both files, whichever it uses. "plain" is a valid script without an execute
    // bit, which is refused even to root; "garbage" may be executed but has no format the kernel
    // knows.
    std::ofstream(dir / "plain") << "#!/bin/sh\n";
    fs::permissions(dir / "plain", fs::perms(0644));
    std::ofstream(dir / "garbage", std::ios::binary) << std::string("\x7f\x01\x02\x03 not a program\n");
    fs::permissions(dir / "garbage", fs::perms(0755));
    // The empty path stays empty; joined to the folder it would name the folder instead.
    std::string path = *GetParam().path ? (dir / GetParam().path).string() : "";
    machine::ExecResult result = launch(path, "ala-tv.bat", "");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.dos_error, GetParam().dos_error);
}

// A missing file and a missing folder are both ENOENT to the kernel, yet DOS tells them apart: 2
// when just the last name is absent, 3 when the way to it is broken.
INSTANTIATE_TEST_SUITE_P(Paths, LaunchFailure,
                         ::testing::Values(FailureCase{"missing_file", "nothing", 2},
                                           FailureCase{"empty_path", "", 2},
                                           FailureCase{"missing_folder", "no/such/cmd", 3},
                                           FailureCase{"file_as_folder", "plain/cmd", 3},
                                           FailureCase{"no_permission", "plain", 5},
                                           FailureCase{"not_a_program", "garbage", 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosExec, EnvironmentTooLargeIsNotEnoughMemory) {
    // Linux limits a single environment string to 128 KiB with 4 KiB pages, so 300 KiB makes the
    // exec itself fail with E2BIG.
    setenv("KAVORN_TEST_BULK", std::string(300 * 1024, 'e').c_str(), 1);
    machine::ExecResult result = launch(program, "x", "exit:0");
    unsetenv("KAVORN_TEST_BULK");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.dos_error, 8);
}

uint16_t heard_device_error;
int hook_calls;
void record_device_error(uint16_t code) {
    heard_device_error = code;
    ++hook_calls;
}

TEST(DosExecFailure, DeviceErrorGoesToTheCriticalErrorHook) {
    machine::CriticalErrorHook before = machine::dos_set_critical_error_hook(record_device_error);
    // The errors are handed straight to exec_failure, as most are hard to provoke with a real
    // launch.
    const std::pair<int, uint16_t> others[] = {{ENOMEM, 8}, {E2BIG, 8}, {EMFILE, 4}, {ENFILE, 4},
                                               {EPERM, 5},  {EACCES, 5}, {ENOEXEC, 11}, {ELOOP, 1}};
    hook_calls = 0;
    for (auto [error, code] : others) {
        machine::ExecResult result = posix::exec_failure(error, "/bin/x");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.dos_error, code) << error;
    }
    EXPECT_EQ(hook_calls, 0);

    machine::ExecResult result = posix::exec_failure(EIO, "/bin/x");
    // The earlier hook goes back before the checks, so it is restored whatever they find.
    machine::dos_set_critical_error_hook(before);
    EXPECT_EQ(hook_calls, 1);
    // The hook and the caller get different numbers for the same EIO: 12 here, 31 in the result.
    EXPECT_EQ(heard_device_error, 12);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.dos_error, 31);
}

TEST_F(DosExec, LaunchedProgramPrintsIntoTheOpenJob) {
    // The shell puts its own process id for $$, so each printer command started writes a file of
    // its own, and a second job would show up as a second file.
    setenv("KAVORN_PRINTER", ("|cat > " + dir.string() + "/job.$$").c_str(), 1);
    for (char c : std::string("HEAD\r\n")) ASSERT_EQ(machine::printer_send(0, static_cast<uint8_t>(c)), 0x90);
    // The job has to be open before the launch, or there would be nothing for the launched program
    // to join.
    ASSERT_GE(posix::printer_job_fd(), 0);
    machine::ExecResult result = launch(program, "BODY", "print");
    // By now the launched program has called printer_finish on its side; TAIL landing in the same
    // file shows that this did not end the job here.
    for (char c : std::string("TAIL")) ASSERT_EQ(machine::printer_send(0, static_cast<uint8_t>(c)), 0x90);
    machine::printer_finish();
    unsetenv("KAVORN_PRINTER");
    EXPECT_TRUE(result.ok);

    std::vector<std::string> jobs;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("job.")) jobs.push_back(read_file(entry.path()));
    EXPECT_EQ(jobs, std::vector<std::string>{"HEAD\r\nBODYTAIL"});
}

// The program as the one who passes an end on to it knows it, as
// kavorn-cmd's handler of SIGTERM does.
volatile sig_atomic_t told_pid = 0;
void pass_the_end_on(int sig) {
    // Before the telling told_pid is 0, and kill(0, sig) would signal the whole process group,
    // this test included.
    if (told_pid > 0) kill(told_pid, sig);
}

// An end that comes once the program runs, but before the one who passes it
// on has been told the program, still reaches the program: it is held until
// then.  The test makes it come at the worst moment, just before the telling.
TEST(RunProgram, AnEndBeforeTheProgramIsToldStillReachesIt) {
    struct sigaction passing {}, before {};
    passing.sa_handler = pass_the_end_on;
    sigemptyset(&passing.sa_mask);
    sigaction(SIGTERM, &passing, &before);
    machine::ProgramSetting setting;
    setting.running = [](int pid, bool) {
        // The signal is sent before told_pid is set. Were it delivered at once, the handler would
        // see 0 and drop it; held until this callback is over, it finds the pid. A call without a
        // positive pid sends nothing.
        if (pid > 0) pthread_kill(pthread_self(), SIGTERM);
        told_pid = pid;
    };
    // If the signal is lost, sleep ends by itself after 5 seconds and the check of end.signal
    // fails, so the test can't hang.
    machine::ProgramEnd end = machine::run_program("/bin/sleep", {"sleep", "5"}, {}, setting);
    sigaction(SIGTERM, &before, nullptr);
    EXPECT_EQ(end.dos_error, 0);
    EXPECT_EQ(end.signal, SIGTERM) << "the program ran on, exit code " << end.exit_code;
}

}  // namespace
