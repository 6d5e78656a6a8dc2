/*
 * Works out at start whether the wanted number of sessions fits the open-file limit, raising the
 * soft limit if need be. What is open already and what the sessions need are taken off first, and
 * only the rest goes to waiting connections.
 */
#include "web/server/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>

#include "web/server/near.h"

namespace web {

namespace {

// Upper bound on waiting connections, however high the limit is.
constexpr long most_waiting = 128;

// Descriptors inherited from whoever started us count as well as our own.
long open_descriptors(rlim_t limit) {
    if (DIR* fds = opendir("/proc/self/fd")) {
        long count = -1;  // the listing's own
        while (dirent* entry = readdir(fds))
            if (entry->d_name[0] != '.') count++;
        closedir(fds);
        return count;
    }
    // Without /proc each number is probed instead, up to 65536 at most.
    long count = 0;
    for (int fd = 0; rlim_t(fd) < std::min<rlim_t>(limit, 1 << 16); fd++) count += fcntl(fd, F_GETFD) >= 0;
    return count;
}

}  // namespace

bool plan_descriptors(int max_sessions, DescriptorPlan& plan, std::string& why) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The lookups' workers read files beside the sessions.
    long held = open_descriptors(files.rlim_cur) + descriptors_to_start_a_session + near_workers * descriptors_a_lookup;
    long sessions = long(max_sessions) * descriptors_per_session;
    // With 40 held and 8 sessions of 5 each, 40 + 40 + 128 = 208 are wanted; a soft limit of 1024
    // is then left as it is.
    rlim_t wanted = rlim_t(held + sessions + most_waiting);
    if (files.rlim_cur < wanted && files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = std::min(files.rlim_max, wanted);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    // The cap at 2^30 keeps an unlimited rlim_cur within a long.
    long room = long(std::min<rlim_t>(files.rlim_cur, rlim_t(1) << 30)) - held - sessions;
    if (room < long(fewest_waiting)) {
        // With a limit of 64 and 40 held, (64 - 40 - 4) / 5 = 4 sessions are offered.
        long fit = (long(files.rlim_cur) - held - long(fewest_waiting)) / descriptors_per_session;
        why = std::to_string(max_sessions) + (max_sessions == 1 ? " session needs " : " sessions need ") +
              std::to_string(held + sessions + long(fewest_waiting)) + " open files here, and this process may have only " +
              std::to_string(files.rlim_cur) + " open (ulimit -n): " +
              (fit > 0 ? "--max-sessions " + std::to_string(fit) + " at most" : "not one session fits");
        return false;
    }
    plan.waiting = size_t(std::min(room, most_waiting));
    return true;
}

}  // namespace web
