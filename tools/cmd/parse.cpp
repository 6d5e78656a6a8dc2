/*
 * Cuts command text into the pieces the interpreter acts on, and compares names and wildcards
 * without regard to ASCII case. split_command separates a command word from its tail, find_builtin
 * turns that pair into a builtin and a tail, and the parse_ functions read such a tail, which
 * still begins with the delimiter that ended the word. A double quote is a plain toggle, so an
 * unclosed one protects the rest of the text. Errors come back as an empty optional, a
 * syntax_error kind or a CopyError, and no message is written here. Results of type string_view
 * point into the caller's text, which must outlive them.
 */
#include "tools/cmd/parse.h"

#include <array>
#include <utility>

namespace cmd {

// ---- characters and words -------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The comma, semicolon and equals sign part words here but not in first_word, the token helpers or
// split_arguments, which stop only at blanks.
bool is_delimiter(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

// Works on the ASCII range alone and ignores the locale, so bytes above 127 pass through unchanged
// and compare only with themselves.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// The size test comes first because the subtraction is unsigned and would wrap for a tail longer
// than the text.
bool ends_with_nocase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && equal_nocase(text.substr(text.size() - tail.size()), tail);
}

static bool starts_with_nocase(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && equal_nocase(text.substr(0, head.size()), head);
}

// The result is a view into text; a text of blanks alone gives an empty view.
std::string_view skip_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

std::string_view trim_blanks(std::string_view text) {
    text = skip_blanks(text);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The text up to the first blank, and what follows it.
static std::pair<std::string_view, std::string_view> first_word(std::string_view text) {
    // Text that begins with a blank gives an empty word, so callers skip blanks first.
    size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    return {text.substr(0, end), text.substr(end)};
}

// A token up to a blank outside double quotes, the quotes taken out.
static std::pair<std::string, std::string_view> unquoted_token(std::string_view text) {
    // Quotes may open in mid-token: "my file".txt gives my file.txt. Taking them out means
    // building a new string, while the remainder is still a view.
    std::string token;
    bool quoted = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && is_blank(c))
            break;
        else
            token += c;
    }
    return {token, text.substr(i)};
}

// A token up to a blank (or "==" when stop_at_equals) outside double quotes,
// the quotes kept.
static std::pair<std::string_view, std::string_view> quoted_token(std::string_view text, bool stop_at_equals) {
    bool quoted = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        // With stop_at_equals, a==b stops at a and leaves ==b for the caller to check. A single =
        // does not stop the token, nor does anything inside quotes.
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (is_blank(c) || (stop_at_equals && text.substr(i, 2) == "==")))
            break;
    }
    return {text.substr(0, i), text.substr(i)};
}

// ---- lines ----------------------------------------------------------------

LineHead strip_at(std::string_view line) {
    // Blanks and @ signs may alternate: "@ @echo off" gives silent and "echo off". rest is a view
    // into line.
    LineHead head{false, skip_blanks(line)};
    while (!head.rest.empty() && head.rest.front() == '@') {
        head.silent = true;
        head.rest = skip_blanks(head.rest.substr(1));
    }
    return head;
}

// A line with a bare colon, or a colon and then a blank, is still a label line and yields an empty
// name, which differs from the nullopt of an ordinary line.
std::optional<std::string> label_of(std::string_view line) {
    std::string_view text = skip_blanks(line);
    if (text.empty() || text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && !is_delimiter(text[end])) ++end;
    return std::string(text.substr(0, end));
}

// The test for an empty target keeps a GOTO without a name from matching a line that holds only a
// colon.
bool label_matches(std::string_view label, std::string_view target) {
    return !target.empty() && equal_nocase(label, target);
}

// The name ends at the same delimiters as in label_of, so the two can be compared whole: " :loop
// again" gives loop.
std::string goto_target(std::string_view tail) {
    size_t i = 0;
    while (i < tail.size() && is_delimiter(tail[i])) ++i;
    if (i < tail.size() && tail[i] == ':') ++i;
    size_t end = i;
    while (end < tail.size() && !is_delimiter(tail[end])) ++end;
    return std::string(tail.substr(i, end - i));
}

