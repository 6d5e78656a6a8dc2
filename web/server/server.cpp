// HTTP for the page's files, and the door to a session: a WebSocket upgrade
// on /session from the page's own origin, with the token where one is
// needed, while a slot is free.
#include "web/server/server.h"

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <list>

#include "web/server/access.h"
#include "web/server/child.h"
#include "web/server/descriptors.h"
#include "web/server/near.h"
#include "web/server/page.h"

namespace web {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::awaitable;
using asio::ip::tcp;
using error_code = boost::system::error_code;
using namespace std::chrono_literals;

// Makes a co_await report failure through ec instead of throwing. ec is held by reference, so it
// must live in the waiting coroutine's frame.
auto failing(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

constexpr auto request_time = 30s;  // to send a request's header
constexpr size_t header_limit = 16 * 1024;
constexpr auto stop_grace = 3s;
constexpr auto accept_pause = 100ms;  // out of descriptors

using Request = http::request<http::empty_body>;
using Response = http::response<http::string_body>;

// Set once, by stop_on_signal. An upgrade already in its handshake at that moment sees it and
// starts no session.
bool stopping;

// The connections that are not (yet) a session, oldest first: past the most
// that may wait, a new one closes the oldest, so that idle sockets or
// requests sent by halves cannot take every descriptor.
struct WaitingPlace;
struct Waiting {
    std::list<WaitingPlace*> oldest_first;
    size_t most = 1;
    bool short_of_descriptors = false;  // told once until an accept works again
};
Waiting waiting;

// A connection's place in the line, held for as long as it waits; `socket`
// follows it into its WebSocket.
struct WaitingPlace {
    explicit WaitingPlace(tcp::socket& taken)
        : socket(&taken), at(waiting.oldest_first.insert(waiting.oldest_first.end(), this)) {}
    ~WaitingPlace() { leave(); }
    WaitingPlace(const WaitingPlace&) = delete;
    WaitingPlace& operator=(const WaitingPlace&) = delete;
    void leave() {
        if (listed) waiting.oldest_first.erase(at);
        listed = false;
    }
    tcp::socket* socket;
    std::list<WaitingPlace*>::iterator at;
    bool listed = true;
};

void close_oldest_waiting() {
    WaitingPlace* oldest = waiting.oldest_first.front();
    oldest->leave();
    error_code ec;
    oldest->socket->close(ec);  // what it waits on ends with operation_aborted
}

Response answer(const Request& request, http::status status, std::string_view type, std::string body) {
    Response response{status, request.version()};
    response.set(http::field::server, "kavorn-web");
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-cache");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.set("Content-Security-Policy", page_policy);
    response.keep_alive(request.keep_alive());
    // Taken before the body is moved, and for HEAD too, which so reports the length that GET would
    // send.
    response.content_length(body.size());
    if (request.method() != http::verb::head) response.body() = std::move(body);
    return response;
}

Response plain(const Request& request, http::status status, std::string words) {
    return answer(request, status, "text/plain; charset=utf-8", std::move(words) + "\n");
}

Response page_answer(const Request& request) {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        Response response = plain(request, http::status::method_not_allowed, "Only GET and HEAD are answered here.");
        response.set(http::field::allow, "GET, HEAD");
        return response;
    }
    const PageFile* file = page_file(target_path(request.target()));
    if (!file) return plain(request, http::status::not_found, "No such page here.");
    return answer(request, http::status::ok, file->type, file->bytes);
}

// GET /near's JSON, once a worker has it.
awaitable<Response> near_response(const Request& request, const Config& config, const std::string& peer) {
    NearRequest asked{std::string(request.method_string()), std::string(request.target()),
                      std::string(request[http::field::host]), std::string(request[http::field::origin]),
                      std::string(request["Sec-Fetch-Site"]), peer};
    JsonAnswer json = co_await answer_near(asked, config);
    Response response = answer(request, http::status(json.status), "application/json; charset=utf-8",
                               std::move(json.body));
    if (json.status == 405) response.set(http::field::allow, "GET, HEAD");
    co_return response;
}

awaitable<void> refuse(beast::tcp_stream& stream, const Request& request, http::status status, std::string words) {
    Response response = plain(request, status, std::move(words));
    // A refused upgrade ends the connection: serve_connection has given the stream away and reads
    // no further request from it.
    response.keep_alive(false);
    error_code ec;
    co_await http::async_write(stream, response, failing(ec));
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// A close frame has room for 123 bytes of words, so keep them short.
awaitable<void> close_with(WebSocket& ws, websocket::close_code code, const std::string& words) {
    error_code ec;
    co_await ws.async_close(websocket::close_reason(code, words), failing(ec));
}

awaitable<void> upgrade(beast::tcp_stream stream, Request request, const Config& config, std::string peer,
                        WaitingPlace& place) {
    if (target_path(request.target()) != "/session")
        co_return co_await refuse(stream, request, http::status::not_found, "No such page here.");
    std::string host(request[http::field::host]), origin(request[http::field::origin]);
    // No token: a page reached through any name but a loopback one (a DNS
    // name rebound to 127.0.0.1) must not get in either.
    if (config.token.empty() && !host_is_loopback(host)) {
        log_line("refused a session for " + peer + ": the host \"" + host + "\" is not a loopback name");
        co_return co_await refuse(stream, request, http::status::forbidden,
                                  "Sessions are served only under a loopback name such as 127.0.0.1.");
    }
    if (!origin_is_own(origin, host)) {
        log_line("refused a session for " + peer + ": the page came from \"" + origin + "\"");
        co_return co_await refuse(stream, request, http::status::forbidden,
                                  "Sessions are only for the page that this server gives out.");
    }
    WebSocket ws(std::move(stream));
    place.socket = &beast::get_lowest_layer(ws).socket();
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "kavorn-web"); }));
    // A tab left open on a list answers the pings and stays; a peer gone
    // without a word (a laptop's lid shut) does not, and frees its slot.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = 2 * std::chrono::seconds(config.options.ping_seconds);  // a ping at half of it
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    error_code ec;
    co_await ws.async_accept(request, failing(ec));
    if (ec) co_return;
    if (!config.token.empty() && !token_matches(query_value(request.target(), "token"), config.token)) {
        log_line("refused a session for " + peer + ": no token or a wrong one");
        co_return co_await close_with(ws, websocket::close_code::policy_error,
                                      "This server wants its access token: open the address it printed, "
                                      "#token part and all.");
    }
    if (stopping || live_sessions() >= config.options.max_sessions) {
        log_line("refused a session for " + peer + ": all " + std::to_string(config.options.max_sessions) +
                 " are in use");
        co_return co_await close_with(ws, websocket::close_code::try_again_later,
                                      "All " + std::to_string(config.options.max_sessions) +
                                          " sessions are in use. Close one, or try again later.");
    }
    place.leave();
    co_await run_session(std::move(ws), config, peer);
}

