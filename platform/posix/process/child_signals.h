// A program we start must not inherit our handlers' effects: a signal we
// ignore or block would stay ignored or blocked across its exec.
#pragma once

namespace posix {

// Between fork and exec: every signal to its default action, none blocked.
// Async-signal-safe.
void child_signals_to_defaults();

}  // namespace posix
