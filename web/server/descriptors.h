// The descriptors the server may have open, shared out at start: each
// session's first, then what is left, up to a point, for the connections
// that are not (yet) a session.
#pragma once

#include <cstddef>
#include <string>

namespace web {

// A session's socket, terminal, sound FIFO and printer socket, and a
// print-out being read.
constexpr int descriptors_per_session = 5;
// What starting one takes besides: the pipe that tells an exec's failure,
// the terminal's other side, and the reads of /proc that follow its processes.
constexpr int descriptors_to_start_a_session = descriptors_per_session + 5;

// Fewer than this cannot load the page: a browser fetches its files side by side.
constexpr size_t fewest_waiting = 4;

struct DescriptorPlan {
    size_t waiting = 0;  // the connections that may wait at once
};

// From what is open now and RLIMIT_NOFILE, whose soft limit is raised
// towards the hard one as far as wanted; false with why when the sessions
// do not fit.
bool plan_descriptors(int max_sessions, DescriptorPlan& plan, std::string& why);

}  // namespace web
