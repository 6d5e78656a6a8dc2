// The interpreter's grammar: a command line to its pieces, and the
// %-expansion of lines.  Pure functions over text, no I/O and no state, so
// that tests and the fuzz target can feed them any bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cmd {

// ---- characters and words -------------------------------------------------
bool is_blank(char c);      // space or tab
bool is_delimiter(char c);  // what ends a command word or a batch parameter: blank , ; =
char ascii_upper(char c);
std::string upper(std::string_view text);
bool equal_nocase(std::string_view a, std::string_view b);
bool ends_with_nocase(std::string_view text, std::string_view tail);
std::string_view skip_blanks(std::string_view text);
std::string_view trim_blanks(std::string_view text);  // both ends

// ---- expansion ------------------------------------------------------------
using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

// A batch file's line: %0 to %9 from params (missing ones are empty), %NAME%
// from the environment (unset is empty), %% is one %, and a % that opens
// nothing is dropped.
std::string expand_batch_line(std::string_view line, const std::vector<std::string>& params,
                              const Lookup& environment);

// A typed line: only %NAME% of a set variable is replaced; everything else,
// an unset %NAME% included, stays as typed.
std::string expand_typed_line(std::string_view line, const Lookup& environment);

// ---- lines ----------------------------------------------------------------
// Leading blanks and any @ taken off; silent when there was an @.
struct LineHead {
    bool silent;
    std::string_view rest;
};
LineHead strip_at(std::string_view line);

// The name of a label line (":name"), or nothing for any other line.
std::optional<std::string> label_of(std::string_view line);
bool label_matches(std::string_view label, std::string_view target);
std::string goto_target(std::string_view tail);  // first word, one leading ':' off

// The line cut at each | outside double quotes; nothing when a part is empty.
std::optional<std::vector<std::string>> split_pipeline(std::string_view line);

struct Redirection {
    enum Kind { input, output, append } kind;
    std::string target;
};
struct Redirected {
    std::string text;  // the command without its redirections
    std::vector<Redirection> redirections;
};
// <, > and >> taken out of a command, anywhere on it, in order; quotes
// protect them.  Nothing when one has no target.
std::optional<Redirected> extract_redirections(std::string_view command);

// ---- commands -------------------------------------------------------------
enum class Builtin { none, echo, rem, cls, pause, type, copy, set, if_, for_, goto_, call, exit, cd, shift, path };

struct CommandWord {
    std::string word;
    std::string tail;  // everything after the word, its delimiter included
};
// The word ends at a delimiter; a word in double quotes may hold blanks.
CommandWord split_command(std::string_view text);

// The builtin a command names, its DOS spellings included: ECHO. and
// ECHO:text, CD.. and CD/path, COPY/B; the word is then folded into the tail.
struct BuiltinCall {
    Builtin builtin;
    std::string tail;
};
BuiltinCall find_builtin(const CommandWord& command);

// A program's arguments: split on blanks; double quotes group and go.
std::vector<std::string> split_arguments(std::string_view tail);
// A batch file's parameters: split on delimiters; double quotes group and stay.
std::vector<std::string> split_parameters(std::string_view tail);

struct EchoCommand {
    enum Kind { report, on, off, print } kind;
    std::string text;
};
EchoCommand parse_echo(std::string_view tail);

struct SetCommand {
    enum Kind { list, assign, remove, syntax_error } kind;
    std::string name;  // upper case
    std::string value;
};
SetCommand parse_set(std::string_view tail);

struct IfCommand {
    bool negate = false;
    enum Kind { exist, errorlevel, compare } kind = compare;
    std::string left;   // the file for exist; the strings compared, quotes kept
    std::string right;
    int level = 0;
    std::string rest;   // the command to run
};
std::optional<IfCommand> parse_if(std::string_view tail);  // nothing: syntax error

// FOR %V IN (set) DO command; in a batch file %%V, which its expansion has
// already made %V.
struct ForCommand {
    char variable;
    std::vector<std::string> items;  // wildcards not yet matched
    std::string command;
};
std::optional<ForCommand> parse_for(std::string_view tail);  // nothing: syntax error
// The command with each %V replaced by the item.
std::string substitute_for(std::string_view command, char variable, std::string_view item);

struct CopyCommand {
    enum Mode { automatic, text, binary } mode = automatic;
    bool concatenate = false;  // sources joined with +
    std::vector<std::string> sources;
    std::string destination;  // empty: the current folder
};
enum class CopyError { none, missing_parameter, too_many_parameters };
struct CopyParse {
    CopyError error;
    CopyCommand command;
};
CopyParse parse_copy(std::string_view tail);

// ---- names ----------------------------------------------------------------
bool has_wildcards(std::string_view name);
bool wildcard_match(std::string_view pattern, std::string_view name);  // * and ?, any case
bool has_drive(std::string_view name);  // "A:" or "A:..."
std::string dos_slashes_to_posix(std::string_view name);

// DOS's reserved device names, in any case, with or without the colon.
enum class Device { none, nul, con, prn, lpt1, lpt2, lpt3 };
Device device_named(std::string_view name);
int printer_of(Device device);           // 0-2, or -1 when not a printer
std::string device_label(Device device);  // "PRN", "LPT1", ...

}  // namespace cmd
