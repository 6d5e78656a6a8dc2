// The terminal side without a terminal: standard input a pipe, standard
// output a file.  Each case runs in a child process, since the terminal
// side owns the process's descriptors 0 and 1 and its signal handlers.

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <vterm.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/machine.h"
#include "platform/host/host.h"
#include "platform/host/trouble.h"
#include "platform/posix/posix.h"
#include "platform/posix/time/milliseconds.h"

namespace {

std::atomic<int> breaks;
void count_break() { ++breaks; }

// What a child reports back through its result pipe, and how it ended.
struct ChildRun {
    std::string report;
    int status = -1;
};

class Child {
public:
    // The child gets `input` as standard input (none when it is -1) and
    // `output` as standard output, runs `body` with the write end of the
    // result pipe, and ends.
    Child(int input, int output, const std::function<void(FILE*)>& body) {
        int result[2];
        if (pipe(result) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            if (input >= 0) dup2(input, 0);
            else close(0);
            dup2(output, 1);
            for (int fd = 3; fd < 1024; ++fd)  // the pipes' other ends among them
                if (fd != result[1]) close(fd);
            FILE* out = fdopen(result[1], "w");
            setvbuf(out, nullptr, _IONBF, 0);
            body(out);
            _exit(0);
        }
        close(result[1]);
        result_ = result[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(result_);
    }
    pid_t pid() const { return pid_; }

    // Reads the report up to `until` (or the child's end); a generous
    // guard against a hang, not a measure.
    bool read_until(const std::string& until) {
        while (run.report.find(until) == std::string::npos) {
            pollfd p{result_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return false;
            char buffer[4096];
            ssize_t n = read(result_, buffer, sizeof buffer);
            if (n <= 0) return run.report.find(until) != std::string::npos;
            run.report.append(buffer, size_t(n));
        }
        return true;
    }
    bool finish() {
        bool ended = read_until("\n.end\n");
        if (!ended) kill(pid_, SIGKILL);
        waitpid(pid_, &run.status, 0);
        reaped_ = true;
        return ended;
    }
    ChildRun run;

private:
    pid_t pid_ = -1;
    int result_ = -1;
    bool reaped_ = false;
};

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        close_write();
        if (read >= 0) close(read);
    }
    void put(const std::string& bytes) const { ASSERT_EQ(::write(write, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void close_write() {
        if (write >= 0) close(write);
        write = -1;
    }
};

int null_output() { return open("/dev/null", O_WRONLY); }

void report_key(FILE* out, machine::KeyEvent k) { fprintf(out, "%02x/%02x ", k.code, k.scan); }
void end_report(FILE* out) { fprintf(out, "breaks %d\n.end\n", breaks.load()); }

// Keys until a break, looked for before each look at the keyboard as the
// run-time's key wait does.
void keys_until_break(FILE* out) {
    posix::terminal_start();
    machine::keyboard_set_break_hook(count_break);
    while (breaks == 0) {
        if (machine::key_waiting()) report_key(out, machine::key_read());
        else machine::cpu_halt();
    }
    end_report(out);
}

TEST(TerminalInput, KeysComeFromAPipeAndItsEndIsOneBreak) {
    Pipe input;
    int output = null_output();
    input.put("\r53\x1b[A\xC3\xA9");
    input.close_write();
    Child child(input.read, output, keys_until_break);
    close(output);
    ASSERT_TRUE(child.finish()) << child.run.report;
    EXPECT_EQ(child.run.report, "0d/1c 35/06 33/04 00/48 82/00 breaks 1\n.end\n");
}

TEST(TerminalInput, NoStandardInputIsAnEndAtOnce) {
    int output = null_output();
    Child child(-1, output, keys_until_break);
    close(output);
    ASSERT_TRUE(child.finish()) << child.run.report;
    EXPECT_EQ(child.run.report, "breaks 1\n.end\n");
}

// The break from a sequence ends the halt that follows it at once.
TEST(TerminalInput, BreakSequenceWakesTheHalt) {
    Pipe input;
    int output = null_output();
    input.put("\x1b[92;5u");
    Child child(input.read, output, keys_until_break);
    close(output);
    ASSERT_TRUE(child.finish()) << child.run.report;
    EXPECT_EQ(child.run.report, "breaks 1\n.end\n");
}

// A lone Esc is decided by the halt's own timeout: no further byte comes.
TEST(TerminalInput, LoneEscapeArrivesWithoutAnotherByte) {
    Pipe input;
    int output = null_output();
    input.put("\x1b");
    Child child(input.read, output, [](FILE* out) {
        posix::terminal_start();
        report_key(out, machine::key_read());
        end_report(out);
    });
    close(output);
    ASSERT_TRUE(child.finish()) << child.run.report;
    EXPECT_EQ(child.run.report, "1b/01 breaks 0\n.end\n");
}

// An arrow key cut in two reads is still the arrow while KAVORN_ESCDELAY
// has not passed since its Esc.
TEST(TerminalInput, EscapeWaitsAsLongAsTheSettingSays) {
    Pipe input;
    int output = null_output();
    input.put("\x1b");
    Child child(input.read, output, [](FILE* out) {
        setenv("KAVORN_ESCDELAY", "10000", 1);
        posix::terminal_start();
        machine::cpu_halt();  // reads the Esc
        fprintf(out, "waiting %d\n", machine::key_waiting());
        report_key(out, machine::key_read());
        end_report(out);
    });
    close(output);
    ASSERT_TRUE(child.read_until("waiting 0\n"));
    input.put("[A");
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.run.report, "waiting 0\n00/48 breaks 0\n.end\n");
}

// The clock the terminal's waits read in the cases below, moved by the
// case alone.
int64_t injected_now_ms;
int64_t injected_clock() { return injected_now_ms; }

struct EscapeDelayCase {
    const char* name;
    const char* setting;  // KAVORN_ESCDELAY; nullptr: unset
    int64_t pause_ms;     // the pause in force
    bool refused;         // told at the end
};

class EscapeDelay : public testing::TestWithParam<EscapeDelayCase> {};

// A lone Esc is held until the pause in force has passed since it came, to
// the millisecond on the injected clock; a setting that is not a number of
// ms from 0 to 10000 leaves the 100 ms of the default and is told on
// standard error at the end.
TEST_P(EscapeDelay, HoldsALoneEscapeForThePauseInForce) {
    const EscapeDelayCase& c = GetParam();
    Pipe input;
    int output = null_output();
    input.put("\x1b");
    Child child(input.read, output, [&c](FILE* out) {
        dup2(fileno(out), 2);
        // A fork keeps what earlier tests of this process left to be told.
        host::forget_trouble(host::Trouble::printer);
        host::forget_trouble(host::Trouble::sound);
        if (c.setting) setenv("KAVORN_ESCDELAY", c.setting, 1);
        else unsetenv("KAVORN_ESCDELAY");
        posix::monotonic_ms = injected_clock;
        injected_now_ms = 1000000;
        posix::terminal_start();
        machine::cpu_halt();  // reads the Esc now
        injected_now_ms += c.pause_ms - 1;
        fprintf(out, "waiting %d ", machine::key_waiting());
        injected_now_ms += 1;
        fprintf(out, "then %d ", machine::key_waiting());
        report_key(out, machine::key_read());
        fprintf(out, "\n.end\n");
        std::exit(0);  // the end is where a refused setting is told
    });
    close(output);
    ASSERT_TRUE(child.finish());
    child.read_until("\x01");  // what the end wrote after the report, to the child's last byte
    std::string told = c.refused ? std::string("\nposix_unit_tests: KAVORN_ESCDELAY=") + c.setting +
                                       " is not a number of ms from 0 to 10000; 100 ms used\n"
                                 : "";
    EXPECT_EQ(child.run.report, "waiting 0 then 1 1b/01 \n.end\n" + told);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EscapeDelay,
    testing::Values(EscapeDelayCase{"unset", nullptr, 100, false}, EscapeDelayCase{"empty", "", 100, false},
                    EscapeDelayCase{"one", "1", 1, false}, EscapeDelayCase{"quarter_second", "250", 250, false},
                    EscapeDelayCase{"most", "10000", 10000, false},
                    EscapeDelayCase{"beyond_the_most", "10001", 100, true},
                    EscapeDelayCase{"negative", "-5", 100, true}, EscapeDelayCase{"signed", "+50", 100, true},
                    EscapeDelayCase{"with_unit", "50ms", 100, true},
                    EscapeDelayCase{"far_beyond", "99999999999999999999", 100, true}),
    [](const testing::TestParamInfo<EscapeDelayCase>& info) { return std::string(info.param.name); });

// More keys than the buffer holds, typed before any is read: none is lost.
TEST(TerminalInput, AFullBufferLosesNoKey) {
    Pipe input;
    int output = null_output();
    std::string typed;
    for (int i = 0; i < 10000; ++i) typed += char('a' + i % 26);
    Child child(input.read, output, [](FILE* out) {
        posix::terminal_start();
        machine::keyboard_set_break_hook(count_break);
        for (int i = 0; i < 8; ++i) machine::cpu_halt();  // read while nothing is taken
        std::string keys;
        for (;;) {
            if (machine::key_waiting()) keys += char(machine::key_read().code);
            else if (breaks > 0) break;
            else machine::cpu_halt();
        }
        fprintf(out, "%s\n", keys.c_str());
        end_report(out);
    });
    close(output);
    input.put(typed);
    input.close_write();
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.run.report, typed + "\nbreaks 1\n.end\n");
}

TEST(TerminalInput, DiscardTakesWhatIsPendingToo) {
    Pipe input;
    int output = null_output();
    input.put("abc");
    Child child(input.read, output, [](FILE* out) {
        posix::terminal_start();
        machine::key_discard_all();
        fprintf(out, "waiting %d\n", machine::key_waiting());
        fprintf(out, "ready\n");
        report_key(out, machine::key_read());
        end_report(out);
    });
    close(output);
    ASSERT_TRUE(child.read_until("ready\n"));
    input.put("x");
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.run.report, "waiting 0\nready\n78/2d breaks 0\n.end\n");
}

// SIGINT and SIGQUIT are breaks while the hook is there, and nothing at
// all while it is not (a launched command owns them).  SIGTERM and SIGHUP
// ask the process to end: one that comes while nobody listens is kept for
// the hook, and is a break the moment it is back.
TEST(TerminalSignals, BreakWhileHookedEndKeptForTheHook) {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        bool kept = sig == SIGTERM || sig == SIGHUP;
        Pipe input;
        int output = null_output();
        Child child(input.read, output, [](FILE* out) {
            posix::terminal_start();
            fprintf(out, "no hook\n");
            report_key(out, machine::key_read());  // the signal comes meanwhile, then a key
            machine::keyboard_set_break_hook(count_break);
            fprintf(out, "hook set, breaks %d\n", breaks.load());
            while (breaks == 0) machine::cpu_halt();
            end_report(out);
        });
        close(output);
        ASSERT_TRUE(child.read_until("no hook\n"));
        kill(child.pid(), sig);
        input.put("k");
        ASSERT_TRUE(child.read_until("hook set"));
        if (!kept) kill(child.pid(), sig);
        ASSERT_TRUE(child.finish()) << "signal " << sig << ": " << child.run.report;
        EXPECT_EQ(child.run.report, "no hook\n6b/25 hook set, breaks " + std::string(kept ? "1" : "0") + "\nbreaks 1\n.end\n")
            << "signal " << sig;
        EXPECT_TRUE(WIFEXITED(child.run.status) && WEXITSTATUS(child.run.status) == 0);
    }
}