// Quotes stay in the parts for later steps to read. "type a | more" gives "type a " and " more",
// blanks included.
std::optional<std::vector<std::string>> split_pipeline(std::string_view line) {
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == '|' && !quoted)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // A blank line is one empty part, so it gives nullopt too, just like a leading, trailing or
    // doubled bar.
    for (const std::string& part : parts)
        if (trim_blanks(part).empty()) return std::nullopt;
    return parts;
}

// Copies the command to result.text except for the redirections, which may stand in the middle:
// "echo hi>out.txt there" leaves "echo hi there" with the target out.txt. A digit before the sign
// is ordinary text, so "dir 2>x" leaves "dir 2".
std::optional<Redirected> extract_redirections(std::string_view command) {
    Redirected result;
    bool quoted = false;
    size_t i = 0;
    while (i < command.size()) {
        char c = command[i];
        if (c == '"') quoted = !quoted;
        // Quotes outside a target are copied along, since the argument splitters still need them.
        if (quoted || (c != '<' && c != '>')) {
            result.text += c;
            ++i;
            continue;
        }
        Redirection redirection{c == '<' ? Redirection::input : Redirection::output, {}};
        ++i;
        // Only > can double. In "<<x" the second < ends the first one's target while it is empty,
        // and the whole command is refused.
        if (c == '>' && i < command.size() && command[i] == '>') {
            redirection.kind = Redirection::append;
            ++i;
        }
        while (i < command.size() && is_blank(command[i])) ++i;
        // The target has its own quote flag, and its quotes are dropped: >"my file" names my file.
        // The outer flag is false here and stays so.
        bool target_quoted = false;
        for (; i < command.size(); ++i) {
            char t = command[i];
            if (t == '"') {
                target_quoted = !target_quoted;
                continue;
            }
            // The ending character is not consumed: a blank goes to the text, and in ">a>b" the
            // second > starts a redirection of its own.
            if (!target_quoted && (is_blank(t) || t == '<' || t == '>' || t == '|')) break;
            redirection.target += t;
        }
        if (redirection.target.empty()) return std::nullopt;
        result.redirections.push_back(std::move(redirection));
    }
    return result;
}

// ---- commands -------------------------------------------------------------

CommandWord split_command(std::string_view text) {
    text = skip_blanks(text);
    if (!text.empty() && text.front() == '"') {
        size_t close = text.find('"', 1);
        // With no closing quote the rest of the text is the word and the tail is empty.
        if (close == std::string_view::npos) return {std::string(text.substr(1)), {}};
        return {std::string(text.substr(1, close - 1)), std::string(text.substr(close + 1))};
    }
    // The delimiter stays at the front of the tail, where parse_echo looks at it and drops it.
    size_t end = 0;
    while (end < text.size() && !is_delimiter(text[end])) ++end;
    return {std::string(text.substr(0, end)), std::string(text.substr(end))};
}

namespace {
struct BuiltinName {
    std::string_view name;
    Builtin builtin;
    // The ECHO set is repeated in parse_echo, and the two must agree. A character added here alone
    // would make ECHO, that character and ON switch echo on instead of printing ON.
    std::string_view joiners;  // characters that may follow the name directly
};
// The size is written out, so a new entry needs a larger number. Order does not matter: no name
// begins another, and no joiner is a letter.
constexpr std::array<BuiltinName, 16> builtin_names{{
    {"ECHO", Builtin::echo, ".:/\\[]+("},
    {"REM", Builtin::rem, ""},
    {"CLS", Builtin::cls, ""},
    {"PAUSE", Builtin::pause, ""},
    {"TYPE", Builtin::type, "/"},
    {"COPY", Builtin::copy, "/"},
    {"SET", Builtin::set, ""},
    {"IF", Builtin::if_, ""},
    {"FOR", Builtin::for_, ""},
    {"GOTO", Builtin::goto_, ":"},
    {"CALL", Builtin::call, ""},
    {"EXIT", Builtin::exit, ""},
    {"CD", Builtin::cd, "./\\"},
    {"CHDIR", Builtin::cd, "./\\"},
    {"SHIFT", Builtin::shift, ""},
    {"PATH", Builtin::path, ""},
}};
}  // namespace

