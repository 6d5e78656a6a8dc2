/*
 * Runs a kavorn-web process for a test and talks to it over HTTP, raw TCP and WebSocket. Launching
 * forks the server with its standard output on a pipe, from which the address is read, and its
 * standard error in a log file that later calls reread from disk. The page side has no thread: its
 * socket moves only while one of its calls pumps the io_context, and a chain of reads then sorts
 * text frames into a list and binary frames into a virtual terminal. Waits are polling loops with
 * a deadline, and the test-facing ones report a timeout as a failed assertion.
 */
#include "tests/web/page_client.h"

#include <utility>  // before asio: its awaitable needs std::exchange

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace web_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The longest one pump blocks, so a waiting loop looks at its condition and its deadline again
// after at most about 20 ms.
constexpr Timeout pump_slice{20};

// Streams to the end of the file rather than asking its size, which suits /proc files, whose size
// reads as zero. A file that cannot be opened gives an empty string, and session_of counts on that
// for a process that has just gone.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The lead byte tells the length and each further byte carries six bits. U+2554 takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x15, 0x80 | 0x14, which is E2 95 94.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Bytes at the end of data that begin a character not yet complete:
// libvterm 0.1.4 spoils a character split between two writes.
size_t incomplete_tail(const std::string& data) {
    // Three steps back are enough, since a four-byte character that lacks its last byte has three.
    // For "A" E2 95, back 1 is a continuation byte and back 2 is a lead that needs 3, so the
    // answer is 2; with 94 added the lead sits at back 3 and the answer is 0.
    for (size_t back = 1; back <= 3 && back <= data.size(); ++back) {
        auto b = static_cast<unsigned char>(data[data.size() - back]);
        if ((b & 0xC0) == 0x80) continue;
        size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return need > back ? back : 0;
    }
    // Reached for empty data, or when no lead byte is near the end; nothing is held back then, so
    // stray continuation bytes cannot pile up.
    return 0;
}

}  // namespace

// ---- the server ------------------------------------------------------------

namespace {

// Whoever gets one must reap pid and close out; first_line does the closing.
struct Launched {
    pid_t pid = -1;
    int out = -1;  // its standard output, read
};

Launched launch(const ServerSetup& setup, const std::string& log_path) {
    std::vector<std::string> args = {std::string(KAVORN_BIN_DIR) + "/kavorn-web", "--listen", setup.listen,
                                     "--stations", std::string(KAVORN_SOURCE_DIR) + "/stations"};
    args.insert(args.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must not grow or change from here
    // until execve. The same holds for env and envp below.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        bool replaced = false;
        // The name is compared together with its '=', so a setup entry PATH=/x replaces PATH=...
        // but leaves PATHX=... alone. Each setup entry needs an '=': without one the compared
        // length is 0 and all inherited entries would match.
        for (const std::string& mine : setup.environment)
            replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), setup.environment.begin(), setup.environment.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the server and of any other program the test
    // starts. The copies dup2 makes on 1 and 2 do not carry the flag, so they are the ones that
    // survive execve.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Opened before the fork, so a relative path would still mean the test's folder and not the
    // one the child changes to.
    int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    rlimit files{rlim_t(setup.open_files), rlim_t(setup.open_files)};
    pid_t pid = fork();
    // Arguments, environment and limits were all built before the fork, which leaves the child
    // nothing but system calls to make before it becomes the server.
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(log_fd, 2);
        if (!setup.folder.empty() && chdir(setup.folder.c_str()) != 0) _exit(126);
        if (setup.open_files > 0) setrlimit(RLIMIT_NOFILE, &files);
        execve(argv[0], argv.data(), envp.data());
        // _exit leaves out the exit handlers and the stdio buffers copied from the test, which
        // would otherwise run or print twice. The statuses 126 (folder) and 127 (program) come
        // back through start_refused as the exit code.
        _exit(127);
    }
    // The parent must let go of its write end: while it is open, first_line gets no end of file
    // from a server that ended early and would sit out its whole deadline.
    close(out[1]);
    close(log_fd);
    return {pid, out[0]};
}

