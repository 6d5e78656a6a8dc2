// A soak of the menu: many random keys typed at its prompt in large writes
// (printable and control codes, escape sequences whole and cut off, invalid
// UTF-8, the terminal resized now and then), ENTER often with a fractional
// choice, so that the menu is drawn again and again but nothing launches
// and nothing ends.  After every redraw the whole menu must stand as drawn
// the first time; at the end the program is still up, ends on a break, and
// holds no more memory than after its first rounds.
//
// KAVORN_SOAK_KEYS and KAVORN_SOAK_SEED change the amount and the keys
// (bench/soak.sh); the figures are printed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "menu_steps.h"

namespace {

using e2e::Session;

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// A figure of /proc/PID/status, in kB.
long status_kb(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// Random keys that can never end a line or ask for a break: no CR, no
// Ctrl+\, no sequence that decodes to ENTER or a break (such as CSI 13u or
// CSI 92;5u), no character that maps to code 13.  Whatever a sequence cut
// off leaves pending, the Ctrl+A after it ends.
class KeyGenerator {
public:
    explicit KeyGenerator(unsigned seed) : rng_(seed) {}

    std::string key() {
        switch (pick(20)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
            return std::string(1, static_cast<char>(' ' + pick(95)));
        case 10: case 11: case 12:
            return std::string(1, control_codes[pick(sizeof control_codes - 1)]);
        case 13: case 14: case 15:
            return sequences[pick(std::size(sequences))];
        case 16: case 17: {
            std::string s = sequences[pick(std::size(sequences))];
            return s.substr(0, 1 + pick(s.size() - 1)) + "\x01";
        }
        case 18:
            return bad_utf8[pick(std::size(bad_utf8))];
        default:
            return good_utf8[pick(std::size(good_utf8))];
        }
    }

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

private:
    // Every code below 32 but BEL (a tone each: rare, below), CR, Esc and
    // Ctrl+\; and DEL.
    static constexpr char control_codes[] =
        "\x00\x01\x02\x03\x04\x05\x06\x08\x09\x0a\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a"
        "\x1d\x1e\x1f\x7f";
    static inline const std::string sequences[] = {
        "\x1b[A",        "\x1b[B",          "\x1b[C",        "\x1b[D",      "\x1b[H",         "\x1b[F",
        "\x1b[5~",       "\x1b[6~",         "\x1b[2~",       "\x1b[3~",     "\x1bOP",         "\x1bOS",
        "\x1b[15~",      "\x1b[24~",        "\x1b[1;5A",     "\x1b[Z",      "\x1b[99;5u",     "\x1b[27;5;99~",
        "\x1b[97;2u",    "\x1b[57399u",     "\x1bOj",        "\x1b[[B",     "\x1b[<0;10;5M",  "\x1b[?1;2c",
        "\x1b[5;5R",     "\x1b[1;2;3;4;5A", "\x1b[65;1:3u",  "\x1b\x1b[A",
    };
    static inline const std::string bad_utf8[] = {
        "\x80", "\xbf", "\xc0\xaf", "\xc1", "\xf5", "\xff", "\xe0\x80\x80", "\xed\xa0\x80",
        "\xf4\x90\x80\x80", "\xc3\x01", "\xe2\x96\x01", "\xf0\x9f\x98\x01",
    };
    static inline const std::string good_utf8[] = {
        "\xc3\xa9", "\xc3\xbc", "\xc2\xbd", "\xc2\xa3", "\xe2\x96\x91", "\xe2\x96\x88", "\xe2\x98\xba",
    };

    std::mt19937 rng_;
};

// The same keys typed twice over: what the first pass made the program take
// (its buffers at their largest, the heap at its size for these screens) the
// second must not add to.
TEST(Soak, RandomKeysAtTheMenuPromptLeaveItWholeAndMemoryFlat) {
    const long keys_wanted = env_number("KAVORN_SOAK_KEYS", 20000);
    const unsigned seed = static_cast<unsigned>(env_number("KAVORN_SOAK_SEED", 1));
    e2e::TempDir dir;
    Session s(e2e::program_launch("kavorn", dir.path()));
    ASSERT_TRUE(menu_steps::reach_menu(s));

    long typed = 0, rounds = 0, resizes = 0;
    long rss[2] = {-1, -1};
    for (int pass = 0; pass < 2; ++pass) {
        KeyGenerator keys(seed);
        for (long pass_keys = 0; pass_keys < keys_wanted / 2;) {
            std::string garbage;
            for (size_t n = 10 + keys.pick(60); n > 0 && pass_keys < keys_wanted / 2; --n, ++pass_keys)
                garbage += keys.key();
            if (keys.pick(500) == 0) garbage += "\a";
            // Backspaces empty the line whatever it holds (an Esc would,
            // but Esc and a digit in one write are an Alt key); a choice such as 12.5
            // matches no test, so the menu is only drawn again.  What is
            // typed after ENTER differs from the round before, so that the
            // screen from before cannot pass for the new one.
            std::string choice = std::to_string(1 + keys.pick(52)) + ".5";
            std::string after = std::to_string(rounds % 50 + 1) + ".25";
            bool resize = keys.pick(25) == 0;
            if (resize) {
                s.resize(static_cast<int>(8 + keys.pick(40)), static_cast<int>(30 + keys.pick(110)));
                ++resizes;
            }
            s.type(garbage);
            if (resize) s.resize(25, 80);
            s.type(std::string(255, '\x7f') + choice + "\r" + after);
            ASSERT_TRUE(menu_steps::at_prompt(s, after)) << "round " << rounds << " after " << typed + pass_keys << " keys";
            ++rounds;
        }
        typed += keys_wanted / 2;
        rss[pass] = status_kb(s.pid(), "VmRSS");
    }
    long peak = status_kb(s.pid(), "VmHWM");
    std::printf("soak: %ld keys in %ld rounds, %ld resizes, seed %u; VmRSS %ld kB after the first pass, "
                "%ld kB after the second; VmHWM %ld kB\n",
                typed, rounds, resizes, seed, rss[0], rss[1], peak);

    s.send_signal(SIGTERM);
    ASSERT_TRUE(s.exits_with(0));
    EXPECT_TRUE(menu_steps::mode_restored(s));
#if !defined(__SANITIZE_ADDRESS__)
    // The address checker keeps freed memory back, and finds leaks itself
    // (a leak at exit is a failing exit code).
    EXPECT_LE(rss[1] - rss[0], 16) << "memory grew while the same keys were typed again";
#endif
}

}  // namespace