// Tries the exact name first, then the name with a joiner stuck to it. "ECHO.hi there" arrives as
// the word ECHO.hi and the tail " there", and leaves as echo with ".hi there". ECHOES matches
// nothing, since E is no joiner.
BuiltinCall find_builtin(const CommandWord& command) {
    for (const BuiltinName& entry : builtin_names) {
        if (equal_nocase(command.word, entry.name)) return {entry.builtin, command.tail};
        if (command.word.size() > entry.name.size() && starts_with_nocase(command.word, entry.name) &&
            entry.joiners.find(command.word[entry.name.size()]) != std::string_view::npos)
            return {entry.builtin, command.word.substr(entry.name.size()) + command.tail};
    }
    return {Builtin::none, command.tail};
}

std::vector<std::string> split_arguments(std::string_view tail) {
    std::vector<std::string> arguments;
    std::string current;
    // Tells an empty quoted argument from no argument: "" sets the flag without adding a
    // character, so an empty string is passed on.
    bool in_token = false;
    bool quoted = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            in_token = true;
        } else if (!quoted && is_blank(c)) {
            if (in_token) arguments.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next token
            // uses it.
            current.clear();
            in_token = false;
        } else {
            current += c;
            in_token = true;
        }
    }
    if (in_token) arguments.push_back(std::move(current));
    return arguments;
}