// The terminal's mode is put back on the way, and the signal still ends
// the process as it would have.
TEST(TerminalSignals, FatalSignalsStillEndTheProcess) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) {
        Pipe input;
        int output = null_output();
        Child child(input.read, output, [](FILE* out) {
            posix::terminal_start();
            fprintf(out, "started\n");
            machine::key_read();
        });
        close(output);
        ASSERT_TRUE(child.read_until("started\n"));
        kill(child.pid(), sig);
        child.finish();
        EXPECT_TRUE(WIFSIGNALED(child.run.status) && WTERMSIG(child.run.status) == sig) << "signal " << sig;
    }
}

// ---- output to a file -------------------------------------------------------

int temporary_file() {
    std::string name = testing::TempDir() + "kavorn-terminal-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

std::string file_text(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

TEST(TerminalOutput, AFileGetsTheScreenOf80By25) {
    int output = temporary_file();
    ASSERT_GE(output, 0);
    int input = open("/dev/null", O_RDONLY);
    Child child(input, output, [](FILE* out) {
        posix::terminal_start();
        fprintf(out, "mode %d\n", machine::display_mode());
        machine::Cell* cells = machine::display_cells();
        for (int i = 0; i < 25 * 80; ++i) cells[i] = {' ', 7};
        const char text[] = "Hello, \x01 world";
        for (int i = 0; text[i] != 0; ++i) cells[12 * 80 + 30 + i] = {uint8_t(text[i]), 0x1E};
        machine::display_set_cursor(24, 79);
        machine::display_set_cursor_shape(0x0607);
        posix::terminal_finish();
        end_report(out);
    });
    close(input);
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.run.report, "mode 3\nbreaks 0\n.end\n");

    std::string bytes = file_text(output);
    close(output);
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::u32string row;
    for (int c = 30; c < 44; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{12, c}, &cell);
        row += char32_t(cell.chars[0]);
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    vterm_free(vt);
    EXPECT_TRUE(row == U"Hello, \u263A world");
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.col, 79);
    EXPECT_EQ(bytes.find("\x1b[6n"), std::string::npos) << "no cursor question to a file";
}

