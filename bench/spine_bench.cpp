// The menu spine measured side by side with two floors, in 80 x 25
// pseudo-terminals: bytes written to draw the menu, start to the intro fully
// drawn (against a static program that only writes that screen), keystroke
// to echo (against a raw-mode echo), peak resident memory.
//
//     spine_bench KAVORN FLOOR_SCREEN FLOOR_ECHO STATIONS_DIR [FLOOR_SCREEN_DYNAMIC FLOOR_SCREEN_CPP [VIEWER LIST]]
//
// The dynamically linked C floor and the C++ floor (linked as the programs
// are) show what loading the C and C++ libraries costs on their own.  With a
// viewer and a list, also the viewer's start to its first page drawn
// and the bytes of one page down.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto quiet = std::chrono::milliseconds(30);
constexpr size_t shortest_menu_bytes = 1086;

struct Pty {
    pid_t pid = -1;
    int fd = -1;
    std::string out;
    Clock::time_point last_byte;
};

Pty spawn(const std::vector<std::string>& argv, const std::string& directory) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    winsize size{25, 80, 0, 0};
    Pty p;
    p.pid = forkpty(&p.fd, nullptr, nullptr, &size);
    if (p.pid == 0) {
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("KAVORN_SOUND");  // the default a user gets
        unsetenv("COMSPEC");
        execv(args[0], args.data());
        _exit(127);
    }
    return p;
}