// A run of delimiters counts as one, so "a,,b=c" gives a, b and c and no empty parameter. A quoted
// empty string survives, because its two quotes are kept as text.
std::vector<std::string> split_parameters(std::string_view tail) {
    std::vector<std::string> parameters;
    std::string current;
    bool quoted = false;
    for (char c : tail) {
        if (c == '"') quoted = !quoted;
        if (!quoted && is_delimiter(c)) {
            if (!current.empty()) parameters.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parameters.push_back(std::move(current));
    return parameters;
}

// The first character decides. No tail, or blanks alone, asks for the state; a joiner prints what
// follows it as it stands, so "ECHO." prints an empty line and "ECHO.ON" prints ON.
EchoCommand parse_echo(std::string_view tail) {
    if (tail.empty()) return {EchoCommand::report, {}};
    if (std::string_view(".:/\\[]+(").find(tail.front()) != std::string_view::npos)
        return {EchoCommand::print, std::string(tail.substr(1))};
    // The first character is the delimiter that split_command left on the tail.
    std::string_view text = skip_blanks(tail.substr(1));
    if (text.empty()) return {EchoCommand::report, {}};
    std::string_view word = trim_blanks(text);
    if (equal_nocase(word, "ON")) return {EchoCommand::on, {}};
    if (equal_nocase(word, "OFF")) return {EchoCommand::off, {}};
    // Prints text and not word, so blanks at the end of the line are kept.
    return {EchoCommand::print, std::string(text)};
}

SetCommand parse_set(std::string_view tail) {
    std::string_view text = skip_blanks(tail);
    if (trim_blanks(text).empty()) return {SetCommand::list, {}, {}};
    size_t equals = text.find('=');
    // A name without = is an error here, not a query for its value, and so is a line that begins
    // with =.
    if (equals == std::string_view::npos || equals == 0) return {SetCommand::syntax_error, {}, {}};
    // Only the first = divides, and blanks beside it belong to the two sides: "a = b=c" assigns "
    // b=c" to the name "A " with its blank.
    std::string name = upper(text.substr(0, equals));
    std::string_view value = text.substr(equals + 1);
    if (value.empty()) return {SetCommand::remove, name, {}};
    return {SetCommand::assign, name, std::string(value)};
}

// Takes an optional NOT, then one of three conditions, and leaves the remaining text as the
// command. Each branch sets text to what follows its condition, so the check for a missing command
// is shared at the end.
std::optional<IfCommand> parse_if(std::string_view tail) {
    IfCommand command;
    std::string_view text = skip_blanks(tail);
    auto [word, after] = first_word(text);
    if (equal_nocase(word, "NOT")) {
        command.negate = true;
        text = skip_blanks(after);
        std::tie(word, after) = first_word(text);
    }
    if (equal_nocase(word, "EXIST")) {
        command.kind = IfCommand::exist;
        auto [file, rest] = unquoted_token(skip_blanks(after));
        if (file.empty()) return std::nullopt;
        command.left = std::move(file);
        text = rest;
    } else if (equal_nocase(word, "ERRORLEVEL")) {
        command.kind = IfCommand::errorlevel;
        auto [number, rest] = first_word(skip_blanks(after));
        if (number.empty()) return std::nullopt;
        for (char c : number) {
            if (c < '0' || c > '9') return std::nullopt;
            // Stops adding digits once the value has seven, so a long number cannot overflow the
            // int: 12345678 is kept as 1234567. Later characters are still checked to be digits.
            if (command.level < 1000000) command.level = command.level * 10 + (c - '0');
        }
        text = rest;
    } else {
        command.kind = IfCommand::compare;
        // Reads from text and not from word, because "a==b" has no blanks for first_word to cut
        // at. Quotes are kept, so "" counts as an operand of two characters and passes the empty
        // tests.
        auto [left, after_left] = quoted_token(text, true);
        std::string_view rest = skip_blanks(after_left);
        if (left.empty() || rest.substr(0, 2) != "==") return std::nullopt;
        auto [right, after_right] = quoted_token(skip_blanks(rest.substr(2)), false);
        if (right.empty()) return std::nullopt;
        command.left = std::string(left);
        command.right = std::string(right);
        text = after_right;
    }
    text = skip_blanks(text);
    if (text.empty()) return std::nullopt;
    command.rest = std::string(text);
    return command;
}

std::optional<ForCommand> parse_for(std::string_view tail) {
    std::string_view text = skip_blanks(tail);
    // The variable is one character and cannot be % or a delimiter. The next test wants a blank
    // after it, so a longer name is a syntax error.
    if (text.size() < 2 || text[0] != '%' || text[1] == '%' || is_delimiter(text[1])) return std::nullopt;
    ForCommand command{text[1], {}, {}};
    text = text.substr(2);
    if (text.empty() || !is_blank(text.front())) return std::nullopt;
    // IN must be followed by a blank, since "IN(a" would be read as one word. DO may touch the
    // closing parenthesis but needs a blank after it.
    auto [in, after_in] = first_word(skip_blanks(text));
    if (!equal_nocase(in, "IN")) return std::nullopt;
    text = skip_blanks(after_in);
    if (text.empty() || text.front() != '(') return std::nullopt;
    // The first closing parenthesis ends the set, even one within quotes.
    size_t close = text.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    command.items = split_parameters(text.substr(1, close - 1));
    auto [word, after_do] = first_word(skip_blanks(text.substr(close + 1)));
    if (!equal_nocase(word, "DO")) return std::nullopt;
    command.command = std::string(skip_blanks(after_do));
    if (command.command.empty()) return std::nullopt;
    return command;
}

// The variable is matched by exact case, unlike most names here. The inserted item is not scanned
// again, so a % inside it stays: "type %V.txt" with V and the item a gives "type a.txt".
std::string substitute_for(std::string_view command, char variable, std::string_view item) {
    std::string out;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
            out += item;
            ++i;
        } else {
            out += command[i];
        }
    }
    return out;
}

static bool is_copy_switch(std::string_view token) {
    return token.size() == 2 && token[0] == '/' && std::string_view("ABVYabvy").find(token[1]) != std::string_view::npos;
}