// The first line it prints names the address; empty when it ended first.
std::string first_line(int out) {
    // Returns what has been read so far, which may run past the first line, or be a part of it if
    // the deadline came first.
    std::string printed;
    auto deadline = Clock::now() + default_timeout;
    while (printed.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{out, POLLIN, 0};
        // Waiting in steps of 100 ms lets the loop see the deadline. A server that has ended makes
        // poll report a hang-up, and the read then returns 0 and leaves the loop.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) break;
        printed.append(buffer, size_t(n));
    }
    // Nothing the server prints after this is kept; later news of it comes from the log file.
    close(out);
    return printed;
}

std::string temporary_folder() {
    // mkdtemp writes the chosen name over the six X's in place, so the pattern itself becomes the
    // result.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavorn-web-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

StartFailure start_refused(const ServerSetup& setup) {
    std::string folder = temporary_folder(), log_path = folder + "/server.log";
    Launched server = launch(setup, log_path);
    std::string printed = first_line(server.out);
    StartFailure failure;
    int status = 0;
    auto deadline = Clock::now() + default_timeout;
    // Standard output that closed with nothing printed usually means the process is ending, but it
    // may not have become reapable yet; WNOHANG returns 0 until it has.
    while (printed.empty() && waitpid(server.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            // Any text here sends the code below into the branch that kills and reaps, and so
            // leaves exit_code at -1.
            printed = "(still running)";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (printed.empty()) {
        // A death by signal is told as a shell does it: signal 9 gives 128 + 9 = 137.
        failure.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        kill(server.pid, SIGKILL);
        waitpid(server.pid, &status, 0);
    }
    // Read only after the process has been reaped, so its last words are in the log.
    failure.log = read_text(log_path);
    // With an error_code, remove_all reports trouble there instead of throwing, so a failed
    // cleanup does not hide the test's result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return failure;
}

Server::Server(ServerSetup setup) {
    folder_ = temporary_folder();
    log_path_ = folder_ + "/server.log";
    Launched server = launch(setup, log_path_);
    pid_ = server.pid;
    std::string printed = first_line(server.out);
    std::smatch m;
    if (!std::regex_search(printed, m, std::regex("open (http://[^ ]*:([0-9]+)/[^ ]*) in a browser")))
        throw std::runtime_error("kavorn-web did not print its address: \"" + printed + "\"; its log: " + log());
    address_ = m[1];
    port_ = std::stoi(m[2]);
}

Server::~Server() {
    // SIGTERM gives the server five seconds to end in its own way, then SIGKILL ends it. Both
    // paths go through waitpid, so no zombie stays behind in the test process, and the folder goes
    // only after that.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string Server::token() const {
    size_t at = address_.find("#token=");
    // 7 is the length of "#token=", so the token is all that follows it.
    return at == std::string::npos ? "" : address_.substr(at + 7);
}

std::string Server::log() const { return read_text(log_path_); }

pid_t Server::kavorn_pid(int session) const {
    std::smatch m;
    // The match results hold iterators into this string, so it needs a name and must outlive m.
    // The space after the number in the pattern keeps session 1 from matching a line about session
    // 12.
    std::string text = log();
    if (!std::regex_search(text, m, std::regex("session " + std::to_string(session) + " started for [^:]+:[0-9]+: kavorn pid ([0-9]+)")))
        return -1;
    return std::stoi(m[1]);
}

testing::AssertionResult Server::wait_log(std::string_view text, Timeout timeout) const {
    auto deadline = Clock::now() + timeout;
    // The whole log is searched each time, so text written before the call counts at once. To wait
    // for a second occurrence of the same words, a test needs a text that tells the two apart.
    while (log().find(text) == std::string::npos) {
        if (Clock::now() > deadline)
            return testing::AssertionFailure() << "the server never said \"" << text << "\"; its log:\n" << log();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::AssertionSuccess();
}

HttpAnswer http_request(int port, std::string_view method, std::string_view target, Timeout timeout) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    // 11 is Beast's way of writing HTTP/1.1.
    http::request<http::empty_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // The limit is 64 MiB, above Beast's default for a response, so that large files can be
    // fetched.
    parser.body_limit(64u << 20);
    // An answer to HEAD may give a Content-Length with no body behind it; without this the parser
    // would wait for bytes that do not come.
    parser.skip(request.method() == http::verb::head);
    beast::error_code failed;
    // Set once and not renewed, so this one deadline covers connecting, writing and reading
    // together. When it passes, the pending step fails with a timeout error.
    stream.expires_after(timeout);
    // Each step starts the next from its handler, and an error starts nothing more. That leaves
    // the io_context without work, so run returns, with failed telling which way it went.
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), uint16_t(port)), [&](beast::error_code ec) {
        if (ec) return void(failed = ec);
        http::async_write(stream, request, [&](beast::error_code ec, size_t) {
            if (ec) return void(failed = ec);
            http::async_read(stream, buffer, parser, [&](beast::error_code ec, size_t) { failed = ec; });
        });
    });
    io.run();
    if (failed) throw std::runtime_error("GET " + std::string(target) + ": " + failed.message());
    const auto& response = parser.get();
    return {int(response.result_int()), std::string(response[http::field::content_type]),
            std::string(response["Content-Security-Policy"]), response.body()};
}

