// The server's tests: a kavorn-web started for one test, and a page's side
// of a session as a browser tab would hold it, its terminal bytes read
// through libvterm so a test reads rows as the page shows them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace web_test {

using Timeout = std::chrono::milliseconds;
constexpr Timeout default_timeout{10000};

// How a test starts kavorn-web: with the shipped stations folder (unless
// `arguments` names another), listening where `listen` says.
struct ServerSetup {
    std::vector<std::string> arguments{};
    std::string listen = "127.0.0.1:0";
    std::string folder{};                    // where it starts; empty: the test's own
    std::vector<std::string> environment{};  // NAME=VALUE, set or replaced
    long open_files = 0;                     // its RLIMIT_NOFILE, soft and hard; 0: ours
};

// A kavorn-web that did not start serving: its exit status and standard error.
struct StartFailure {
    int exit_code = -1;  // -1: it printed an address, or ran on, and was stopped
    std::string log;
};
StartFailure start_refused(const ServerSetup& setup);

// kavorn-web started and serving.  Stopped with SIGTERM and reaped at the end.
class Server {
public:
    explicit Server(ServerSetup setup = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    const std::string& address() const { return address_; }  // as printed
    std::string token() const;                               // from the address, "" when none
    std::string log() const;                                 // its standard error so far
    // The kavorn pid of session n, from the log; -1 when it has not started.
    pid_t kavorn_pid(int session) const;
    testing::AssertionResult wait_log(std::string_view text, Timeout timeout = default_timeout) const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string address_, log_path_, folder_;
};

// One HTTP request on a connection of its own.
struct HttpAnswer {
    int status = 0;
    std::string content_type, policy;  // Content-Type, Content-Security-Policy
    std::string body;
};
// Gives up with an exception after `timeout`.
HttpAnswer http_request(int port, std::string_view method, std::string_view target, Timeout timeout = default_timeout);
// The bytes as written, and all the server sends back until it closes (or the timeout).
std::string raw_exchange(int port, std::string_view bytes, Timeout timeout = default_timeout);

// Whether any process of the session led by `leader` is alive.
bool session_alive(pid_t leader);
testing::AssertionResult wait_session_gone(pid_t leader, Timeout timeout = default_timeout);

struct Handshake {
    std::string target = "/session";
    std::string host;    // empty: 127.0.0.1:PORT
    std::string origin;  // empty: http://HOST; "-" sends none
};

class Page {
public:
    Page(int port, Handshake handshake = {});
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    bool open() const;
    int refused_status() const;  // the HTTP status of a refused upgrade, 0 when accepted

    // ---- what the server sent
    std::string row(int r) const;  // 1-based, trailing blanks trimmed
    std::string screen_dump() const;
    const std::vector<std::string>& messages() const;  // the text frames
    std::vector<std::string> messages_of(std::string_view type) const;
    bool closed() const;
    int close_code() const;  // 0: the connection ended without a close frame
    const std::string& close_reason() const;

    // ---- waiting: the socket is read meanwhile
    testing::AssertionResult wait_until(const std::function<bool()>& done, std::string_view what,
                                        Timeout timeout = default_timeout);
    testing::AssertionResult wait_row_contains(int r, std::string_view text, Timeout timeout = default_timeout);
    testing::AssertionResult wait_closed(Timeout timeout = default_timeout);

    // ---- what the page sends
    void type(std::string_view keys);  // one binary frame
    bool send_frame(size_t bytes);     // one frame of that size, written to the end or a failure
    void close();                      // the tab closes the socket properly
    void drop();                       // the tab vanishes: the connection ends without a close

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A JSON number field of one of the server's messages ("at", "hz", "exit").
double number_field(const std::string& message, std::string_view name);
// A JSON string field, unescaped.
std::string string_field(const std::string& message, std::string_view name);

}  // namespace web_test
