// The printer ports on real files, devices and pipes.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/printer_port.h"
#include "platform/machine.h"
#include "platform/posix/posix.h"
#include "platform/print_job.h"
#include "platform/posix/printer/printer.h"

namespace fs = std::filesystem;

namespace {

// Sends bytes to the printer port one at a time and checks both the status each gets and what
// arrives at the other end: a file, a device, a socket, a shell command or an inherited
// descriptor. KAVORN_PRINTER and KAVORN_PRINTER_FD choose that target, which is opened by the
// first byte of a job. printer_end_job ends the job, so the next byte begins another, and
// printer_finish also waits for print commands to end. The fixture gives each test an empty folder
// and clears both variables, and the last tests check the status mappings by themselves.
constexpr uint8_t ready = 0x90;
// The failures are single bits that the status-line cases combine with |. They share none with
// ready, which is 80h not busy and 10h selected together.
constexpr uint8_t out_of_paper = 0x20;
constexpr uint8_t io_error = 0x08;
constexpr uint8_t timeout = 0x01;

// "" for a file that cannot be read, or that fails part way: a process's
// /proc entry whose process ends meanwhile (its read fails with ESRCH,
// which an istreambuf_iterator would throw).
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each byte's status, in order.
std::vector<uint8_t> send(std::string_view text, int printer = 0) {
    std::vector<uint8_t> statuses;
    for (char c : text) statuses.push_back(machine::printer_send(printer, static_cast<uint8_t>(c)));
    return statuses;
}

std::vector<uint8_t> all(size_t n, uint8_t status) { return std::vector<uint8_t>(n, status); }

class PrinterPorts : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kavorn-printer-XXXXXX";
        // mkdtemp writes the real name over the X's, so pattern must be a writable array and is
        // copied to dir only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Values inherited from the shell that runs the tests would otherwise choose the target.
        unsetenv("KAVORN_PRINTER");
        unsetenv("KAVORN_PRINTER_FD");
    }
    void TearDown() override {
        // Comes before the folder is removed, so that no print command is still writing into it.
        machine::printer_finish();
        unsetenv("KAVORN_PRINTER");
        unsetenv("KAVORN_PRINTER_FD");
        fs::remove_all(dir);
    }
    void use(const std::string& setting) { setenv("KAVORN_PRINTER", setting.c_str(), 1); }

    // The contents of the files a "cat > job.PID" command wrote, one per job, sorted.
    std::vector<std::string> jobs() const {
        std::vector<std::string> contents;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("job.")) contents.push_back(read_file(entry.path()));
        // Neither directory order nor process ids tell the order of the jobs, so expected lists
        // must be in sorted order too; capitals sort before small letters.
        std::sort(contents.begin(), contents.end());
        return contents;
    }
    // The shell replaces $$ with its own process id, so each run of the command names its own
    // file.
    std::string job_per_run() const { return "|cat > " + dir.string() + "/job.$$"; }

    fs::path dir;
};

struct SettingCase {
    const char* name;
    const char* setting;  // "DIR" stands for the test's own folder
    uint8_t status;       // of every byte
    uint8_t flushed;      // the flush's, when the held bytes are written
};

class PrinterSetting : public PrinterPorts, public ::testing::WithParamInterface<SettingCase> {};