awaitable<void> serve_connection(tcp::socket socket, const Config& config) {
    error_code ec;
    tcp::endpoint remote = socket.remote_endpoint(ec);
    std::string peer = remote.address().to_string() + ":" + std::to_string(remote.port());
    beast::tcp_stream stream(std::move(socket));
    WaitingPlace place(stream.socket());
    beast::flat_buffer buffer;
    for (;;) {
        stream.expires_after(request_time);
        http::request_parser<http::empty_body> parser;
        parser.header_limit(header_limit);
        co_await http::async_read(stream, buffer, parser, failing(ec));
        if (ec) break;
        Request request = parser.release();
        if (websocket::is_upgrade(request)) {
            stream.expires_never();
            co_return co_await upgrade(std::move(stream), std::move(request), config, peer, place);
        }
        Response response;
        if (target_path(request.target()) == "/near")
            response = co_await near_response(request, config, peer);
        else
            response = page_answer(request);
        stream.expires_after(request_time);
        co_await http::async_write(stream, response, failing(ec));
        if (ec || !response.keep_alive()) break;
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// What goes wrong in one connection ends it alone, and is told.
void log_failure(const std::exception_ptr& failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& what) {
        log_line(std::string("a connection failed: ") + what.what());
    } catch (...) {
        log_line("a connection failed");
    }
}

bool out_of_descriptors(const error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
           ec == errc::no_buffer_space || ec == errc::not_enough_memory;
}

// Out of descriptors all the same (the system's may run out, or the
// sessions' print-outs take more): fewer connections wait from now on, so
// that a session has room to start, and the next accept waits a moment
// rather than spin on the same error.
awaitable<void> make_descriptors_free(tcp::acceptor& acceptor, const error_code& ec) {
    size_t before = waiting.oldest_first.size();
    size_t keep = before > size_t(descriptors_to_start_a_session) ? before - descriptors_to_start_a_session : 0;
    while (waiting.oldest_first.size() > keep) close_oldest_waiting();
    waiting.most = std::max(fewest_waiting, std::min(waiting.most, keep));
    if (!waiting.short_of_descriptors)
        log_line("out of descriptors (" + ec.message() + "): " + std::to_string(before - keep) +
                 " waiting connections closed, at most " + std::to_string(waiting.most) + " wait from now on");
    waiting.short_of_descriptors = true;
    asio::steady_timer pause(acceptor.get_executor());
    pause.expires_after(accept_pause);
    error_code ignored;
    co_await pause.async_wait(failing(ignored));
}

awaitable<void> accept_connections(tcp::acceptor& acceptor, const Config& config) {
    for (;;) {
        error_code ec;
        tcp::socket socket = co_await acceptor.async_accept(failing(ec));
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) break;
        if (out_of_descriptors(ec)) co_await make_descriptors_free(acceptor, ec);
        if (ec) continue;  // or a connection reset before we took it
        waiting.short_of_descriptors = false;
        while (waiting.oldest_first.size() >= waiting.most) close_oldest_waiting();
        asio::co_spawn(acceptor.get_executor(), serve_connection(std::move(socket), config), log_failure);
    }
}

