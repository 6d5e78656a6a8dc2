// GET /near: the stations near a place and the reception each gives there,
// as JSON for the page's "Stations near you" panel.  The request keeps the
// page's rules (the token off loopback, a loopback Host without one, the
// page's own Origin); the answer is computed as kavorn-find computes it, on
// a few workers of its own, never on the thread that serves the sessions.
#pragma once

#include <utility>  // before asio: its awaitable needs std::exchange

#include <boost/asio/awaitable.hpp>
#include <string>

#include "web/server/near_query.h"
#include "web/server/server.h"

namespace web {

// Lookups computed at once; one more is told the server is busy.
constexpr int near_workers = 3;
// The files a lookup may hold open at once: it reads them one after
// another, and one more is kept to spare.
constexpr int descriptors_a_lookup = 2;

// What the route needs of an HTTP request.
struct NearRequest {
    std::string method;  // "GET", "HEAD", ...
    std::string target, host, origin;
    std::string fetch_site;  // Sec-Fetch-Site, which a browser sends beside Origin
    std::string peer;
};

struct JsonAnswer {
    int status = 200;
    std::string body;
};

// On the io thread; resumes there once a worker has the answer.  The
// request lives in the caller's frame until then.
boost::asio::awaitable<JsonAnswer> answer_near(const NearRequest& request, const Config& config);

// After the io thread's last run: a lookup still at work is waited for.
void stop_near_workers();

// ---- near_answer.cpp: the answer to a question already checked, on a worker.
JsonAnswer near_answer(const NearQuery& query, const Config& config);

}  // namespace web
