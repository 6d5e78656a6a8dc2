// A stand-in for the command interpreter: it appends one record of how it
// was started to the log that FAKE_COMSPEC_LOG names, optionally shows a
// text and waits for a line, and exits with FAKE_COMSPEC_STATUS.  The
// harness's read_comspec_log reads the log back.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void add_field(std::string& record, std::string_view key, std::string_view value) {
    record.append(key).append(" ").append(std::to_string(value.size())).append(" ");
    record.append(value).append("\n");
}

std::string terminal_mode() {
    termios t;
    if (!isatty(0) || tcgetattr(0, &t) != 0) return "not-a-terminal";
    struct Named {
        const char* name;
        bool set;
    } flags[] = {
        {"icanon", (t.c_lflag & ICANON) != 0}, {"echo", (t.c_lflag & ECHO) != 0},
        {"isig", (t.c_lflag & ISIG) != 0},     {"icrnl", (t.c_iflag & ICRNL) != 0},
        {"opost", (t.c_oflag & OPOST) != 0},   {"onlcr", (t.c_oflag & ONLCR) != 0},
    };
    std::string out;
    for (const Named& f : flags)
        if (f.set) out += (out.empty() ? "" : " ") + std::string(f.name);
    return out;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string record = "run\n";
    char cwd[4096];
    add_field(record, "cwd", getcwd(cwd, sizeof cwd) ? cwd : "");
    add_field(record, "terminal", terminal_mode());
    for (int i = 0; i < argc; ++i) add_field(record, "arg", argv[i]);
    record += "end\n";

    if (const char* log = std::getenv("FAKE_COMSPEC_LOG")) {
        // One write with O_APPEND: records of runs never interleave.
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return 126;
        write_all(fd, record);
        close(fd);
    }
    if (const char* show = std::getenv("FAKE_COMSPEC_SHOW")) write_all(1, show);
    if (const char* wait = std::getenv("FAKE_COMSPEC_WAIT"); wait && std::string_view(wait) == "1") {
        char c;
        while (read(0, &c, 1) == 1 && c != '\n' && c != '\r') {
        }
    }
    const char* status = std::getenv("FAKE_COMSPEC_STATUS");
    return status ? std::atoi(status) : 0;
}
