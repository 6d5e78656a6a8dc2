// kavorn-web against a local terminal: a key typed at the menu's prompt to
// its echo, through the server on loopback (a WebSocket frame each way)
// and in a pseudo-terminal of our own, as a ratio; then the memory each
// session costs, the server's share and kavorn's.
//
//     web_bench KAVORN_WEB STATIONS_DIR
#include <utility>  // before asio: its awaitable needs std::exchange

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;
using Socket = websocket::stream<beast::tcp_stream>;

constexpr int keys = 300;
// Pages held open together for the memory figures; the server is allowed one more.
constexpr int sessions = 8;
constexpr auto give_up = std::chrono::seconds(10);
// What the prompt writes for Backspace; waited for before the next key, or
// the two would meet in one picture that differs in nothing.
const std::string erased = "\b \b";

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "web_bench: %s\n", why.c_str());
    std::exit(1);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's samples keep their order. The index is rounded down: for 300
// samples 0.5 gives index 149 and 0.9 gives 269. The list must not be empty.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

// Finds the line of /proc/PID/status that starts with the field, colon included, and reads the
// number after it; stol skips the blanks and stops before "kB". Gives -1 when the process or the
// field is not there.
long status_kb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// ---- the same key in a pseudo-terminal of our own, with kavorn-web's environment

struct Pty {
    pid_t pid = -1;
    int fd = -1;
    std::string out;
};