std::string raw_exchange(int port, std::string_view bytes, Timeout timeout) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    std::string got;
    char chunk[16384];
    // A std::function, because the lambda has to call itself by name. The handlers hold it, chunk
    // and got by reference, which works because run returns before they go out of scope.
    std::function<void()> read_on = [&] {
        stream.async_read_some(asio::buffer(chunk), [&](beast::error_code ec, size_t n) {
            // Appended before the error is looked at, so what arrived is kept. End of file, a
            // reset and the timeout all just stop the reading, and the caller gets what came until
            // then; a failed connection gives an empty string.
            got.append(chunk, n);
            if (!ec) read_on();
        });
    };
    stream.expires_after(timeout);
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), uint16_t(port)), [&](beast::error_code ec) {
        if (ec) return;
        asio::async_write(stream, asio::buffer(bytes), [&](beast::error_code ec, size_t) {
            if (!ec) read_on();
        });
    });
    io.run();
    return got;
}

namespace {

// The session of a process from /proc/PID/stat: the sixth field, after the
// command name in parentheses (which may hold anything, even ") ").  -1 for
// a zombie, which is past signals.
pid_t session_of(const char* pid_text) {
    std::string text = read_text(std::string("/proc/") + pid_text + "/stat");
    // For "12 (a) b) S 1 12 7 ..." the last ')' is the one before S, so the scan reads state S,
    // parent 1, group 12 and session 7. An empty text, from a process that ended meanwhile, holds
    // no ')' and gives -1.
    size_t after_name = text.rfind(')');
    if (after_name == std::string::npos) return -1;
    char state = 0;
    int parent = 0, group = 0, session = 0;
    if (sscanf(text.c_str() + after_name + 1, " %c %d %d %d", &state, &parent, &group, &session) != 4) return -1;
    return state == 'Z' ? -1 : session;
}

}  // namespace

// Every process on the machine is looked at: the server's own way of
// finding a session's processes is what is being checked.
bool session_alive(pid_t leader) {
    // The leader must be a real process id: -1, which kavorn_pid returns for a session not
    // started, is also what session_of answers for a zombie.
    DIR* proc = opendir("/proc");
    if (!proc) throw std::runtime_error("/proc cannot be read");
    bool any = false;
    // Names that begin with a digit are the processes. Once one has matched, the rest are no
    // longer read.
    while (dirent* entry = readdir(proc))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') any = any || session_of(entry->d_name) == leader;
    closedir(proc);
    return any;
}

