// kavorn-web's own rules without a socket: its command line, the checks on
// an upgrade, the messages to the page and the program's environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "web/server/access.h"
#include "web/server/child.h"
#include "web/server/messages.h"
#include "web/server/options.h"
#include "web/server/token_file.h"

namespace {

// One text for the listen option and what should come of it. When valid is false the last three
// members are not looked at, as the test returns before them.
struct ListenCase {
    const char* text;
    bool valid;
    const char* host;
    int port;
    bool loopback;
};

class Listen : public testing::TestWithParam<ListenCase> {};

TEST_P(Listen, SplitsAddressAndPort) {
    std::string host;
    uint16_t port = 0;
    // An assertion that stops the test, because host and port mean nothing if the verdict is
    // already wrong.
    ASSERT_EQ(web::parse_listen(GetParam().text, host, port), GetParam().valid) << GetParam().text;
    if (!GetParam().valid) return;
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
    EXPECT_EQ(web::is_loopback_host(host), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(Texts, Listen,
                         testing::Values(ListenCase{"127.0.0.1:8437", true, "127.0.0.1", 8437, true},
                                         ListenCase{"127.1.2.3:0", true, "127.1.2.3", 0, true},
                                         ListenCase{"localhost:80", true, "127.0.0.1", 80, true},
                                         ListenCase{"[::1]:8437", true, "::1", 8437, true},
                                         ListenCase{"0.0.0.0:8437", true, "0.0.0.0", 8437, false},
                                         ListenCase{"[::]:1", true, "::", 1, false},
                                         ListenCase{"192.0.2.7:65535", true, "192.0.2.7", 65535, false},
                                         ListenCase{"::1:8437", false, "", 0, false},
                                         ListenCase{"127.0.0.1", false, "", 0, false},
                                         ListenCase{"127.0.0.1:65536", false, "", 0, false},
                                         ListenCase{"127.0.0.1:-1", false, "", 0, false},
                                         ListenCase{"127.0.0.1:80x", false, "", 0, false},
                                         ListenCase{"example.org:80", false, "", 0, false},
                                         ListenCase{":8437", false, "", 0, false}),
                         [](const auto& info) {
                             std::string name = info.param.text;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + (info.param.valid ? "" : "_refused");
                         });

TEST(Options, DefaultsAreLoopbackEightSessionsAndAPingEveryTwentySeconds) {
    web::Options options;
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 8437);
    EXPECT_EQ(options.max_sessions, 8);
    EXPECT_EQ(options.ping_seconds, 20);
    // A null stations and an empty token_file stand for options not given.
    EXPECT_EQ(options.stations, nullptr);
    EXPECT_EQ(options.token_file, "");
}

TEST(Options, TakeTheirValues) {
    web::Options options;
    std::string why;
    // The first element spells out its type and the braced ones after it are converted to that.
    // All five go into one Options object, so an option that disturbed an earlier one would show
    // below. 1000 sessions and a ping of 1 second are limits, and are themselves accepted.
    for (auto [name, value] : {std::pair{"listen", "[::1]:9000"}, {"stations", "lists"}, {"max-sessions", "1000"},
                               {"ping", "1"}, {"token-file", "t"}})
        ASSERT_TRUE(web::take_option(options, name, value, why)) << why;
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 9000);
    // stations is a C string, so the text has to be compared and not the pointer.
    EXPECT_STREQ(options.stations, "lists");
    EXPECT_EQ(options.max_sessions, 1000);
    EXPECT_EQ(options.ping_seconds, 1);
    EXPECT_EQ(options.token_file, "t");
}

TEST(Options, ValuesThatWillNotDoAreNamed) {
    struct Case {
        const char* name;
        const char* value;
        const char* why;
    };
    // The messages are compared whole, including the refused value in quotes, so a change of
    // wording or range has to be made here too. 0, 1001 and 301 lie just outside the ranges; "8x"
    // and "20s" show that a number with something after it is not cut short and taken.
    for (const Case& c : std::vector<Case>{
             {"listen", "here", "--listen wants ADDR:PORT, such as 127.0.0.1:8437 or [::1]:8437, not 'here'"},
             {"max-sessions", "0", "--max-sessions wants a number from 1 to 1000, not '0'"},
             {"max-sessions", "1001", "--max-sessions wants a number from 1 to 1000, not '1001'"},
             {"max-sessions", "8x", "--max-sessions wants a number from 1 to 1000, not '8x'"},
             {"ping", "0", "--ping wants seconds from 1 to 300, not '0'"},
             {"ping", "301", "--ping wants seconds from 1 to 300, not '301'"},
             {"ping", "20s", "--ping wants seconds from 1 to 300, not '20s'"},
             {"stations", "", "--stations needs a folder"},
             {"token-file", "", "--token-file needs a file"},
         }) {
        // Fresh for each case, so a message left from the one before cannot pass for this one's.
        web::Options options;
        std::string why;
        EXPECT_FALSE(web::take_option(options, c.name, c.value, why)) << c.name << " " << c.value;
        EXPECT_EQ(why, c.why);
    }
}

TEST(Access, LoopbackHostNames) {
    for (const char* host : {"127.0.0.1:8437", "127.0.0.1", "LOCALHOST:1", "localhost", "[::1]:8437", "[::1]",
                             "127.9.9.9:80"})
        EXPECT_TRUE(web::host_is_loopback(host)) << host;
    // Names that only begin like a loopback host must fail, as must a bracket left open or
    // followed by more text, and an empty host.
    for (const char* host : {"", "evil.example:8437", "localhost.evil.example", "192.168.1.2:8437", "[::1]x",
                             "[::1", "0.0.0.0:8437", "[::]:8437", "127.0.0.1.evil.example"})
        EXPECT_FALSE(web::host_is_loopback(host)) << host;
}

TEST(Access, OriginMustBeThePagesOwn) {
    // The origin is a scheme, http or https, followed by exactly the Host value, with case
    // ignored. So another port, a trailing slash or a ws scheme is enough to refuse it.
    EXPECT_TRUE(web::origin_is_own("http://127.0.0.1:8437", "127.0.0.1:8437"));
    EXPECT_TRUE(web::origin_is_own("https://Kavorn.Example", "kavorn.example"));
    for (const char* origin : {"", "null", "http://127.0.0.1:8438", "http://127.0.0.1:8437/", "file://",
                               "http://evil.example", "ws://127.0.0.1:8437"})
        EXPECT_FALSE(web::origin_is_own(origin, "127.0.0.1:8437")) << origin;
    // What follows the scheme equals the host here, both being empty, and it must still be
    // refused.
    EXPECT_FALSE(web::origin_is_own("http://", ""));
}

TEST(Access, TokensMatchWholly) {
    EXPECT_TRUE(web::token_matches("abc", "abc"));
    for (const char* given : {"", "ab", "abcd", "abd", "ABC"}) EXPECT_FALSE(web::token_matches(given, "abc")) << given;
    // Two empty tokens are equal but do not match, so a token that was never set lets nobody in.
    EXPECT_FALSE(web::token_matches("", ""));
    std::string a = web::new_token(), b = web::new_token();
    // 64 hex digits of four bits each make 256 bits.
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

// Every one of the 256 bits is random: over 40 tokens each is seen set and
// clear (a bit stuck either way shows; a miss by chance is 2^-31 a bit).
TEST(Access, TokensUseAllTheirBits) {
    // any_set starts with all bits clear and gathers those seen set; all_set starts with all bits
    // set and loses those seen clear. A position that held 5 (0101) and then a (1010) ends as f in
    // the first and 0 in the second.
    std::string any_set(64, '0'), all_set(64, 'f');
    // Understands only 0-9 and lower-case a-f, the digits the test above holds tokens to.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    static const char digits[] = "0123456789abcdef";
    for (int k = 0; k < 40; k++) {
        std::string token = web::new_token();
        // Must stop the test on failure, since the loop below reads 64 characters of the token.
        ASSERT_EQ(token.size(), 64u);
        for (size_t i = 0; i < 64; i++) {
            any_set[i] = digits[digit(any_set[i]) | digit(token[i])];
            all_set[i] = digits[digit(all_set[i]) & digit(token[i])];
        }
    }
    EXPECT_EQ(any_set, std::string(64, 'f'));
    EXPECT_EQ(all_set, std::string(64, '0'));
}

TEST(Access, QueryValuesAreDecoded) {
    // Both %20 and + stand for a space in a query value.
    EXPECT_EQ(web::query_value("/session?token=a%20b+c", "token"), "a b c");
    // An escape that is not two hex digits stays as written, so %41 becomes A while %zz is kept;
    // the value ends at the &. A %4 cut off by the end of the text is kept in the same way.
    EXPECT_EQ(web::query_value("/session?x=1&token=%41%zz&y", "token"), "A%zz");
    EXPECT_EQ(web::query_value("/session?token=ab%41", "token"), "abA");
    EXPECT_EQ(web::query_value("/session?token=ab%4", "token"), "ab%4");
    // The name must match whole: "tokens" is not "token". A name not found gives an empty value,
    // the same as an empty one.
    EXPECT_EQ(web::query_value("/session?tokens=1", "token"), "");
    EXPECT_EQ(web::query_value("/session", "token"), "");
    EXPECT_EQ(web::target_path("/session?token=1"), "/session");
}

TEST(TokenFile, IsALineOfTextTheServersUserAloneReads) {
    // A mode of 0 means that the test writes no file: the name is then a path that exists already,
    // or one that is to be missing. An empty token, unlike a null one, means taken, with the token
    // being the file's whole text.
    struct Case {
        const char* name;
        std::string text;  // written to a file of that name, unless the name is a path
        mode_t mode;
        const char* token;  // nullptr: refused
        const char* said;   // the warning, or why it was refused, after "the token file PATH"
    };
    // The process id keeps test programs running at the same time out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kavorn-token-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Line ends and blanks after the token are dropped, but the blank inside "a b" stays. A file
    // of exactly token_file_limit bytes is taken and one byte more is refused. /dev/zero has no
    // end, so the reader has to stop by itself once past the limit instead of reading to the end
    // of the file.
    for (const Case& c : std::vector<Case>{
             {"plain", "s3cret\n", 0600, "s3cret", ""},
             {"crlf_and_blanks", "a b\r\n \t\n", 0400, "a b", ""},
             {"at_the_limit", std::string(web::token_file_limit, 'x'), 0600, "", ""},
             {"group_reads", "t", 0640, "t", " can be read by other users; chmod go-r "},
             {"all_read", "t", 0644, "t", " can be read by other users; chmod go-r "},
             {"past_the_limit", std::string(web::token_file_limit + 1, 'x'), 0600, nullptr,
              " holds more than 4096 bytes; a token is one line"},
             {"blank", " \r\n\n", 0600, nullptr, " is empty"},
             {"empty", "", 0600, nullptr, " is empty"},
             {"/dev/zero", "", 0, nullptr, " holds more than 4096 bytes; a token is one line"},
             {"/dev/null", "", 0, nullptr, " is empty"},
             {"/", "", 0, nullptr, " is a folder, not a file"},
             {"missing", "", 0, nullptr, " cannot be read: No such file or directory"},
         }) {
        std::string path = c.name[0] == '/' ? c.name : (folder / c.name).string();
        if (c.mode != 0) {
            std::ofstream(path, std::ios::binary) << c.text;
            // Set after writing: it gives the exact mode whatever the umask, and the 0400 file
            // could not be opened for writing by an ordinary user once it has it.
            chmod(path.c_str(), c.mode);
        }
        // The marker "before" shows what was touched. A refusal must leave token as it was, while
        // success without a warning must clear the old one to an empty string.
        std::string token = "before", warning = "before", why;
        bool taken = web::read_token_file(path, token, warning, why);
        ASSERT_EQ(taken, c.token != nullptr) << c.name << ": " << why;
        if (taken) {
            EXPECT_EQ(token, *c.token ? std::string(c.token) : c.text) << c.name;
            // The path appears twice, so for a file P the whole reads "the token file P can be
            // read by other users; chmod go-r P keeps the token yours".
            EXPECT_EQ(warning, *c.said ? "the token file " + path + c.said + path + " keeps the token yours" : "")
                << c.name;
        } else {
            EXPECT_EQ(why, "the token file " + path + c.said) << c.name;
            EXPECT_EQ(token, "before") << c.name;
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(Messages, ToneLinesBecomeTimedTones) {
    std::string message;
    // The first number is a time in microseconds, told in seconds: 3817315381 becomes 3817.315381.
    // The second is a divisor of the PC timer's 1193182 Hz clock: 1193182 / 5965 = 200.030511.
    ASSERT_TRUE(web::tone_message("3817315381 5965", message));
    EXPECT_EQ(message, "{\"type\":\"tone\",\"at\":3817.315381,\"hz\":200.030511}");
    // A divisor of 0 is not divided by but gives 0 Hz. The small time shows that six decimals are
    // kept and no exponent is used, which number_field in the page client could not read.
    ASSERT_TRUE(web::tone_message("12 0", message));
    EXPECT_EQ(message, "{\"type\":\"tone\",\"at\":0.000012,\"hz\":0.000000}");
    // Exactly two numbers are wanted, neither negative, and the second may not be as large as
    // 65537.
    for (const char* line : {"", "12", "12 ", " 5965", "1 2 3", "12 65537", "x 1", "-1 2"})
        EXPECT_FALSE(web::tone_message(line, message)) << line;
}

TEST(Messages, PrintOutsKeepTheirPagesAndReadTheCodePage) {
    // Each form feed here ends a page, so two of them make two pages; the text without one below
    // still counts as one page.
    EXPECT_EQ(web::print_message(3, "A\r\n\fB\f"),
              "{\"type\":\"print\",\"job\":3,\"pages\":2,\"text\":\"A\\r\\n\\fB\\f\"}");
    EXPECT_EQ(web::print_message(1, "A"), "{\"type\":\"print\",\"job\":1,\"pages\":1,\"text\":\"A\"}");
    // Bytes above 0x7F come out as the characters of the PC code page, here box-drawing corners
    // and the pound sign, while escape and tab pass unchanged.
    EXPECT_EQ(web::printout_text("\xC9\xCD\xBB \x9C\x1b\t"), "\u2554\u2550\u2557 \u00a3\x1b\t");
    EXPECT_EQ(web::json_string("\"\\\x01\x7f\xc3\xa9"), "\"\\\"\\\\\\u0001\x7f\xc3\xa9\"");
    // The length is given because the text begins with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(web::json_string(std::string("\0\x1f ", 3)), "\"\\u0000\\u001f \"");
}

TEST(Messages, TheEndSaysHowTheProgramEnded) {
    // W_EXITCODE(status, signal) builds the value waitpid would report. An ordinary end carries an
    // "exit" field, and an end by signal 9 carries "signal" in its place.
    EXPECT_EQ(web::end_message(W_EXITCODE(0, 0)),
              "{\"type\":\"end\",\"exit\":0,\"words\":\"Kavorn has ended (exit status 0).\"}");
    EXPECT_EQ(web::end_words(W_EXITCODE(0, 9)), "Kavorn was ended by signal 9.");
    EXPECT_EQ(web::end_message(W_EXITCODE(0, 9)),
              "{\"type\":\"end\",\"signal\":9,\"words\":\"Kavorn was ended by signal 9.\"}");
}

TEST(ChildEnvironment, NamesTheSessionsOwnDevicesAndNothingElsesPrinter) {
    // The base has one entry for each way of treatment: HOME is kept, TERM and LC_ALL are
    // replaced, PATH gets the program folder in front, and COLUMNS and KAVORN_PRINTER_FD are
    // dropped. KAVORN_PRINTERX must stay, which shows that names are compared whole and not by
    // their beginning.
    std::vector<std::string> base = {"HOME=/home/u",        "PATH=/usr/bin:/bin",  "TERM=dumb",
                                     "LC_ALL=C",            "KAVORN_PRINTER=|lp",  "KAVORN_PRINTER_FD=5",
                                     "KAVORN_SOUND=alsa",   "COMSPEC=/bin/sh",     "COLUMNS=132",
                                     "KAVORN_PRINTERX=kept", "KAVORN_STATIONS=/elsewhere"};
    // Shaped like environ, with a null pointer at the end. The entries point into base, which
    // therefore must not change until child_environment has returned.
    std::vector<char*> entries;
    for (std::string& e : base) entries.push_back(e.data());
    entries.push_back(nullptr);
    std::vector<std::string> env = web::child_environment(entries.data(), "/opt/kavorn/bin", "/srv/lists", "/p/1.sound",
                                                          "/p/1.printer");
    // Sorted so that the order in which the entries are built does not matter. The expected list
    // must be in byte order as well: KAVORN_PRINTER= comes before KAVORN_PRINTERX= because '='
    // sorts before 'X'.
    std::sort(env.begin(), env.end());
    // The whole list is compared, so a variable too many fails as surely as a missing one. LANG is
    // expected although the base has none.
    EXPECT_EQ(env, (std::vector<std::string>{
                       "COMSPEC=/opt/kavorn/bin/kavorn-cmd", "HOME=/home/u", "KAVORN_PRINTER=/p/1.printer",
                       "KAVORN_PRINTERX=kept", "KAVORN_SOUND=events:/p/1.sound", "KAVORN_STATIONS=/srv/lists",
                       "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                       "PATH=/opt/kavorn/bin:/usr/bin:/bin", "TERM=xterm-256color"}));
}

}  // namespace
