// What the server tells the page beside the terminal's bytes: text frames,
// each one JSON object with a "type".
//     {"type":"tone","at":MS,"hz":HZ}   the speaker from MS (the program's
//                                       own clock) at HZ, 0 silent
//     {"type":"print","job":N,"pages":P,"text":"..."}   a finished print-out
//     {"type":"end","exit":CODE,"words":"..."} or {"type":"end","signal":S,...}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

// A line of the sound events sink, "NS DIVISOR", as a tone message; false
// for anything else.
bool tone_message(std::string_view line, std::string& message);

// The bytes of a print job as text: the printer's code page 437 read as
// UTF-8, line ends and form feeds kept.
std::string printout_text(std::string_view bytes);
std::string print_message(int job, std::string_view bytes);

// wait_status as waitpid gives it.
std::string end_words(int wait_status);
std::string end_message(int wait_status);

std::string json_string(std::string_view utf8);

// A field of an answer as text (a CSV cell): empty is null; marked a number
// and written as a decimal ("12", "-0.5", "007.5"), a JSON number; anything
// else a string, so that nothing given is lost.
struct JsonField {
    std::string_view name;
    std::string_view value;
    bool number;
};
std::string json_value(std::string_view value, bool number);
std::string json_object(const std::vector<JsonField>& fields);

// {"error":"..."}: what the page shows when it gets no answer.
std::string json_error(std::string_view words);

}  // namespace web
