// A reader that has gone (a print command, the pipe on standard output) must
// show as a write failing with EPIPE, not end the process.
#pragma once

namespace posix {

// A handler that does nothing rather than SIG_IGN, which a launched program
// would inherit.  Every program of ours calls it before its first write
// into a pipe.
void keep_broken_pipes_harmless();

}  // namespace posix
