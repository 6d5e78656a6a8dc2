// One browser tab's kavorn.  Four flows run side by side on the server's
// thread: the page's keys into the pseudo-terminal, the terminal's bytes to
// the page, the sound events FIFO to the page as tone messages, and each
// connection to the printer socket to the page as one print-out.  Whatever
// reaches the page goes through one queue, since a WebSocket takes one write
// at a time.
//
// The program's end closes the socket with its words; the socket's end
// hangs up the session: SIGHUP to every process in it, SIGKILL to what is
// left after a grace, unless SIGCHLD shows the last of them gone before.
// The leader is reaped only after that, so that its zombie keeps the
// session's id from being reused while the sweep runs.
#include "web/server/server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "web/server/child.h"
#include "web/server/messages.h"

extern char** environ;

namespace web {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::awaitable;
using error_code = boost::system::error_code;
using local = asio::local::stream_protocol;
using namespace std::chrono_literals;

auto failing(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

constexpr size_t frame_limit = 64 * 1024;       // from the page
constexpr size_t outbox_high = 1 << 20;         // the terminal waits for the page beyond this
constexpr size_t most_job_bytes = 64u << 20;    // a print-out larger is refused
constexpr size_t longest_tone_line = 64;
constexpr auto hang_up_grace = 2s;              // SIGHUP to SIGKILL
constexpr auto output_grace = 500ms;            // the terminal's last bytes after the program's end
constexpr auto last_job_grace = 2s;             // a print-out the program finished as it ended

enum class Kind { binary, text, close };

struct Outgoing {
    Kind kind;
    std::string bytes;
    websocket::close_code code = websocket::close_code::normal;
};

struct Session {
    Session(WebSocket socket, asio::any_io_executor ex)
        : ws(std::move(socket)), terminal(ex), tones(ex), printer(ex), exit_wake(ex), drain_wake(ex), grace(ex),
          output_timer(ex) {}
    long number = 0;
    WebSocket ws;
    asio::posix::stream_descriptor terminal;  // the master side
    asio::posix::stream_descriptor tones;     // the sound FIFO, read (and held open for writing)
    local::acceptor printer;
    asio::steady_timer exit_wake, drain_wake;  // cancelled when what they wait for comes
    asio::steady_timer grace, output_timer;
    pid_t pid = -1;
    std::optional<int> status;  // the leader's wait status, once it has exited
    bool hung_up = false;       // the page is gone: the session ends
    bool closing = false;       // the close frame is queued: nothing more to the page
    bool terminal_done = false;
    bool released = false;
    std::deque<Outgoing> outbox;
    size_t outbox_bytes = 0;
    bool writing = false;
    int jobs_done = 0, jobs_reading = 0;
    std::string tone_pending;
    std::string fifo_path, socket_path;
};

using SessionPtr = std::shared_ptr<Session>;

std::map<pid_t, SessionPtr> sessions;  // by leader, until it is reaped
long sessions_started;

// One writer at a time: send() marks it running before it is spawned, as
// co_spawn starts it only later.
awaitable<void> write_outbox(SessionPtr s) {
    while (!s->outbox.empty()) {
        Outgoing message = std::move(s->outbox.front());
        s->outbox.pop_front();
        s->outbox_bytes -= message.bytes.size();
        error_code ec;
        if (message.kind == Kind::close) {
            co_await s->ws.async_close(websocket::close_reason(message.code, message.bytes), failing(ec));
        } else {
            s->ws.text(message.kind == Kind::text);
            co_await s->ws.async_write(asio::buffer(message.bytes), failing(ec));
        }
        if (s->outbox_bytes < outbox_high) s->drain_wake.cancel();
        if (ec) {
            s->outbox.clear();
            s->outbox_bytes = 0;
            s->closing = true;
        }
    }
    s->writing = false;
    s->drain_wake.cancel();
}

void send(const SessionPtr& s, Outgoing message) {
    if (s->closing || s->hung_up) return;
    if (message.kind == Kind::close) s->closing = true;
    s->outbox_bytes += message.bytes.size();
    s->outbox.push_back(std::move(message));
    if (s->writing) return;
    s->writing = true;
    asio::co_spawn(s->ws.get_executor(), write_outbox(s), asio::detached);
}

void remove_files(const Session& s) {
    unlink(s.fifo_path.c_str());
    unlink(s.socket_path.c_str());
}

// The session's processes are gone (or were given their SIGKILL): reap the
// leader, say so, and give the slot back.
void release(const SessionPtr& s) {
    if (s->released) return;  // the grace ran out as its last process ended
    s->released = true;
    int ignored;
    while (waitpid(s->pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    log_line("session " + std::to_string(s->number) + " ended: " + end_words(*s->status));
    sessions.erase(s->pid);
    s->grace.cancel();
    error_code ec;
    s->tones.close(ec);
    s->printer.close(ec);
    remove_files(*s);
}

void after_grace(const SessionPtr& s, bool and_release) {
    s->grace.expires_after(hang_up_grace);
    s->grace.async_wait([s, and_release](error_code ec) {
        if (ec) return;  // set again
        signal_session(s->pid, SIGKILL);
        if (and_release) release(s);
    });
}

void leader_exited(const SessionPtr& s) {
    s->exit_wake.cancel();
    // A program still holding the terminal must not keep the end from the page.
    s->output_timer.expires_after(output_grace);
    s->output_timer.async_wait([s](error_code ec) {
        if (!ec && !s->terminal_done) s->terminal.cancel(ec);
    });
    if (signal_session(s->pid, SIGHUP))
        after_grace(s, true);
    else
        release(s);
}

void hang_up(const SessionPtr& s) {
    if (s->hung_up) return;
    s->hung_up = true;
    s->outbox.clear();
    s->outbox_bytes = 0;
    error_code ec;
    s->terminal.close(ec);  // the kernel's hangup for those who read the terminal
    if (s->status) return;  // the sweep is under way
    signal_session(s->pid, SIGHUP);
    after_grace(s, false);
}

void take_tone_lines(const SessionPtr& s) {
    std::string& pending = s->tone_pending;
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string message;
        if (tone_message(std::string_view(pending).substr(start, end - start), message))
            send(s, {Kind::text, std::move(message)});
    }
    pending.erase(0, start);
    if (pending.size() > longest_tone_line) pending.clear();  // not ours
}

// What the sink wrote just before the program ended.
void take_last_tones(const SessionPtr& s) {
    if (!s->tones.is_open()) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(s->tones.native_handle(), buffer, sizeof buffer)) > 0) s->tone_pending.append(buffer, size_t(n));
    take_tone_lines(s);
}

awaitable<void> wait_on(asio::steady_timer& timer, std::chrono::milliseconds limit) {
    timer.expires_after(limit);
    error_code ec;
    co_await timer.async_wait(failing(ec));
}

awaitable<void> terminal_to_page(SessionPtr s) {
    std::string buffer(16384, '\0');
    for (;;) {
        error_code ec;
        size_t n = co_await s->terminal.async_read_some(asio::buffer(buffer), failing(ec));
        if (n > 0) send(s, {Kind::binary, buffer.substr(0, n)});
        if (ec) break;  // EIO: every holder of the terminal has closed it
        while (s->outbox_bytes > outbox_high && !s->hung_up) co_await wait_on(s->drain_wake, 1000ms);
    }
    s->terminal_done = true;
    while (!s->status && !s->hung_up) co_await wait_on(s->exit_wake, 1000ms);
    if (s->hung_up) co_return;
    auto deadline = std::chrono::steady_clock::now() + last_job_grace;
    while (s->jobs_reading > 0 && std::chrono::steady_clock::now() < deadline) co_await wait_on(s->exit_wake, 10ms);
    take_last_tones(s);
    send(s, {Kind::text, end_message(*s->status)});
    send(s, {Kind::close, end_words(*s->status), websocket::close_code::normal});
}

awaitable<void> tones_to_page(SessionPtr s) {
    char buffer[4096];
    for (;;) {
        error_code ec;
        size_t n = co_await s->tones.async_read_some(asio::buffer(buffer), failing(ec));
        s->tone_pending.append(buffer, n);
        take_tone_lines(s);
        if (ec) break;
    }
}

awaitable<void> read_print_job(SessionPtr s, local::socket job) {
    s->jobs_reading++;
    std::string bytes;
    char buffer[16384];
    bool too_big = false;
    for (;;) {
        error_code ec;
        size_t n = co_await job.async_read_some(asio::buffer(buffer), failing(ec));
        bytes.append(buffer, n);
        if (ec) break;
        if (bytes.size() > most_job_bytes) {
            too_big = true;
            break;
        }
    }
    s->jobs_reading--;
    s->exit_wake.cancel();
    if (too_big)  // closed unread: the program sees a printer fault
        log_line("session " + std::to_string(s->number) + ": a print-out over " +
                 std::to_string(most_job_bytes >> 20) + " MB refused");
    else if (!bytes.empty())
        send(s, {Kind::text, print_message(++s->jobs_done, bytes)});
}

awaitable<void> prints_to_page(SessionPtr s) {
    for (;;) {
        local::socket job(s->ws.get_executor());
        error_code ec;
        co_await s->printer.async_accept(job, failing(ec));
        if (ec) break;
        asio::co_spawn(s->ws.get_executor(), read_print_job(s, std::move(job)), asio::detached);
    }
}

awaitable<void> page_to_terminal(SessionPtr s) {
    beast::flat_buffer buffer;
    for (;;) {
        error_code ec;
        co_await s->ws.async_read(buffer, failing(ec));
        if (ec == websocket::error::message_too_big)
            log_line("session " + std::to_string(s->number) + ": the page sent a frame over " +
                     std::to_string(frame_limit / 1024) + " KB; closed with 1009");
        if (ec == beast::error::timeout)
            log_line("session " + std::to_string(s->number) + ": the page did not answer a ping; closed");
        if (ec) break;
        // Keys for a program that has ended go nowhere.
        if (!s->status && s->terminal.is_open()) co_await asio::async_write(s->terminal, buffer.data(), failing(ec));
        buffer.clear();
    }
    hang_up(s);
}

// The session's sound FIFO and printer socket, in the server's own folder;
// the files made are named in the session, to be removed whatever comes.
bool make_devices(Session& s, const Config& config, std::string& why) {
    std::string socket_path = printer_socket_path(config.private_dir, s.number);
    if (socket_path.size() >= socket_path_room) {
        why = "its printer socket " + socket_path + " would be a path of " + std::to_string(socket_path.size()) +
              " bytes, and a socket's path holds at most " + std::to_string(socket_path_room - 1) +
              " (a shorter TMPDIR will do)";
        return false;
    }
    s.fifo_path = config.private_dir + "/" + std::to_string(s.number) + ".sound";
    if (mkfifo(s.fifo_path.c_str(), 0600) != 0) {
        why = s.fifo_path + ": " + strerror(errno);
        return false;
    }
    // Read and write: the FIFO never reads as ended while the sink comes and goes.
    int fd = open(s.fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = s.fifo_path + ": " + strerror(errno);
        return false;
    }
    s.tones.assign(fd);
    error_code ec;
    s.socket_path = socket_path;
    s.printer.open(local(), ec);
    if (!ec) s.printer.bind(local::endpoint(s.socket_path), ec);
    if (!ec) s.printer.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        why = s.socket_path + ": " + ec.message();
        return false;
    }
    return true;
}

