/*
 * Replaces the names between percent signs with values from a lookup the caller passes in. Batch
 * lines and typed lines follow different rules for what is not a variable: the first drop it, the
 * second keep it. Both scan once from left to right and build a separate string, so a % inside a
 * value is not expanded again.
 */
#include "tools/cmd/parse.h"

namespace cmd {

std::string expand_batch_line(std::string_view line, const std::vector<std::string>& params,
                              const Lookup& environment) {
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= line.size()) break;  // a last lone % is dropped
        char next = line[i + 1];
        if (next == '%') {
            out += '%';
            i += 2;
        } else if (next >= '0' && next <= '9') {
            size_t index = static_cast<size_t>(next - '0');
            // A parameter that was not given expands to nothing.
            if (index < params.size()) out += params[index];
            i += 2;
        } else {
            size_t close = line.find('%', i + 1);
            if (close == std::string_view::npos) {
                ++i;  // opens nothing: dropped, the text after it stays
                continue;
            }
            // An unset name vanishes along with its percent signs: with X unset, "a%X%b" becomes
            // "ab".
            if (auto value = environment(line.substr(i + 1, close - i - 1))) out += *value;
            i = close + 1;
        }
    }
    return out;
}

std::string expand_typed_line(std::string_view line, const Lookup& environment) {
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        size_t open = line.find('%', i);
        if (open == std::string_view::npos) break;
        size_t close = line.find('%', open + 1);
        if (close == std::string_view::npos) break;
        out.append(line.substr(i, open - i));
        std::optional<std::string> value;
        if (close > open + 1) value = environment(line.substr(open + 1, close - open - 1));
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // Not a variable: keep the % and look for a name from the next one.
            out += '%';
            // With a unset, "50%a%PATH%" keeps "50%" and goes on at the a, so the second % can
            // open PATH.
            i = open + 1;
        }
    }
    out.append(line.substr(i < line.size() ? i : line.size()));
    return out;
}

}  // namespace cmd