awaitable<void> reap_on_sigchld(asio::signal_set& children) {
    for (;;) {
        error_code ec;
        co_await children.async_wait(failing(ec));
        if (ec) break;
        // Several children ending close together may raise a single SIGCHLD, so this looks through
        // all the sessions, not for one child.
        reap_sessions();
    }
}

// Every session is hung up; the server ends once they are gone, or after a grace.
awaitable<void> stop_on_signal(asio::signal_set& signals, tcp::acceptor& acceptor, asio::io_context& io) {
    error_code ec;
    // Waited for once: a second signal neither hastens the stop nor kills the server, as the set
    // still catches it.
    int signal = co_await signals.async_wait(failing(ec));
    if (ec) co_return;
    log_line("stopping on signal " + std::to_string(signal));
    // Before the hang-up, so that no session can start behind it.
    stopping = true;
    acceptor.close(ec);
    hang_up_all();
    asio::steady_timer pause(io);
    auto deadline = std::chrono::steady_clock::now() + stop_grace;
    // The sessions end on this same thread, so each short wait also lets their handlers and the
    // SIGCHLD flow run.
    while (live_sessions() > 0 && std::chrono::steady_clock::now() < deadline) {
        pause.expires_after(20ms);
        co_await pause.async_wait(failing(ec));
    }
    // The wait for SIGCHLD is still pending and would keep run() from returning by itself.
    io.stop();
}

std::string address_to_open(const Config& config, uint16_t port) {
    std::string host = config.options.host;
    // These mean "every interface" and are no address to open, so the machine's name stands in, or
    // "localhost" if it has none.
    if (host == "0.0.0.0" || host == "::") {
        char name[256] = {};
        host = gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "localhost";
    } else if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    std::string address = "http://" + host + ":" + std::to_string(port) + "/";
    if (config.token.empty()) return address;
    // A token file may hold any bytes: what is not plain goes as %XX.
    static const char digits[] = "0123456789ABCDEF";
    std::string fragment;
    // Unsigned, so that bytes above 127 are valid for isalnum and index digits correctly: '/' is
    // 0x2F and becomes "%2F".
    for (unsigned char c : config.token) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            fragment += char(c);
        } else {
            fragment += '%';
            fragment += digits[c >> 4];
            fragment += digits[c & 15];
        }
    }
    // A browser does not send what follows the #, so the token stays out of the request for the
    // page.
    return address + "#token=" + fragment;
}

}  // namespace

int run_server(const Config& config) {
    adopt_orphans();
    asio::io_context io(1);
    // Installed before the first child can end.
    asio::signal_set children(io, SIGCHLD);
    asio::signal_set stop(io, SIGINT, SIGTERM, SIGHUP);
    tcp::acceptor acceptor(io);
    error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address(config.options.host, ec), config.options.port);
    if (!ec) acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        log_line("cannot listen on " + config.options.host + ":" + std::to_string(config.options.port) + ": " +
                 ec.message());
        return 1;
    }
    DescriptorPlan plan;
    std::string why;
    if (!plan_descriptors(config.options.max_sessions, plan, why)) {
        log_line(why);
        return 1;
    }
    waiting.most = plan.waiting;
    uint16_t port = acceptor.local_endpoint().port();
    std::cout << "kavorn-web: open " << address_to_open(config, port) << " in a browser" << std::endl;
    if (!config.token.empty())
        std::cout << "kavorn-web: the address holds the access token; give it only to those who may use Kavorn"
                  << std::endl;
    asio::co_spawn(io, reap_on_sigchld(children), asio::detached);
    asio::co_spawn(io, stop_on_signal(stop, acceptor, io), asio::detached);
    asio::co_spawn(io, accept_connections(acceptor, config), asio::detached);
    io.run();
    stop_near_workers();
    end_sessions();
    return 0;
}

}  // namespace web
