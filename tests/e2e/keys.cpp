// Key names to the bytes an xterm sends for them (normal cursor-key mode).

#include <stdexcept>
#include <string>

#include "harness.h"

namespace e2e {

namespace {

// Turns a key's name into the bytes a test types, first by an exact, case-sensitive search of a
// fixed table, then by a rule for Ctrl with a single character. A name that fits neither throws,
// so a misspelt key cannot pass as no input.
struct NamedKey {
    std::string_view name;
    std::string_view bytes;
};

constexpr NamedKey named_keys[] = {
    {"Enter", "\r"},          {"Esc", "\x1b"},          {"Tab", "\t"},           {"Backspace", "\x7f"},
    {"Space", " "},           {"Left", "\x1b[D"},       {"Right", "\x1b[C"},     {"Up", "\x1b[A"},
    {"Down", "\x1b[B"},       {"Home", "\x1b[H"},       {"End", "\x1b[F"},       {"PgUp", "\x1b[5~"},
    {"PgDn", "\x1b[6~"},      {"Ins", "\x1b[2~"},       {"Del", "\x1b[3~"},      {"F1", "\x1bOP"},
    {"F2", "\x1bOQ"},         {"F3", "\x1bOR"},         {"F4", "\x1bOS"},        {"F5", "\x1b[15~"},
    {"F6", "\x1b[17~"},       {"F7", "\x1b[18~"},       {"F8", "\x1b[19~"},      {"F9", "\x1b[20~"},
    {"F10", "\x1b[21~"},      {"F11", "\x1b[23~"},      {"F12", "\x1b[24~"},     {"Ctrl+Enter", "\n"},
    {"Ctrl+Pause", "\x1b[57362;5u"},
};

}  // namespace

std::string key_bytes(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return std::string(k.bytes);
    // Ctrl with a letter or one of @ [ \ ] ^ _ : the character's code less 64.
    constexpr std::string_view ctrl = "Ctrl+";
    // Exactly six characters pass, so Ctrl+Enter needs its entry in the table.
    if (name.size() == ctrl.size() + 1 && name.substr(0, ctrl.size()) == ctrl) {
        char c = name.back();
        // Ctrl+c and Ctrl+C give the same byte: 67 - 64 = 3.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Built with a length, because Ctrl+@ gives a zero byte that a C string would lose.
        if (c >= '@' && c <= '_') return std::string(1, static_cast<char>(c - '@'));
    }
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

}  // namespace e2e
