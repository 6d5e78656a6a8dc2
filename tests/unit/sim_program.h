// Runs code as the program on the simulated machine, through the real
// start-up and end, and says how it ended.
#pragma once

#include <functional>
#include <string>

#include "console/runtime.h"
#include "platform/sim/sim.h"

enum class Ending { ended, idle };

struct Outcome {
    Ending ending;
    int exit_code;
};

inline std::function<void()>& program_body() {
    static std::function<void()> body;
    return body;
}

inline void program_trampoline() { program_body()(); }

// The machine is not reset here: the test sets it up first (sim::reset and
// what it needs), so that start-up sees it.
inline Outcome run_program(std::function<void()> body) {
    program_body() = std::move(body);
    try {
        runtime_main(program_trampoline);
    } catch (const sim::Ended& e) {
        return {Ending::ended, e.code};
    } catch (const sim::Idle&) {
        return {Ending::idle, 0};
    }
}

// A call site of the test's own: the line of the call, which the tests that
// look at an error report find with __LINE__.
inline CallSite here(uint32_t line = __builtin_LINE()) { return {line}; }

// The error report's text as the screen shows it: "Error", the number,
// " at pgm-ctr:", the counter, each number with its sign place and a space.
inline std::string report_text(int error, int counter) {
    return "Error " + std::to_string(error) + "  at pgm-ctr: " + std::to_string(counter) + " ";
}

// The row that holds the error report, or 0.
inline int report_row() {
    for (int r = 1; r <= 25; ++r)
        if (sim::row_text(r).rfind("Error ", 0) == 0) return r;
    return 0;
}