// Gathers names into groups, the first being the sources and the second the destination. A + binds
// whether it touches the names or stands alone: "a + b c" gives {a, b} and {c}.
CopyParse parse_copy(std::string_view tail) {
    CopyParse result{CopyError::none, {}};
    CopyCommand& command = result.command;
    std::vector<std::vector<std::string>> groups;
    bool join_next = false;
    for (const std::string& token : split_arguments(tail)) {
        if (token.empty()) continue;
        if (is_copy_switch(token)) {
            char letter = ascii_upper(token[1]);
            if (letter == 'A') command.mode = CopyCommand::text;
            if (letter == 'B') command.mode = CopyCommand::binary;
            // A switch is passed over without touching join_next, so it may stand between a + and
            // the name that follows. V and Y are accepted and have no effect; of several A and B
            // switches the last one holds.
            continue;
        }
        std::vector<std::string> names;
        size_t start = 0;
        // Cuts one token at each + and drops empty pieces, so "a+" gives only a and a lone + gives
        // no names.
        for (size_t plus = token.find('+'); ; plus = token.find('+', start)) {
            std::string piece = token.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (!piece.empty()) names.push_back(std::move(piece));
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        // A token joins the previous group if that one ended in + or this one begins with +. With
        // no group yet, its names start the first.
        bool joins = join_next || token.front() == '+';
        if (joins && !groups.empty())
            groups.back().insert(groups.back().end(), names.begin(), names.end());
        else if (!names.empty())
            groups.push_back(std::move(names));
        join_next = token.back() == '+';
    }
    if (groups.empty() || groups.front().empty()) {
        result.error = CopyError::missing_parameter;
        return result;
    }
    // More than two groups is too many, and so is a destination made of several joined names.
    if (groups.size() > 2 || (groups.size() == 2 && groups[1].size() != 1)) {
        result.error = CopyError::too_many_parameters;
        return result;
    }
    command.sources = groups[0];
    command.concatenate = command.sources.size() > 1;
    if (groups.size() == 2) command.destination = groups[1][0];
    return result;
}

// ---- names ----------------------------------------------------------------

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// Greedy matching with one point of return. A * first matches nothing; on a later mismatch the
// latest * takes one more character and matching resumes behind it. For *ab against aab, the b
// fails at the second a, the star takes the first a, and ab then fits. Going back to the latest
// star is enough, so there is no recursion.
static bool match_from(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match nothing, but a leftover ? or letter still needs a character and fails.
    return p == pattern.size();
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;  // DOS: every file, with or without an extension
    if (match_from(pattern, name)) return true;
    // "NAME.*" also names NAME without an extension, as in DOS.
    return pattern.size() > 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && match_from(pattern.substr(0, pattern.size() - 2), name);
}

// Exactly one letter must stand before the colon, so "LPT1:" is not taken for a drive.
bool has_drive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && ascii_upper(name[0]) >= 'A' && ascii_upper(name[0]) <= 'Z';
}

std::string dos_slashes_to_posix(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Looks only at the last path component, less one colon, so \DEV\PRN and prn: both give prn. An
// extension is not removed: NUL.TXT is an ordinary file.
Device device_named(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    static constexpr std::array<std::pair<std::string_view, Device>, 6> devices{{
        {"NUL", Device::nul}, {"CON", Device::con}, {"PRN", Device::prn},
        {"LPT1", Device::lpt1}, {"LPT2", Device::lpt2}, {"LPT3", Device::lpt3},
    }};
    for (const auto& [device_name, device] : devices)
        if (equal_nocase(name, device_name)) return device;
    return Device::none;
}

// Numbers start at zero, and PRN and LPT1 share printer 0. print_bytes passes the result to the
// printer service unchecked, so its device must be a printer.
int printer_of(Device device) {
    switch (device) {
    case Device::prn:
    case Device::lpt1: return 0;
    case Device::lpt2: return 1;
    case Device::lpt3: return 2;
    default: return -1;
    }
}

// PRN and LPT1 keep separate labels though they are the same printer, so a message can use the
// name the user gave.
std::string device_label(Device device) {
    switch (device) {
    case Device::nul: return "NUL";
    case Device::con: return "CON";
    case Device::prn: return "PRN";
    case Device::lpt1: return "LPT1";
    case Device::lpt2: return "LPT2";
    case Device::lpt3: return "LPT3";
    default: return {};
    }
}

}  // namespace cmd