// A printer that cannot be opened refuses each byte, and holds none for the
// flush; one that refuses what is written refuses it at the flush.
TEST_P(PrinterSetting, EveryByteGetsTheStatus) {
    std::string setting = GetParam().setting;
    if (size_t at = setting.find("DIR"); at != std::string::npos) setting.replace(at, 3, dir.string());
    use(setting);
    EXPECT_EQ(send("ab\r\n"), all(4, GetParam().status));
    EXPECT_EQ(machine::printer_flush(0), GetParam().flushed);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PrinterSetting,
    ::testing::Values(SettingCase{"new_file", "DIR/out.prn", ready, ready},
                      SettingCase{"missing_folder", "DIR/missing/out.prn", io_error, ready},
                      SettingCase{"a_folder", "DIR", io_error, ready},
                      SettingCase{"device_without_room", "/dev/full", ready, out_of_paper},
                      SettingCase{"device", "/dev/null", ready, ready},
                      SettingCase{"empty_means_none", "", timeout, ready}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterPorts, FileIsAppendedToAndCreatedReadableByAll) {
    fs::path old_file = dir / "old.prn", new_file = dir / "new.prn";
    std::ofstream(old_file) << "before:";
    use(old_file.string());
    EXPECT_EQ(send("one"), all(3, ready));
    machine::printer_end_job();
    EXPECT_EQ(send("two"), all(3, ready));
    machine::printer_end_job();
    // Each job opened the file anew; had either open truncated it, "before:" or "one" would be
    // missing.
    EXPECT_EQ(read_file(old_file), "before:onetwo");

    // The mask can only be read by setting it, so it is zeroed for a moment and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    use(new_file.string());
    EXPECT_EQ(send("x"), all(1, ready));
    struct stat st {};
    ASSERT_EQ(stat(new_file.c_str(), &st), 0);
    // With a mask of 022 this is 0644, with 077 it is 0600.
    EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

TEST_F(PrinterPorts, FailedOpenIsRetriedAtEveryByte) {
    fs::path later = dir / "later" / "out.prn";
    use(later.string());
    EXPECT_EQ(send("ab"), all(2, io_error));
    // The job was not ended in between: the next byte alone tries the open again. The two refused
    // bytes are not kept for later, so the file ends up with "c" only.
    fs::create_directory(dir / "later");
    EXPECT_EQ(send("c"), all(1, ready));
    machine::printer_end_job();
    EXPECT_EQ(read_file(later), "c");
}

// Printers 1 and 2 never exist: each byte times out, and with nothing held
// for them their flush is ready, as the simulated machine's is.
TEST_F(PrinterPorts, OnlyPrinterZeroExists) {
    use((dir / "out.prn").string());
    for (int printer : {1, 2}) {
        EXPECT_EQ(send("x", printer), all(1, timeout)) << printer;
        EXPECT_EQ(machine::printer_flush(printer), ready) << printer;
    }
    EXPECT_EQ(send("x", 0), all(1, ready));
    machine::printer_end_job();
    EXPECT_EQ(read_file(dir / "out.prn"), "x");
}

TEST_F(PrinterPorts, UnsetWithoutPrinterDevicesTimesOut) {
    if (fs::exists("/dev/usb/lp0") || fs::exists("/dev/lp0")) GTEST_SKIP() << "this machine has a printer device";
    EXPECT_EQ(send("ab"), all(2, timeout));
    EXPECT_EQ(posix::printer_job_fd(), -1);
}

TEST_F(PrinterPorts, SocketTakesEachJobAsOneConnection) {
    fs::path path = dir / "printer";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Both connections and their bytes wait in the kernel until accept is called below, which lets
    // one thread play both sides.
    ASSERT_EQ(listen(listener, 4), 0);
    use(path.string());
    EXPECT_EQ(send("TITLE\r\n"), all(7, ready));
    machine::printer_end_job();
    EXPECT_EQ(send("second\f"), all(7, ready));
    machine::printer_end_job();

    std::vector<std::string> jobs;
    for (int i = 0; i < 2; i++) {
        int job = accept(listener, nullptr, nullptr);
        ASSERT_GE(job, 0);
        std::string bytes;
        char buffer[64];
        // read gives 0 only once the sender has closed its end, so the loop collects exactly one
        // job; a connection left open by printer_end_job would make it wait forever.
        for (ssize_t n; (n = read(job, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
        close(job);
        jobs.push_back(bytes);
    }
    EXPECT_EQ(jobs, (std::vector<std::string>{"TITLE\r\n", "second\f"}));

    close(listener);  // nobody listens any more: the bytes fail as on a dead port
    EXPECT_EQ(send("x"), all(1, io_error));
}

TEST_F(PrinterPorts, PipeCommandRunsOncePerJob) {
    use(job_per_run());
    EXPECT_EQ(send("TITLE\r\n"), all(7, ready));
    EXPECT_GE(posix::printer_job_fd(), 0);
    EXPECT_EQ(send("date\r\n"), all(6, ready));
    machine::printer_end_job();
    EXPECT_EQ(posix::printer_job_fd(), -1);
    EXPECT_EQ(send("second"), all(6, ready));
    // Has to come before the files are read: until the command has ended, cat may not have written
    // everything.
    machine::printer_finish();

    EXPECT_EQ(jobs(), (std::vector<std::string>{"TITLE\r\ndate\r\n", "second"}));
    errno = 0;
    // waitpid would give 0 for a child still running and a process id for one that has ended
    // unreaped; -1 with ECHILD means there are no children left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a printer command left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PrinterPorts, CommandGoneBeforeReadingFailsTheFirstByte) {
    // One command ends with status 0 and the other cannot be found, yet the byte fails alike: what
    // counts is that nobody reads the pipe.
    for (const char* command : {"|exit 0", "|no-such-print-command-anywhere"}) {
        use(command);
        EXPECT_EQ(send("x"), all(1, io_error)) << command;
        EXPECT_EQ(posix::printer_job_fd(), -1) << command;
        machine::printer_finish();
    }
}

TEST_F(PrinterPorts, CommandThatExitsLaterGivesIoErrorNotDeath) {
    use("|head -c 3 >/dev/null");
    // The pipe takes bytes until the command has gone; then every byte fails.
    // Past the pipe's buffer a write waits for the command, so this ends.
    size_t sent = 0;
    // The cap is 1048576 bytes, far more than the usual 64 KiB of a pipe, so reaching it means the
    // failure never came.
    uint8_t status = ready;
    while (status == ready && sent < (1u << 20)) status = machine::printer_send(0, 'x'), ++sent;
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process, so
    // getting here at all is part of the test.
    EXPECT_EQ(status, io_error) << "after " << sent << " bytes";
    EXPECT_EQ(send("more"), all(4, io_error));
}

// The port's clock for a test, on which a wait takes no time: a deadline
// passes at the first wait for something that has not come.
int64_t passing_ms = 0;
int64_t passing_now() { return passing_ms; }
bool passing_wait(int ms, bool (*until)(int)) {
    if (until(0)) return true;
    passing_ms += ms;
    return false;
}

// The processes of a process group that have not ended (a zombie has).
std::vector<pid_t> live_members(pid_t group) {
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = read_file(entry.path() / "stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0, its_group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &its_group) == 3 &&
            its_group == group && state != 'Z')
            members.push_back(std::atoi(name.c_str()));
    }
    return members;
}

struct StopCase {
    const char* name;
    const char* command;  // after it has written its group's number
};

class PrinterCommandStop : public PrinterPorts, public ::testing::WithParamInterface<StopCase> {};

// A print command still running when the deadline after the job's end has
// passed is stopped, all of its process group, even the part that ignores
// being asked to stop.
TEST_P(PrinterCommandStop, NothingOfItIsLeftRunning) {
    fs::path group_file = dir / "group";
    use("|echo $$ >" + group_file.string() + "; " + GetParam().command);
    host::printer_use_clock({passing_now, passing_wait});
    EXPECT_EQ(send("x"), all(1, ready));
    EXPECT_EQ(machine::printer_flush(0), ready);
    for (int waits = 0; read_file(group_file).empty() && waits < 10000; ++waits) usleep(1000);
    pid_t group = std::atoi(read_file(group_file).c_str());
    ASSERT_GT(group, 0) << "the command never started";
    EXPECT_FALSE(machine::printer_finish());
    host::printer_use_clock(host::printer_machine_clock());
    for (int waits = 0; !live_members(group).empty() && waits < 5000; ++waits) usleep(1000);
    EXPECT_EQ(live_members(group), std::vector<pid_t>{});
    if (!live_members(group).empty()) kill(-group, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PrinterCommandStop,
    testing::Values(StopCase{"sleeps", "sleep 1000"},
                    StopCase{"ignores_the_stop", "trap '' TERM; sleep 1000"},
                    StopCase{"its_child_ignores_the_stop", "sh -c \"trap '' TERM; exec sleep 1000\"; sleep 1000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes held back answer ready; a failure met when they are written is the
// flush's answer, and every later byte of the job meets it too.
TEST_F(PrinterPorts, FailureWhenHeldBytesGoOutIsTheFlushsAndStays) {
    fs::path gate = dir / "gate", closed = dir / "closed";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // Reads nothing; once let through its gate, it closes its input.
    use("|read go <" + gate.string() + "; exec 0<&-; : >" + closed.string());
    // The command is waiting at its gate with its input still open, so the bytes are accepted
    // although nobody reads them.
    EXPECT_EQ(send("ab"), all(2, ready));
    // Opening a FIFO for writing waits for a reader, so this returns only when the command has
    // reached the gate.
    int writer = open(gate.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "\n", 1), 1);
    close(writer);
    // The command creates this file after closing its input, so once it exists the pipe has no
    // reader. The limit is about ten seconds.
    for (int waits = 0; !fs::exists(closed) && waits < 10000; ++waits) usleep(1000);
    ASSERT_TRUE(fs::exists(closed)) << "the command never closed its input";

    EXPECT_EQ(machine::printer_flush(0), io_error);
    EXPECT_EQ(send("c"), all(1, io_error));
    EXPECT_EQ(machine::printer_flush(0), io_error);
    EXPECT_FALSE(machine::printer_finish());
}

// What a print command says, or a failing status, is told once on standard
// error as the process ends, never while it runs.  Run in a fresh process
// (the death-test machinery re-executes the tests): the first trouble of a
// process is the one told.
TEST_F(PrinterPorts, CommandWordsAreToldAtTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // "[sent]" is written after printer_finish, so the pattern, in which it comes first, fails if
    // the command's words come out any earlier. The [^:]+ accepts whatever prefix the message
    // carries.
    EXPECT_EXIT(
        {
            setenv("KAVORN_PRINTER", "|cat >/dev/null; echo 'lp: no such queue' >&2; exit 3", 1);
            bool sent = send("job") == all(3, ready);
            machine::printer_end_job();
            machine::printer_finish();
            std::fprintf(stderr, sent ? "[sent]" : "[failed]");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^\\[sent\\]\n[^:]+: the print command \"cat >/dev/null; echo 'lp: no such queue' >&2; exit 3\" "
        "ended with status 3: lp: no such queue\n$");
}

TEST_F(PrinterPorts, CommandOutputDoesNotReachTheScreen) {
    fs::path captured = dir / "stdout";
    int saved = dup(1);
    int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Done before the first byte starts the command, which would otherwise inherit the real
    // stdout; printer_finish then waits for cat before it is put back.
    dup2(file, 1);
    close(file);
    use("|cat");
    std::vector<uint8_t> statuses = send("printed");
    machine::printer_finish();
    dup2(saved, 1);
    close(saved);
    // Checked only now, so that a failure message goes to the real stdout and not into the
    // captured file.
    EXPECT_EQ(statuses, all(7, ready));
    EXPECT_EQ(read_file(captured), "");
}

TEST_F(PrinterPorts, InheritedFdCarriesEveryJobAndStaysOpen) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    setenv("KAVORN_PRINTER_FD", std::to_string(ends[1]).c_str(), 1);
    // Set as well, to show that the inherited descriptor wins: this file must never be created.
    use((dir / "own.prn").string());
    EXPECT_EQ(send("head"), all(4, ready));
    EXPECT_EQ(posix::printer_job_fd(), ends[1]);
    machine::printer_end_job();
    EXPECT_EQ(send("body"), all(4, ready));
    machine::printer_finish();

    EXPECT_NE(fcntl(ends[1], F_GETFD), -1) << "the inherited fd was closed";
    // With the last write end closed, the read below cannot block even if nothing was sent.
    close(ends[1]);
    char got[16] = {};
    // Two jobs of 4 bytes arrive as one stretch of 8, with nothing between them; the zeroed buffer
    // supplies the terminator for the comparison.
    EXPECT_EQ(read(ends[0], got, sizeof got), 8);
    close(ends[0]);
    EXPECT_STREQ(got, "headbody");
    EXPECT_FALSE(fs::exists(dir / "own.prn"));
}

TEST_F(PrinterPorts, UnusableInheritedFdFallsBackToTheSetting) {
    int read_only = open("/dev/null", O_RDONLY);
    ASSERT_GE(read_only, 0);
    // In turn: empty, no number, a number with a tail, negative, a number far above the usual open
    // descriptors, and one that is open but not writable. All six must be refused, so own.prn
    // collects six plus signs.
    const std::string values[] = {"", "x", "3x", "-1", "99999", std::to_string(read_only)};
    fs::path own = dir / "own.prn";
    use(own.string());
    for (const std::string& value : values) {
        setenv("KAVORN_PRINTER_FD", value.c_str(), 1);
        EXPECT_EQ(send("+"), all(1, ready)) << value;
        EXPECT_NE(posix::printer_job_fd(), read_only) << value;
        // Ends the job so that the next value is looked at afresh.
        machine::printer_end_job();
    }
    close(read_only);
    EXPECT_EQ(read_file(own), std::string(std::size(values), '+'));
}

struct LpCase {
    int lines;  // the port's status lines, as LPGETSTATUS gives them
    uint8_t status;
};

class LpStatus : public ::testing::TestWithParam<LpCase> {};

TEST_P(LpStatus, MapsAsTheBiosReports) {
    // Worked through: A0h has paper out set but selected and no error clear, so it gives out of
    // paper, timeout and I/O error together. 18h is ready although not busy is clear, so being
    // busy is no fault.
    EXPECT_EQ(posix::printer_status_from_lp(GetParam().lines), GetParam().status);
}

// Lines: 80h not busy, 20h paper out, 10h selected, 08h no error (active low).
INSTANTIATE_TEST_SUITE_P(Lines, LpStatus,
                         ::testing::Values(LpCase{0x98, ready}, LpCase{0x18, ready},
                                           LpCase{0x38, out_of_paper | 0x10}, LpCase{0x90, io_error | 0x10},
                                           LpCase{0x88, timeout}, LpCase{0xA0, out_of_paper | io_error | timeout},
                                           LpCase{0x00, io_error | timeout}));

TEST(PrinterWriteErrors, NoRoomIsOutOfPaperTheRestIoError) {
    // The first three errors all mean that the target cannot grow: disk full, quota used up, file
    // at its size limit.
    const std::pair<int, uint8_t> cases[] = {{ENOSPC, out_of_paper}, {EDQUOT, out_of_paper}, {EFBIG, out_of_paper},
                                             {EPIPE, io_error},      {EIO, io_error},        {ENODEV, io_error},
                                             {EBADF, io_error}};
    for (auto [error, status] : cases) EXPECT_EQ(posix::printer_status_from_errno(error), status) << error;
}

}  // namespace
