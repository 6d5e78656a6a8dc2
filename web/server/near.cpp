#include "web/server/near.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <memory>

#include "web/server/access.h"
#include "web/server/messages.h"

namespace web {

namespace {

namespace asio = boost::asio;

// Made at the first lookup; `busy` is the io thread's alone.
struct Workers {
    std::unique_ptr<asio::thread_pool> pool;
    int busy = 0;
};
Workers workers;

JsonAnswer refused(int status, std::string_view words) { return {status, json_error(words)}; }

// The answer computed on a worker, and handed back on the io thread that
// asked.  Nothing with a destructor is made in the co_await's own
// expression: GCC 12 destroys such temporaries twice.
template <class Token>
auto on_a_worker(const NearQuery& query, const Config& config, Token&& token) {
    return asio::async_initiate<Token, void(JsonAnswer)>(
        [&query, &config](auto handler) {
            auto io = asio::get_associated_executor(handler);
            asio::post(*workers.pool, [handler = std::move(handler), query, &config, io]() mutable {
                JsonAnswer answer;
                try {
                    answer = near_answer(query, config);
                } catch (const std::exception& e) {
                    answer = refused(500, std::string("The stations could not be looked up: ") + e.what() + ".");
                }
                asio::post(io, [handler = std::move(handler), answer = std::move(answer)]() mutable {
                    std::move(handler)(std::move(answer));
                });
            });
        },
        token);
}

// Why a request may not ask, as the sessions' door decides it; empty when it may.
std::string refusal(const NearRequest& request, const Config& config, int& status) {
    status = 403;
    if (config.token.empty() && !host_is_loopback(request.host))
        return "The stations near you are served only under a loopback name such as 127.0.0.1.";
    // A browser sends no Origin with a GET of the page's own, but always
    // with one from another page's script, and says which it is in
    // Sec-Fetch-Site where it can.
    if ((!request.origin.empty() && !origin_is_own(request.origin, request.host)) ||
        (!request.fetch_site.empty() && request.fetch_site != "same-origin" && request.fetch_site != "none"))
        return "The stations near you are only for the page that this server gives out.";
    if (!config.token.empty() && !token_matches(query_value(request.target, "token"), config.token))
        return "This server wants its access token: open the address it printed, #token part and all.";
    return "";
}

}  // namespace

asio::awaitable<JsonAnswer> answer_near(const NearRequest& request, const Config& config) {
    if (request.method != "GET" && request.method != "HEAD")
        co_return refused(405, "The stations near you are asked for with GET.");
    int status = 0;
    if (std::string why = refusal(request, config, status); !why.empty()) {
        log_line("refused a lookup for " + request.peer + ": " + why);
        co_return refused(status, why);
    }
    NearQuery query;
    std::string error;
    if (!parse_near_query(request.target, query, error)) co_return refused(400, error);
    if (workers.busy >= near_workers) {
        log_line("refused a lookup for " + request.peer + ": all " + std::to_string(near_workers) + " workers are busy");
        co_return refused(503, "The server is busy looking up stations for others. Try again in a moment.");
    }
    if (!workers.pool) workers.pool = std::make_unique<asio::thread_pool>(near_workers);
    workers.busy++;
    JsonAnswer answer = co_await on_a_worker(query, config, asio::use_awaitable);
    workers.busy--;
    co_return answer;
}

void stop_near_workers() {
    if (!workers.pool) return;
    workers.pool->join();
    workers.pool.reset();
}

}  // namespace web