testing::AssertionResult wait_session_gone(pid_t leader, Timeout timeout) {
    auto deadline = Clock::now() + timeout;
    // Zombies count as gone, so this can succeed before anyone has reaped them.
    while (session_alive(leader)) {
        if (Clock::now() > deadline)
            return testing::AssertionFailure() << "processes of session " << leader << " are still there";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::AssertionSuccess();
}

// ---- the page ----------------------------------------------------------------

struct Page::Impl {
    // Declared before ws, which is built on it and must be destroyed first.
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    // Beast allows one read at a time on a stream, and reading keeps pump from starting a second.
    // Once ended is set, no further read is started.
    bool is_open = false, reading = false, ended = false;
    int refused = 0, code = 0;
    // held keeps the bytes of a character whose rest has not yet arrived, from one binary frame to
    // the next.
    std::string reason, held;
    std::vector<std::string> texts;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;

    void start_read() {
        reading = true;
        ws.async_read(buffer, [this](beast::error_code ec, size_t) {
            reading = false;
            if (ec) {
                // Any error ends the page, but code and reason are filled only when a close frame
                // came; a connection that just broke leaves code at 0.
                ended = true;
                if (ec == websocket::error::closed) {
                    code = ws.reason().code;
                    reason = std::string(ws.reason().reason.c_str());
                }
                return;
            }
            std::string data = beast::buffers_to_string(buffer.data());
            // async_read appends to the buffer, so without this the next message would begin with
            // the old one.
            buffer.consume(buffer.size());
            if (ws.got_text()) {
                texts.push_back(data);
            } else {
                held += data;
                // If a frame ends in E2 95, both bytes stay in held and are not written; when the
                // next frame begins with 94, all three go to the terminal in one write.
                size_t keep = incomplete_tail(held);
                vterm_input_write(vt, held.data(), held.size() - keep);
                held.erase(0, held.size() - keep);
            }
            start_read();
        });
    }

    void pump() {
        if (is_open && !reading && !ended) start_read();
        // A run that came to the end of its work leaves the io_context stopped, and run_for would
        // then return at once without this.
        io.restart();
        io.run_for(pump_slice);
    }
};

Page::Page(int port, Handshake handshake) : impl_(std::make_unique<Impl>()) {
    Impl& p = *impl_;
    p.vt = vterm_new(25, 80);
    // The terminal must read UTF-8, since start_read divides the bytes at the borders of UTF-8
    // characters.
    vterm_set_utf8(p.vt, 1);
    p.screen = vterm_obtain_screen(p.vt);
    vterm_screen_reset(p.screen, 1);
    std::string host = handshake.host.empty() ? "127.0.0.1:" + std::to_string(port) : handshake.host;
    std::string origin = handshake.origin.empty() ? "http://" + host : handshake.origin;
    beast::get_lowest_layer(p.ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), uint16_t(port)));
    // The decorator is run on the upgrade request as it is built, so it has to be set before the
    // handshake starts.
    p.ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
        if (origin != "-") request.set(http::field::origin, origin);
    }));
    // The asynchronous handshake, as only it hands back a refusal's response.
    websocket::response_type response;
    beast::error_code ec;
    bool done = false;
    p.ws.async_handshake(response, host, handshake.target, [&](beast::error_code e) {
        ec = e;
        done = true;
    });
    auto deadline = Clock::now() + default_timeout;
    while (!done && Clock::now() < deadline) p.pump();
    if (!done) throw std::runtime_error("no answer to the WebSocket handshake");
    // With ended set and is_open still false, pump starts no read on this page and wait_closed
    // succeeds at once.
    if (ec) {
        p.refused = response.result_int();
        p.ended = true;
        return;
    }
    p.is_open = true;
}

Page::~Page() {
    // The pending read's handler writes to vt, but handlers run only inside pump, and none is
    // called after this point.
    beast::error_code ignored;
    beast::get_lowest_layer(impl_->ws).socket().close(ignored);
    vterm_free(impl_->vt);
}

bool Page::open() const { return impl_->is_open; }
int Page::refused_status() const { return impl_->refused; }

std::string Page::row(int r) const {
    std::string text;
    for (int c = 0; c < 80; c++) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(impl_->screen, VTermPos{r - 1, c}, &cell);
        // The right half of a double-width character is marked -1; its text came with the left
        // half.
        if (cell.chars[0] == uint32_t(-1)) continue;
        // A cell never written becomes a blank, which keeps the text after it in its column.
        if (cell.chars[0] == 0) text += ' ';
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++) append_utf8(text, cell.chars[i]);
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Page::screen_dump() const {
    std::string dump;
    for (int r = 1; r <= 25; r++) dump += (r < 10 ? " " : "") + std::to_string(r) + "|" + row(r) + "\n";
    return dump;
}

const std::vector<std::string>& Page::messages() const { return impl_->texts; }

std::vector<std::string> Page::messages_of(std::string_view type) const {
    std::vector<std::string> found;
    // Relies on type being the first field of a message. The closing quote makes the match whole,
    // so "end" does not find a type that merely begins with it.
    std::string mark = "{\"type\":\"" + std::string(type) + "\"";
    for (const std::string& m : impl_->texts)
        if (m.starts_with(mark)) found.push_back(m);
    return found;
}

