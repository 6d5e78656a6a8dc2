// Batch files.  Each line is read afresh from the file at the position the
// last one ended, as DOS does, so a file that is edited or removed while it
// runs is seen as it is now.  A batch file named without CALL takes the place
// of the running one; CALL (and the prompt) run it nested and come back.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/print_job.h"
#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

namespace {
struct Frame {
    std::string path;
    std::vector<std::string> params;  // %0 first
    size_t shift = 0;
    uint64_t offset = 0;  // where the next line begins
    bool ended = false;
};
}  // namespace

static std::vector<Frame> frames;
static bool echo_at_prompt = true;
// CALL nesting beyond this is a runaway recursion, not a batch job.
static constexpr size_t deepest_call = 100;

bool in_batch() { return !frames.empty(); }

// One line from file, its end (CR LF, LF or a lone CR) taken off; consumed
// counts the bytes read.  Ctrl+Z ends the file, as in DOS.
static bool read_raw_line(std::istream& file, std::string& line, uint64_t& consumed, bool& end_mark) {
    line.clear();
    consumed = 0;
    end_mark = false;
    for (;;) {
        int c = file.get();
        if (c == std::char_traits<char>::eof()) break;
        ++consumed;
        if (c == 0x1a) {
            end_mark = true;
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            if (file.peek() == '\n') {
                file.get();
                ++consumed;
            }
            break;
        }
        if (line.size() <= longest_line) line.push_back(static_cast<char>(c));
    }
    return consumed > 0;
}

static std::optional<std::string> next_line(Frame& frame) {
    if (frame.ended) return std::nullopt;
    std::ifstream file(frame.path, std::ios::binary);
    if (!file) {
        fail(message::batch_file_missing);
        frame.ended = true;
        return std::nullopt;
    }
    file.seekg(static_cast<std::streamoff>(frame.offset));
    std::string line;
    uint64_t consumed;
    bool end_mark;
    if (!file || !read_raw_line(file, line, consumed, end_mark)) {
        frame.ended = true;
        return std::nullopt;
    }
    frame.offset += consumed;
    if (end_mark) frame.ended = true;  // this line still runs
    return line;
}

static void run_frames(size_t depth) {
    while (frames.size() >= depth && !exit_requested()) {
        if (take_break()) {
            machine::printer_end_job();
            if (ask_terminate_batch())
                for (Frame& frame : frames) frame.ended = true;
        }
        std::optional<std::string> line = next_line(frames.back());
        if (!line) {
            frames.pop_back();
            if (frames.empty()) set_echo(echo_at_prompt);
            continue;
        }
        run_batch_text(*line);
    }
}

void run_batch(const std::string& found, std::vector<std::string> params, bool as_call) {
    // Its lines are read from where it is, whatever folder CD makes current.
    std::error_code error;
    std::string path = std::filesystem::absolute(found, error).string();
    if (error) path = found;
    bool takes_over = !as_call && !frames.empty();
    // Chaining replaces the running file, unless its output goes somewhere
    // else for this one command: then it runs nested and the caller ends.
    if (takes_over && !output_redirected()) {
        frames.back() = Frame{path, std::move(params)};
        return;
    }
    if (frames.size() >= deepest_call) {
        fail(message::insufficient_memory);
        return;
    }
    if (frames.empty()) echo_at_prompt = echo_on();
    frames.push_back(Frame{path, std::move(params)});
    size_t depth = frames.size();
    run_frames(depth);
    if (takes_over && frames.size() == depth - 1) frames.back().ended = true;
}

void batch_goto(std::string_view label) {
    if (frames.empty()) return;  // at the prompt GOTO does nothing
    Frame& frame = frames.back();
    std::ifstream file(frame.path, std::ios::binary);
    if (!file) {
        fail(message::batch_file_missing);
        frame.ended = true;
        return;
    }
    std::string line;
    uint64_t position = 0, consumed;
    bool end_mark = false;
    while (!end_mark && read_raw_line(file, line, consumed, end_mark)) {
        position += consumed;
        std::optional<std::string> name = label_of(line);
        if (name && label_matches(*name, label)) {
            frame.offset = position;
            frame.ended = end_mark;
            return;
        }
    }
    fail(message::label_not_found);
    frame.ended = true;
}

void batch_shift() {
    if (frames.empty()) return;
    Frame& frame = frames.back();
    if (frame.shift < frame.params.size()) ++frame.shift;
}

std::vector<std::string> batch_params() {
    std::vector<std::string> visible;
    if (frames.empty()) return visible;
    const Frame& frame = frames.back();
    for (size_t i = frame.shift; i < frame.params.size() && visible.size() < 10; ++i) visible.push_back(frame.params[i]);
    return visible;
}

}  // namespace cmd