// Reads what is there within `wait`; answers the cursor position question.
bool pump(Pty& p, std::chrono::milliseconds wait) {
    pollfd pfd{p.fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[8192];
    ssize_t n = read(p.fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    p.last_byte = Clock::now();
    size_t from = p.out.size();
    p.out.append(buffer, static_cast<size_t>(n));
    for (size_t at = p.out.find("\x1b[6n", from > 3 ? from - 3 : 0); at != std::string::npos;
         at = p.out.find("\x1b[6n", at + 4))
        if (write(p.fd, "\x1b[1;1R", 6) != 6) return false;
    return true;
}

// Until `text` has come and the output has then stayed quiet.
void settle(Pty& p, const std::string& text, size_t from = 0) {
    auto give_up = Clock::now() + std::chrono::seconds(10);
    while (p.out.find(text, from) == std::string::npos) {
        if (Clock::now() > give_up) {
            std::fprintf(stderr, "no \"%s\" from the program; it wrote: %s\n", text.c_str(), p.out.c_str());
            std::exit(1);
        }
        pump(p, quiet);
    }
    while (pump(p, quiet)) {
    }
}

void finish(Pty& p) {
    kill(p.pid, SIGKILL);
    while (pump(p, std::chrono::milliseconds(5))) {
    }
    waitpid(p.pid, nullptr, 0);
    close(p.fd);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Start to the first screen drawn: to the last byte of the first burst.
double time_to_screen(const std::vector<std::string>& argv, const std::string& directory, const std::string& last) {
    auto start = Clock::now();
    Pty p = spawn(argv, directory);
    settle(p, last);
    double t = ms(p.last_byte - start);
    finish(p);
    return t;
}

// Key to echo: median over many keys typed at a prompt, erased again.
double echo_latency(Pty& p, const std::string& erase) {
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
        size_t from = p.out.size();
        auto sent = Clock::now();
        if (write(p.fd, "5", 1) != 1) break;
        while (p.out.find('5', from) == std::string::npos && pump(p, std::chrono::milliseconds(1000))) {
        }
        samples.push_back(ms(p.last_byte - sent));
        if (write(p.fd, erase.data(), erase.size()) != static_cast<ssize_t>(erase.size())) break;
        while (pump(p, std::chrono::milliseconds(3))) {
        }
    }
    return median(samples);
}

long peak_resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7 && argc != 9) {
        std::fprintf(stderr,
                     "usage: %s KAVORN FLOOR_SCREEN FLOOR_ECHO STATIONS_DIR [FLOOR_SCREEN_DYNAMIC FLOOR_SCREEN_CPP [VIEWER LIST]]\n",
                     argv[0]);
        return 2;
    }
    std::string kavorn = argv[1], floor_screen = argv[2], floor_echo = argv[3], stations = argv[4];
    signal(SIGPIPE, SIG_IGN);

    std::string floor_dynamic = argc >= 7 ? argv[5] : "", floor_cpp = argc >= 7 ? argv[6] : "";
    std::vector<double> ours, floor, dynamic, cpp;
    for (int i = 0; i < 100; ++i) {
        ours.push_back(time_to_screen({kavorn}, stations, "PRESS ENTER TO START"));
        floor.push_back(time_to_screen({floor_screen}, "", "PRESS ENTER TO START"));
        if (!floor_dynamic.empty()) dynamic.push_back(time_to_screen({floor_dynamic}, "", "PRESS ENTER TO START"));
        if (!floor_cpp.empty()) cpp.push_back(time_to_screen({floor_cpp}, "", "PRESS ENTER TO START"));
    }
    double t_ours = median(ours), t_floor = median(floor);

    Pty p = spawn({kavorn}, stations);
    settle(p, "PRESS ENTER TO START");
    size_t mark = p.out.size();
    if (write(p.fd, "\r", 1) != 1) return 1;
    settle(p, "SELECT A STATE", mark);
    size_t first_menu = p.out.size() - mark;
    // Typed one key at a time, as a user does; then ENTER redraws the same
    // menu, and only the erased echo and the cursor differ.
    for (char c : std::string("0.95")) {
        if (write(p.fd, &c, 1) != 1) return 1;
        while (pump(p, quiet)) {
        }
    }
    mark = p.out.size();
    if (write(p.fd, "\r", 1) != 1) return 1;
    while (pump(p, std::chrono::milliseconds(200))) {
    }
    size_t same_menu = p.out.size() - mark;
    double echo_ours = echo_latency(p, "\x7f");
    long resident = peak_resident_kb(p.pid);
    finish(p);

    Pty e = spawn({floor_echo}, "");
    settle(e, "ready");
    double echo_floor = echo_latency(e, "\x7f");
    finish(e);

    std::printf("first menu after the intro: %zu bytes, %.3f x the shortest (%zu)\n", first_menu,
                double(first_menu) / shortest_menu_bytes, shortest_menu_bytes);
    std::printf("same menu drawn again (0.95 typed, then ENTER): %zu bytes\n", same_menu);
    std::printf("start to intro drawn: %.2f ms median, floor %.2f ms: %.2f x\n", t_ours, t_floor, t_ours / t_floor);
    if (!dynamic.empty())
        std::printf("  the same screen from a dynamically linked C program: %.2f ms (%.2f x the floor)\n", median(dynamic),
                    median(dynamic) / t_floor);
    if (!cpp.empty())
        std::printf("  the same screen from a C++ program linked as ours: %.2f ms (%.2f x the floor); ours %.2f x it\n",
                    median(cpp), median(cpp) / t_floor, t_ours / median(cpp));
    std::printf("key to echo: %.3f ms median, floor %.3f ms: %.2f x\n", echo_ours, echo_floor, echo_ours / echo_floor);
    std::printf("peak resident memory: %ld kB\n", resident);

    if (argc == 9) {
        std::string viewer = argv[7], list = argv[8];
        std::string folder = list.substr(0, list.rfind('/'));
        std::vector<double> view;
        for (int i = 0; i < 100; ++i) view.push_back(time_to_screen({viewer, list}, folder, "rows 1-"));
        Pty v = spawn({viewer, list}, folder);
        settle(v, "rows 1-");
        size_t before = v.out.size();
        if (write(v.fd, "\x1b[6~", 4) != 4) return 1;
        while (pump(v, std::chrono::milliseconds(200))) {
        }
        size_t page_down = v.out.size() - before;
        finish(v);
        std::printf("viewer, %s: first page drawn in %.2f ms median, %.2f x the floor; a page down writes %zu bytes\n",
                    list.substr(list.rfind('/') + 1).c_str(), median(view), median(view) / t_floor, page_down);
    }
    return 0;
}