bool Page::closed() const { return impl_->ended; }
int Page::close_code() const { return impl_->code; }
const std::string& Page::close_reason() const { return impl_->reason; }

testing::AssertionResult Page::wait_until(const std::function<bool()>& done, std::string_view what,
                                          Timeout timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Looked at before the deadline, so a condition that already holds passes with no pumping,
        // and one met during the last pump still counts.
        if (done()) return testing::AssertionSuccess();
        if (Clock::now() > deadline)
            return testing::AssertionFailure() << "gave up waiting for " << what << "; the page shows:\n"
                                               << screen_dump() << (impl_->ended ? "(the socket is closed)\n" : "");
        impl_->pump();
    }
}

testing::AssertionResult Page::wait_row_contains(int r, std::string_view text, Timeout timeout) {
    return wait_until([&] { return row(r).find(text) != std::string::npos; },
                      "row " + std::to_string(r) + " to hold \"" + std::string(text) + "\"", timeout);
}

testing::AssertionResult Page::wait_closed(Timeout timeout) {
    return wait_until([&] { return impl_->ended; }, "the server to close the socket", timeout);
}

void Page::type(std::string_view keys) {
    impl_->ws.binary(true);
    beast::error_code ec;
    // A write error is dropped here; a lost connection shows through closed() once the page has
    // been pumped.
    impl_->ws.write(asio::buffer(keys.data(), keys.size()), ec);
}

bool Page::send_frame(size_t bytes) {
    Impl& p = *impl_;
    // Otherwise Beast may split a large message into several frames. The setting stays for what
    // this page sends later.
    p.ws.auto_fragment(false);
    p.ws.binary(true);
    std::string payload(bytes, '1');
    bool written = false, done = false;
    p.ws.async_write(asio::buffer(payload), [&](beast::error_code ec, size_t) {
        written = !ec;
        done = true;
    });
    auto deadline = Clock::now() + default_timeout;
    while (!done && Clock::now() < deadline) p.pump();
    // Closing the socket makes the stuck write finish with an error. The loop after it must run
    // until the handler has been called, because that handler refers to payload, written and done
    // on this stack.
    if (!done) beast::get_lowest_layer(p.ws).socket().close();
    while (!done) p.pump();
    // True means the whole frame was handed to the connection, not that the server accepted it.
    return written;
}

void Page::close() {
    Impl& p = *impl_;
    bool done = false;
    // Pumped rather than written blocking, so a read already under way goes on while the server's
    // answer to the close is awaited.
    p.ws.async_close(websocket::close_code::going_away, [&](beast::error_code) { done = true; });
    auto deadline = Clock::now() + default_timeout;
    while (!done && Clock::now() < deadline) p.pump();
}

void Page::drop() {
    beast::error_code ignored;
    // The next pump sees the read fail and sets ended, with code left at 0.
    beast::get_lowest_layer(impl_->ws).socket().close(ignored);
}

// ---- the server's messages ----------------------------------------------------

double number_field(const std::string& message, std::string_view name) {
    std::smatch m;
    // Takes the first match anywhere in the text. The name goes into the pattern as it is, so it
    // must hold no characters special to a regex.
    if (!std::regex_search(message, m, std::regex("\"" + std::string(name) + "\":(-?[0-9.]+)")))
        throw std::runtime_error("no number \"" + std::string(name) + "\" in " + message);
    return std::stod(m[1]);
}

std::string string_field(const std::string& message, std::string_view name) {
    std::string mark = "\"" + std::string(name) + "\":\"";
    size_t at = message.find(mark);
    if (at == std::string::npos) throw std::runtime_error("no string \"" + std::string(name) + "\" in " + message);
    std::string text;
    // Stops at the first quote without a backslash before it. A backslash and the character after
    // it are taken together below, so an escaped quote does not end the string.
    for (size_t i = at + mark.size(); i < message.size() && message[i] != '"'; i++) {
        if (message[i] != '\\') {
            text += message[i];
            continue;
        }
        char e = message[++i];
        switch (e) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'f': text += '\f'; break;
        case 'u': text += char(std::stoi(message.substr(i + 1, 4), nullptr, 16)); i += 4; break;
        // Quote, backslash and slash stand for themselves after a backslash.
        default: text += e;
        }
    }
    return text;
}

}  // namespace web_test