struct CharsetCase {
    const char* name;
    const char *lc_all, *lc_ctype, *lang;  // nullptr: unset
    bool utf8;
};

// The glyph of code 1 (a smiling face) as the locale's character set has it,
// from the C library's own answer; the program's own locale stays "C".
class TerminalCharset : public testing::TestWithParam<CharsetCase> {};

TEST_P(TerminalCharset, GlyphsInTheLocalesCharacterSet) {
    const CharsetCase& c = GetParam();
    // A locale whose name does not tell its character set, for the C library
    // to find: the C.UTF-8 locale under another name.
    std::string locales = testing::TempDir() + "kavorn-locales-" + std::to_string(getpid());
    mkdir(locales.c_str(), 0700);
    std::string plain = locales + "/plain";
    unlink(plain.c_str());
    if (symlink("/usr/lib/locale/C.utf8", plain.c_str()) != 0 || access((plain + "/LC_CTYPE").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no C.UTF-8 locale in /usr/lib/locale";
    int output = temporary_file();
    ASSERT_GE(output, 0);
    int input = open("/dev/null", O_RDONLY);
    Child child(input, output, [&](FILE* out) {
        setenv("LOCPATH", locales.c_str(), 1);
        for (auto [name, value] : {std::pair{"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}}) {
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
        posix::terminal_start();
        machine::Cell* cells = machine::display_cells();
        for (int i = 0; i < 25 * 80; ++i) cells[i] = {' ', 7};
        cells[0] = {1, 7};
        posix::terminal_finish();
        fprintf(out, "locale %s\n", setlocale(LC_CTYPE, nullptr));
        end_report(out);
    });
    close(input);
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(child.run.report, "locale C\nbreaks 0\n.end\n");
    std::string bytes = file_text(output);
    close(output);
    unlink(plain.c_str());
    rmdir(locales.c_str());
    bool smiling = bytes.find("\u263A") != std::string::npos;
    EXPECT_EQ(smiling, c.utf8) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TerminalCharset,
    testing::Values(CharsetCase{"utf8", nullptr, nullptr, "C.UTF-8", true},
                    CharsetCase{"c", nullptr, nullptr, "C", false},
                    CharsetCase{"unset", nullptr, nullptr, nullptr, false},
                    CharsetCase{"lc_all_wins", "C", nullptr, "C.UTF-8", false},
                    CharsetCase{"empty_lc_all_is_unset", "", nullptr, "C.UTF-8", true},
                    CharsetCase{"lc_ctype_before_lang", nullptr, "C.UTF-8", "C", true},
                    CharsetCase{"name_without_codeset", nullptr, nullptr, "plain", true},
                    CharsetCase{"not_installed_is_c", nullptr, nullptr, "xx_YY.UTF-8", false}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

// A reader that never reads costs the pictures, not the program: it goes on
// and ends, whatever it draws meanwhile.
TEST(TerminalOutput, APipeNobodyReadsDoesNotHoldTheProgram) {
    Pipe output;
    int input = open("/dev/null", O_RDONLY);
    Child child(input, output.write, [](FILE* out) {
        posix::terminal_start();
        machine::Cell* cells = machine::display_cells();
        for (int frame = 0; frame < 200; ++frame) {  // far more than a pipe holds
            for (int i = 0; i < 25 * 80; ++i) cells[i] = {uint8_t('A' + (frame + i) % 26), uint8_t(1 + frame % 7)};
            host::display_flush();
        }
        posix::terminal_finish();
        end_report(out);
    });
    close(input);
    output.close_write();  // the child's copy stays: the pipe has a writer and no reading
    ASSERT_TRUE(child.finish()) << "the program was held by its output";
    EXPECT_TRUE(WIFEXITED(child.run.status));
}

// The parent's end of a pseudo-terminal whose other end the child gets.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("pty");
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) throw std::runtime_error("pty slave");
    }
    ~Pty() {
        if (slave >= 0) close(slave);
        close(master);
    }
};

// Whether process `pid` waits in write(2) now.
bool waits_in_write(pid_t pid) {
    std::string call;
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
    if (f == nullptr) return false;
    char buffer[64] = {};
    if (fgets(buffer, sizeof buffer, f) != nullptr) call = buffer;
    fclose(f);
    return call.starts_with(std::to_string(SYS_write) + " ");
}

// A terminal that takes nothing more (nobody reads it) holds our write; a
// break or a termination ends that wait, nothing more is drawn, and the
// program goes on to its end rather than wait for ever.
TEST(TerminalOutput, AStuckTerminalGivesWayToABreakOrAnEnd) {
    for (int sig : {SIGQUIT, SIGTERM}) {
        Pty pty;
        Child child(pty.slave, pty.slave, [](FILE* out) {
            posix::terminal_start();
            machine::keyboard_set_break_hook(count_break);
            fprintf(out, "drawing\n");
            machine::Cell* cells = machine::display_cells();
            for (int frame = 0; breaks == 0; ++frame) {  // till the terminal holds no more
                for (int i = 0; i < 25 * 80; ++i) cells[i] = {uint8_t('A' + (frame + i) % 26), uint8_t(1 + frame % 7)};
                host::display_flush();
            }
            posix::terminal_finish();
            end_report(out);
        });
        close(pty.slave);
        pty.slave = -1;
        ASSERT_TRUE(child.read_until("drawing\n"));
        for (int look = 0; !waits_in_write(child.pid()); ++look) {
            ASSERT_LT(look, 10000) << "the program never waited on the terminal";
            poll(nullptr, 0, 1);
        }
        kill(child.pid(), sig);
        ASSERT_TRUE(child.finish()) << "signal " << sig << ": the program waited on for ever";
        EXPECT_EQ(child.run.report, "drawing\nbreaks 1\n.end\n") << "signal " << sig;
    }
}

// Until the display memory is written, nothing is drawn: the terminal keeps
// what the program found there.
TEST(TerminalOutput, NothingIsDrawnBeforeTheDisplayIsWritten) {
    int output = temporary_file();
    ASSERT_GE(output, 0);
    int input = open("/dev/null", O_RDONLY);
    Child child(input, output, [](FILE* out) {
        posix::terminal_start();
        host::display_flush();
        posix::terminal_finish();
        end_report(out);
    });
    close(input);
    ASSERT_TRUE(child.finish());
    EXPECT_EQ(file_text(output), "");
    close(output);
}

}  // namespace