// Waits up to wait_ms for output and appends one read to p.out. False means that nothing came, the
// terminal has closed, or an answer could not be written.
bool pump(Pty& p, int wait_ms) {
    pollfd pfd{p.fd, POLLIN, 0};
    if (poll(&pfd, 1, wait_ms) <= 0) return false;
    char buffer[8192];
    ssize_t n = read(p.fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    // The search below starts three bytes before the new ones: a four-byte question split between
    // two reads is found, and one already answered is not answered twice.
    size_t from = p.out.size();
    p.out.append(buffer, size_t(n));
    // The cursor position question, answered as the page's terminal does.
    for (size_t at = p.out.find("\x1b[6n", from > 3 ? from - 3 : 0); at != std::string::npos;
         at = p.out.find("\x1b[6n", at + 4))
        if (write(p.fd, "\x1b[1;1R", 6) != 6) return false;
    return true;
}

// Looks only at output from position from on, so a text the program wrote earlier does not count.
// The deadline is tested only when a pump brings nothing.
void pty_until(Pty& p, const std::string& text, size_t from) {
    auto deadline = Clock::now() + give_up;
    while (p.out.find(text, from) == std::string::npos)
        if (!pump(p, 100) && Clock::now() > deadline)
            fail("no \"" + text + "\" from kavorn in the terminal; it wrote " + std::to_string(p.out.size()) +
                 " bytes, last: " + p.out.substr(p.out.size() > 200 ? p.out.size() - 200 : 0));
}

// Starts kavorn on an 80 x 25 terminal, goes past the intro to the menu, then times each "5" until
// it shows and erases it again, so every sample starts from an empty entry.
std::vector<double> local_echo(const std::string& bin, const std::string& stations) {
    winsize size{25, 80, 0, 0};
    Pty p;
    p.pid = forkpty(&p.fd, nullptr, nullptr, &size);
    // The child leaves by _exit if a step fails, so it does not flush output buffers copied from
    // the parent.
    if (p.pid == 0) {
        if (chdir(stations.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("COMSPEC", (bin + "/kavorn-cmd").c_str(), 1);
        setenv("KAVORN_SOUND", "off", 1);
        execl((bin + "/kavorn").c_str(), "kavorn", nullptr);
        _exit(127);
    }
    pty_until(p, "PRESS ENTER TO START", 0);
    // Marks the end of the intro's output, so that the menu's prompt is looked for only in what
    // follows ENTER.
    size_t mark = p.out.size();
    if (write(p.fd, "\r", 1) != 1) fail("the terminal took no key");
    pty_until(p, "SELECT A STATE", mark);
    // Drains the output until 50 ms pass without any, so the tail of the menu is not taken for an
    // echo.
    while (pump(p, 50)) {
    }
    std::vector<double> samples;
    for (int i = 0; i < keys; i++) {
        // Taken before the key is sent; the menu's own text has a "5" in it and would otherwise
        // match at once.
        size_t from = p.out.size();
        auto sent = Clock::now();
        if (write(p.fd, "5", 1) != 1) fail("the terminal took no key");
        pty_until(p, "5", from);
        samples.push_back(ms(Clock::now() - sent));
        from = p.out.size();
        if (write(p.fd, "\x7f", 1) != 1) fail("the terminal took no key");
        pty_until(p, erased, from);
    }
    kill(p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
    close(p.fd);
    return samples;
}

// ---- through the server

struct Server {
    pid_t pid = -1;
    int port = 0;
    std::string log;
};

// Starts the server on port 0, which lets the system choose a free port, and learns the number
// from the first line the server prints. Its standard error goes to a log that kavorn_pids reads
// later.
Server start_server(const std::string& program, const std::string& stations) {
    char pattern[] = "/tmp/kavorn-web-bench-XXXXXX";
    if (!mkdtemp(pattern)) fail("no temporary folder");
    Server s;
    s.log = std::string(pattern) + "/server.log";
    int out[2];
    if (pipe(out) != 0) fail("no pipe");
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out[1], 1);
        int log = open(s.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 2);
        execl(program.c_str(), "kavorn-web", "--listen", "127.0.0.1:0", "--stations", stations.c_str(),
              "--max-sessions", std::to_string(sessions + 1).c_str(), nullptr);
        _exit(127);
    }
    // The parent's copy of the writing end has to be closed, or the read below would never see the
    // end of the pipe if the server died before printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("127\\.0\\.0\\.1:([0-9]+)/"))) fail("kavorn-web printed: " + line);
    s.port = std::stoi(m[1]);
    return s;
}

// Connects and does the WebSocket handshake with blocking calls, which is why the io_context is
// never run. Failures are thrown as exceptions.
std::unique_ptr<Socket> open_page(asio::io_context& io, int port) {
    auto ws = std::make_unique<Socket>(io);
    std::string host = "127.0.0.1:" + std::to_string(port);
    beast::get_lowest_layer(*ws).connect({asio::ip::make_address("127.0.0.1"), uint16_t(port)});
    // Sends an Origin header that names the server itself, as a browser does for a page loaded
    // from there.
    ws->set_option(websocket::stream_base::decorator(
        [host](websocket::request_type& r) { r.set(beast::http::field::origin, "http://" + host); }));
    ws->handshake(host, "/session");
    ws->binary(true);
    return ws;
}

// Reads frames until `text` has come in the terminal's bytes.
void page_until(Socket& ws, std::string& seen, const std::string& text) {
    beast::flat_buffer buffer;
    // Starts a little before the end of what has been seen, so a text split between two frames is
    // found. A text already at the very end also matches, so callers clear seen before they wait
    // for a new echo.
    size_t from = seen.size() > text.size() ? seen.size() - text.size() : 0;
    while (seen.find(text, from) == std::string::npos) {
        ws.read(buffer);
        // Only binary frames carry terminal bytes; text frames are read and dropped.
        if (ws.got_binary()) seen += beast::buffers_to_string(buffer.data());
        // The buffer is emptied after every frame, or the next read would add to it and the old
        // bytes would be appended again.
        buffer.consume(buffer.size());
    }
}

// The same steps as local_echo, with each key sent as one frame, so that the two medians can be
// compared.
std::vector<double> server_echo(Socket& ws) {
    std::string seen;
    page_until(ws, seen, "PRESS ENTER TO START");
    ws.write(asio::buffer("\r", 1));
    page_until(ws, seen, "SELECT A STATE");
    std::vector<double> samples;
    for (int i = 0; i < keys; i++) {
        seen.clear();
        auto sent = Clock::now();
        ws.write(asio::buffer("5", 1));
        page_until(ws, seen, "5");
        samples.push_back(ms(Clock::now() - sent));
        seen.clear();
        ws.write(asio::buffer("\x7f", 1));
        page_until(ws, seen, erased);
    }
    return samples;
}

// Collects the process numbers in the order the server logged them, one for each "kavorn pid N" in
// the log.
std::vector<pid_t> kavorn_pids(const std::string& log) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<pid_t> pids;
    std::regex started("kavorn pid ([0-9]+)");
    for (std::sregex_iterator m(text.begin(), text.end(), started), end; m != end; ++m)
        pids.push_back(std::stoi((*m)[1]));
    return pids;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KAVORN_WEB STATIONS_DIR\n", argv[0]);
        return 2;
    }
    std::string program = argv[1], stations = argv[2];
    std::string bin = program.substr(0, program.rfind('/'));
    signal(SIGPIPE, SIG_IGN);

    // Measured before the server is started, so the two runs do not compete for the processor.
    std::vector<double> local = local_echo(bin, stations);
    Server server = start_server(program, stations);
    asio::io_context io;
    // The server's size before its first session, the base for the growth per session.
    long server_before = status_kb(server.pid, "VmRSS:");
    std::vector<double> through;
    {
        auto ws = open_page(io, server.port);
        through = server_echo(*ws);
        // The echo session is closed and its socket destroyed at the end of this block, before the
        // pages for the memory figures are opened.
        ws->close(websocket::close_code::normal);
    }
    // Memory: the sessions' programs at the menu, the server's growth with them.
    std::vector<std::unique_ptr<Socket>> pages;
    for (int i = 0; i < sessions; i++) {
        pages.push_back(open_page(io, server.port));
        std::string seen;
        // Each page is waited for until its intro has come, so its kavorn is up and drawn before
        // any memory is read.
        page_until(*pages.back(), seen, "PRESS ENTER TO START");
    }
    long server_with = status_kb(server.pid, "VmRSS:");
    std::vector<pid_t> pids = kavorn_pids(server.log);
    std::vector<double> kavorn_rss;
    // Takes the last eight numbers and leaves out the echo session's: with nine logged, indexes 1
    // to 8. At least eight must be in the log by now, since the subtraction is unsigned.
    for (size_t i = pids.size() - sessions; i < pids.size(); i++) kavorn_rss.push_back(double(status_kb(pids[i], "VmRSS:")));
    // Only after the sizes are read: the pages keep their sessions open, and closing them earlier
    // could end the programs being measured.
    pages.clear();
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);

    double l50 = percentile(local, 0.5), t50 = percentile(through, 0.5);
    std::printf("key to echo, %d keys at the menu's prompt:\n", keys);
    std::printf("  local pseudo-terminal:     %.3f ms median, %.3f ms 90th percentile\n", l50, percentile(local, 0.9));
    std::printf("  through kavorn-web:        %.3f ms median, %.3f ms 90th percentile\n", t50,
                percentile(through, 0.9));
    std::printf("  ratio of the medians:      %.2f x\n", t50 / l50);
    std::printf("memory, %d sessions at the intro:\n", sessions);
    // The growth is shared evenly: 4000 kB more with eight pages shows as 500 kB a session.
    std::printf("  kavorn-web: %ld kB resident alone, %ld kB with them: %.0f kB a session\n", server_before,
                server_with, double(server_with - server_before) / sessions);
    std::printf("  each session's kavorn: %.0f kB resident (median)\n", percentile(kavorn_rss, 0.5));
    return 0;
}
