// The server's two halves: server.cpp answers HTTP and decides who gets a
// session, session.cpp runs one.  Both on one thread (asio's io_context),
// so nothing here needs a lock.
#pragma once

#include <utility>  // before asio: its awaitable needs std::exchange

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <sys/un.h>

#include <string>

#include "web/server/options.h"

namespace web {

// Fixed at start.
struct Config {
    Options options;
    std::string token;        // empty: none needed
    std::string bin_dir;      // kavorn and kavorn-cmd are here
    std::string stations;     // absolute
    std::string data_dir;     // what the stations near a place are computed with
    std::string private_dir;  // the sessions' sound FIFOs and printer sockets, ours alone
    long first_session = 1;   // the number the first session is given
};

using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// Serves until SIGINT, SIGTERM or SIGHUP; the exit code.
int run_server(const Config& config);

// ---- session.cpp
int live_sessions();
// The longest of a session's device paths, its printer socket's: a Unix
// socket's path has room for this many bytes, its terminating zero included.
std::string printer_socket_path(const std::string& private_dir, long session);
constexpr size_t socket_path_room = sizeof(sockaddr_un{}.sun_path);
// The socket is open and admitted; returns when the page has gone.
boost::asio::awaitable<void> run_session(WebSocket ws, const Config& config, std::string peer);
void reap_sessions();   // on SIGCHLD
void hang_up_all();     // the server is stopping
void end_sessions();    // it has stopped: what is left is killed, while the io_context still lives

// What the server tells on standard error, one line each.
void log_line(const std::string& text);

}  // namespace web