bool leads_a_session(pid_t pid) { return sessions.count(pid) != 0; }

}  // namespace

int live_sessions() { return static_cast<int>(sessions.size()); }

std::string printer_socket_path(const std::string& private_dir, long session) {
    return private_dir + "/" + std::to_string(session) + ".printer";
}

void log_line(const std::string& text) { std::cerr << "kavorn-web: " << text << std::endl; }

awaitable<void> run_session(WebSocket ws, const Config& config, std::string peer) {
    auto ex = ws.get_executor();
    auto s = std::make_shared<Session>(std::move(ws), ex);
    s->number = config.first_session + sessions_started++;
    s->ws.read_message_max(frame_limit);
    s->ws.binary(true);
    std::string why;
    Child child;
    bool started = false;
    try {
        started = make_devices(*s, config, why);
        if (started) {
            ChildSetup setup{config.bin_dir + "/kavorn", config.stations,
                             child_environment(environ, config.bin_dir, config.stations, s->fifo_path,
                                               s->socket_path)};
            started = start_child(setup, child, why);
        }
    } catch (const std::exception& failure) {
        why = failure.what();
    }
    if (!started) {
        log_line("session " + std::to_string(s->number) + " for " + peer + " could not start: " + why);
        remove_files(*s);
        error_code ec;
        co_await s->ws.async_close(
            websocket::close_reason(websocket::close_code::internal_error,
                                    "Kavorn could not be started here; the server's log says why."),
            failing(ec));
        co_return;
    }
    s->pid = child.pid;
    s->terminal.assign(child.master);
    sessions[s->pid] = s;
    log_line("session " + std::to_string(s->number) + " started for " + peer + ": kavorn pid " +
             std::to_string(s->pid));
    asio::co_spawn(ex, terminal_to_page(s), asio::detached);
    asio::co_spawn(ex, tones_to_page(s), asio::detached);
    asio::co_spawn(ex, prints_to_page(s), asio::detached);
    co_await page_to_terminal(s);
}

void reap_sessions() {
    reap_orphans(leads_a_session);
    std::vector<SessionPtr> ended, swept;
    for (auto& [pid, s] : sessions) {
        if (s->status) {
            // Its last process may be what has just ended.
            if (!signal_session(pid, 0)) swept.push_back(s);
            continue;
        }
        siginfo_t info{};
        // WNOWAIT: the zombie stays until the sweep is done.
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid) continue;
        s->status = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : W_EXITCODE(0, info.si_status);
        ended.push_back(s);
    }
    for (const SessionPtr& s : swept) release(s);
    for (const SessionPtr& s : ended) leader_exited(s);
}

void end_sessions() {
    for (auto& [pid, s] : sessions) {
        signal_session(pid, SIGKILL);
        int ignored;
        waitpid(pid, &ignored, 0);
        remove_files(*s);
    }
    sessions.clear();
}

void hang_up_all() {
    std::vector<SessionPtr> all;
    for (auto& [pid, s] : sessions) all.push_back(s);
    for (const SessionPtr& s : all) {
        send(s, {Kind::close, "kavorn-web is stopping.", websocket::close_code::going_away});
        signal_session(s->pid, SIGHUP);
        after_grace(s, false);
    }
}

}  // namespace web
