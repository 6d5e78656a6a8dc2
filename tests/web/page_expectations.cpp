// What the browser test expects of the page, from the texts every level of
// test compares with: printed as one JSON object for tests/web/browser_test.py.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/sound_analysis.h"
#include "tests/screen_texts.h"
#include "web/server/messages.h"

namespace {

// Puts one line of JSON together by hand and writes it to standard output. Strings pass through
// web::json_string, so a quote or control character in a text cannot break the object; numbers are
// pasted in as std::to_string prints them. A screen becomes an array with one string for each row,
// [] when it has none. The alarm's figures are worked out from the timer constants.
std::string rows(const std::vector<std::string>& screen) {
    std::string out = "[";
    for (size_t i = 0; i < screen.size(); i++) out += (i ? "," : "") + web::json_string(screen[i]);
    return out + "]";
}

}  // namespace

int main() {
    namespace sa = sound_analysis;
    namespace st = screen_texts;
    std::string hz;
    for (uint32_t divisor : sa::alarm_divisors) hz += (hz.empty() ? "" : ",") + std::to_string(double(sa::timer_hz) / divisor);
    // Ticks times counts a tick gives timer counts; dividing by counts a second and multiplying by
    // 1000 gives milliseconds.
    double tone_ms = double(sa::alarm_tone_ticks * sa::fast_tick_counts) * 1000 / double(sa::timer_hz);
    std::string json = "{\"intro\":" + rows(st::intro_screen()) +
                       ",\"intro_prompt_column\":" + std::to_string(st::intro_typing_column) +
                       ",\"menu\":" + rows(st::menu_screen()) +
                       ",\"menu_prompt\":" + web::json_string(st::menu_prompt) +
                       ",\"menu_prompt_column\":" + std::to_string(st::menu_typing_column) +
                       ",\"print_all_ready\":" + web::json_string(st::print_all_ready) +
                       ",\"print_all_title\":" + web::json_string(st::print_all_title) +
                       ",\"alarm_hz\":[" + hz + "],\"alarm_ms\":" + std::to_string(tone_ms) + "}\n";
    std::fputs(json.c_str(), stdout);
}
