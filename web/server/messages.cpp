/*
 * Builds JSON text by joining strings, with json_string doing the quoting and escaping for the
 * other builders. Printer bytes pass through printout_text first, since json_string copies bytes
 * from 0x80 up unchanged and so needs UTF-8 already. Tone and end messages start from a text line
 * and a wait status, while json_object lays out fields through json_value. Nothing is kept between
 * calls, so their order does not matter.
 */
#include "web/server/messages.h"

#include <sys/wait.h>

#include <charconv>
#include <cstdio>

#include "platform/machine.h"
#include "platform/vt/cp437.h"
#include "tools/import/station_row.h"

namespace web {

namespace {

bool parse_unsigned(std::string_view text, unsigned long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x" stops early at x and fails, and from_chars takes no
    // sign for an unsigned type.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool tone_message(std::string_view line, std::string& message) {
    size_t space = line.find(' ');
    unsigned long long ns = 0, divisor = 0;
    if (space == std::string_view::npos || !parse_unsigned(line.substr(0, space), ns) ||
        !parse_unsigned(line.substr(space + 1), divisor) || divisor > 65536)
        return false;
    // Divisor 0 means silence and must not reach the division. Otherwise the pitch is the timer's
    // clock over the divisor, so a larger divisor gives a lower tone.
    double hz = divisor == 0 ? 0.0 : double(machine::timer_hz) / double(divisor);
    char text[96];
    // Nanoseconds become milliseconds: 1500000 is written as 1.500000.
    snprintf(text, sizeof text, "{\"type\":\"tone\",\"at\":%.6f,\"hz\":%.6f}", double(ns) / 1e6, hz);
    message = text;
    return true;
}

std::string printout_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto code = static_cast<uint8_t>(c);
        if (code < 0x80)
            text += c;
        else
            text += vt::cp437_utf8(code);
    }
    return text;
}

std::string print_message(int job, std::string_view bytes) {
    int pages = 0;
    bool on_page = false;  // something printed since the last form feed
    for (char c : bytes) {
        if (c == '\f') {
            pages++;
            on_page = false;
        } else {
            on_page = true;
        }
    }
    // A last page without a form feed still counts: "A\fB" is 2 pages, "A\f" is 1 and an empty job
    // 0.
    if (on_page) pages++;
    return "{\"type\":\"print\",\"job\":" + std::to_string(job) + ",\"pages\":" + std::to_string(pages) +
           ",\"text\":" + json_string(printout_text(bytes)) + "}";
}

std::string end_words(int wait_status) {
    // Whatever did not exit is read as killed by a signal, so the status must be that of a process
    // that has ended, not one merely stopped.
    if (WIFEXITED(wait_status))
        return "Kavorn has ended (exit status " + std::to_string(WEXITSTATUS(wait_status)) + ").";
    return "Kavorn was ended by signal " + std::to_string(WTERMSIG(wait_status)) + ".";
}

std::string end_message(int wait_status) {
    std::string how = WIFEXITED(wait_status) ? "\"exit\":" + std::to_string(WEXITSTATUS(wait_status))
                                             : "\"signal\":" + std::to_string(WTERMSIG(wait_status));
    return "{\"type\":\"end\"," + how + ",\"words\":" + json_string(end_words(wait_status)) + "}";
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<uint8_t>(c) < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string json_value(std::string_view value, bool number) {
    if (value.empty()) return "null";
    if (!number || !import::is_decimal(value, true)) return json_string(value);
    // JSON has no leading zeros: 007.5 is 7.5.
    std::string text(value);
    // Zeros are counted after any minus sign, and the last digit before the point or the end
    // stays: -007.5 becomes -7.5, 000 becomes 0 and 0.5 is unchanged.
    size_t first = text.starts_with('-') ? 1 : 0, zeros = 0;
    while (first + zeros + 1 < text.size() && text[first + zeros] == '0' && text[first + zeros + 1] != '.') zeros++;
    return text.erase(first, zeros);
}

std::string json_object(const std::vector<JsonField>& fields) {
    std::string out = "{";
    // The fields are only views, so the strings behind them must live until this returns. An
    // output longer than the opening brace means a field came before, and a comma is due.
    for (const JsonField& field : fields)
        out += (out.size() > 1 ? "," : "") + json_string(field.name) + ":" + json_value(field.value, field.number);
    return out + "}";
}

std::string json_error(std::string_view words) { return "{\"error\":" + json_string(words) + "}"; }

}  // namespace web
