// kavorn-web as a browser meets it: the page's files, who may open a
// session, one kavorn for each socket and its end with the socket's, and
// what the page is told beside the terminal's bytes.
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/sound_analysis.h"
#include "tests/screen_texts.h"
#include "tests/web/page_client.h"

namespace {

using web_test::Handshake;
using web_test::Page;
using web_test::Server;
using namespace std::chrono_literals;

// The intro waiting for Enter: the program is up and reading keys.
testing::AssertionResult at_intro(Page& page) {
    return page.wait_row_contains(24, "PRESS ENTER TO START");
}

testing::AssertionResult at_menu(Page& page) {
    // The row must equal the whole prompt, not merely contain it, so a key already echoed after
    // the prompt keeps this waiting.
    return page.wait_until([&] { return page.row(23) == screen_texts::trimmed(screen_texts::menu_prompt); },
                           "the menu's prompt");
}

// Reads a built page file byte for byte, from a path relative to the program folder. A file that
// cannot be opened gives an empty string and no error, so a caller that compares with it may also
// want to check the size.
std::string build_file(const std::string& name) {
    std::ifstream in(std::string(KAVORN_BIN_DIR) + "/../share/kavorn-web/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(WebServer, ServesThePageItsScriptsAndNothingElse) {
    Server server;
    web_test::HttpAnswer page = web_test::http_request(server.port(), "GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    // Only the start of the policy is pinned; the directives after script-src may change without
    // touching this test.
    EXPECT_TRUE(page.policy.starts_with("default-src 'none'; script-src 'self';")) << page.policy;
    EXPECT_EQ(page.body, build_file("index.html"));
    web_test::HttpAnswer script = web_test::http_request(server.port(), "GET", "/xterm.js");
    EXPECT_EQ(script.body, build_file("xterm.js"));
    // Rules out a match between two empty strings, which a missing build file and an empty answer
    // would give.
    EXPECT_GT(script.body.size(), 100000u);
    // HEAD: the GET's header, Content-Length and all, and not one byte more.
    std::string head = web_test::raw_exchange(
        server.port(), "HEAD /xterm.js HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
    // The length is taken from the GET's body above, so the two methods must agree on the same
    // file.
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(script.body.size()) + "\r\n"), std::string::npos)
        << head;
    // The blank line that closes the header has to be the last thing received; a body sent after
    // it would move the end.
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head.size() << " bytes";

    // The paths try plain and percent-encoded climbs out of the folder, a name that is no page
    // file, and the session's own address asked for without an upgrade. All get the same 404.
    for (const char* path : {"/../../etc/passwd", "/index.html/..", "/server.log", "/%2e%2e/etc/passwd", "/session"})
        EXPECT_EQ(web_test::http_request(server.port(), "GET", path).status, 404) << path;
    EXPECT_EQ(web_test::http_request(server.port(), "POST", "/").status, 405);
}

struct ListenCase {
    const char* name;
    const char* listen;
    const char* printed;  // the address before its port
};

// The fixture is empty: it only ties the TEST_P body to the cases listed below it, and the other
// parameterized classes here work the same way.
class WebServerListens : public testing::TestWithParam<ListenCase> {};

TEST_P(WebServerListens, AndPrintsTheAddressToOpen) {
    // Each case listens on port 0, which lets the system pick a free port, so servers running side
    // by side do not collide. The port picked is read back from the server.
    Server server({.listen = GetParam().listen});
    EXPECT_EQ(server.address(), GetParam().printed + std::to_string(server.port()) + "/");
}

// The last argument turns each case's name into part of the test's name. GoogleTest takes only
// letters, digits and underscores there and wants no duplicates, which is why the names are
// written this way.
INSTANTIATE_TEST_SUITE_P(Addresses, WebServerListens,
                         testing::Values(ListenCase{"ipv4_loopback", "127.0.0.1:0", "http://127.0.0.1:"},
                                         ListenCase{"localhost", "localhost:0", "http://127.0.0.1:"},
                                         ListenCase{"ipv6_loopback", "[::1]:0", "http://[::1]:"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* host;    // PORT: the server's port
    const char* origin;  // PORT as well; "-" for none
};

class WebServerRefuses : public testing::TestWithParam<RefusedCase> {};

std::string with_port(std::string text, int port) {
    if (size_t at = text.find("PORT"); at != std::string::npos) text.replace(at, 4, std::to_string(port));
    return text;
}

TEST_P(WebServerRefuses, TheUpgradeWithNoSessionStarted) {
    Server server;
    Page page(server.port(), {"/session", with_port(GetParam().host, server.port()),
                              with_port(GetParam().origin, server.port())});
    EXPECT_FALSE(page.open());
    EXPECT_EQ(page.refused_status(), 403);
    // Waiting for the refusal's line first gives the next check a meaning: by then the server has
    // dealt with the request, so a missing "started" is not just a log read too early.
    EXPECT_TRUE(server.wait_log("refused a session"));
    EXPECT_EQ(server.log().find("started"), std::string::npos) << server.log();
}

// In the last case Host and Origin agree with each other, as they do when a foreign name is made
// to resolve to loopback. Comparing the two would let it through, so the Host's name has to be
// judged too. In the other cases the Host is right and the Origin alone is wrong.
INSTANTIATE_TEST_SUITE_P(
    Origins, WebServerRefuses,
    testing::Values(RefusedCase{"another_site", "127.0.0.1:PORT", "http://evil.example"},
                    RefusedCase{"another_port", "127.0.0.1:PORT", "http://127.0.0.1:1"},
                    RefusedCase{"no_origin", "127.0.0.1:PORT", "-"},
                    RefusedCase{"opaque_origin", "127.0.0.1:PORT", "null"},
                    RefusedCase{"name_rebound_to_loopback", "evil.example:PORT", "http://evil.example:PORT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebServer, AcceptsThePagesOwnOriginUnderEveryLoopbackName) {
    Server server;
    for (std::string host : {"127.0.0.1:PORT", "localhost:PORT"}) {
        Page page(server.port(), {"/session", with_port(host, server.port()), ""});
        ASSERT_TRUE(page.open()) << host;
        EXPECT_TRUE(at_intro(page)) << host;
    }
}

TEST(WebServer, OffLoopbackEverySessionNeedsTheToken) {
    Server server({.listen = "0.0.0.0:0"});
    std::string token = server.token();
    ASSERT_EQ(token.size(), 64u) << server.address();
    // No token, an empty one, one that lacks its first character and one with a character too
    // many: a comparison that stops at the shorter text would accept some of these.
    for (std::string target : {std::string("/session"), std::string("/session?token="), "/session?token=" + token.substr(1),
                               "/session?token=" + token + "0"}) {
        Page page(server.port(), {target, "", ""});
        // The upgrade itself succeeds and the refusal follows as a close code and reason. A script
        // in a browser can read those, but not the HTTP status of a failed upgrade.
        ASSERT_TRUE(page.open()) << target;
        ASSERT_TRUE(page.wait_closed()) << target;
        EXPECT_EQ(page.close_code(), 1008) << target;
        EXPECT_NE(page.close_reason().find("access token"), std::string::npos) << page.close_reason();
    }
    // Checked before the right token is tried, since that session puts "started" in the log.
    EXPECT_EQ(server.log().find("started"), std::string::npos) << server.log();
    Page page(server.port(), {"/session?token=" + token, "", ""});
    EXPECT_TRUE(at_intro(page));
}

TEST(WebServer, ATokenFileIsTheTokenEvenOnLoopback) {
    char name[] = "/tmp/kavorn-web-token-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // 13 is the text's 12 characters and its newline. The newline is not part of the token, as the
    // address checked below shows, while the space inside is.
    ASSERT_EQ(write(fd, "s3cret token\n", 13), 13);
    close(fd);
    Server server({.arguments = {"--token-file", name}});
    // The file is gone before any page connects, so the sessions below pass or fail by the token
    // read at start.
    unlink(name);
    EXPECT_EQ(server.token(), "s3cret%20token");  // as an address holds it
    Page refused(server.port());
    ASSERT_TRUE(refused.wait_closed());
    EXPECT_EQ(refused.close_code(), 1008);
    Page page(server.port(), {"/session?token=s3cret%20token", "", ""});
    EXPECT_TRUE(at_intro(page));
}

TEST(WebServer, ARelativeTokenFileIsFoundWhereTheServerStarted) {
    std::string folder = (std::filesystem::temp_directory_path() / "kavorn-web-token-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so folder holds the real path from
    // here on.
    ASSERT_TRUE(mkdtemp(folder.data()));
    {
        // The stream is a temporary, destroyed at the end of the statement; that flushes and
        // closes the file before the server reads it.
        std::ofstream(folder + "/tok.txt") << "from-the-start-folder\n";
    }
    // A new file gets its mode from the umask, commonly ending as 0644, and the server warns about
    // a token file others can read. Mode 0600 lets the check for no warning below hold.
    chmod((folder + "/tok.txt").c_str(), 0600);
    Server server({.arguments = {"--token-file", "tok.txt"}, .folder = folder});
    EXPECT_EQ(server.token(), "from-the-start-folder");
    EXPECT_EQ(server.log().find("warning"), std::string::npos) << server.log();
    Page page(server.port(), {"/session?token=from-the-start-folder", "", ""});
    EXPECT_TRUE(at_intro(page));
    std::filesystem::remove_all(folder);
}

TEST(WebServer, WarnsOfATokenFileOthersCanRead) {
    char name[] = "/tmp/kavorn-web-token-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "shared\n", 7), 7);
    // mkstemp creates the file with mode 0600, so the read permission for others has to be added
    // by hand, and before the server starts.
    fchmod(fd, 0644);
    close(fd);
    Server server({.arguments = {"--token-file", name}});
    unlink(name);
    EXPECT_EQ(server.token(), "shared");
    EXPECT_NE(server.log().find(std::string("kavorn-web: warning: the token file ") + name +
                                " can be read by other users"),
              std::string::npos)
        << server.log();
}

struct StartRefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* said;
    long open_files = 0;  // 0: the tests' own limit
};

class WebServerDoesNotStart : public testing::TestWithParam<StartRefusedCase> {};

TEST_P(WebServerDoesNotStart, AndSaysWhy) {
    // A relative name such as no-such-token must appear in the message as it was given, not as a
    // full path.
    web_test::StartFailure failure =
        web_test::start_refused({.arguments = GetParam().arguments, .open_files = GetParam().open_files});
    EXPECT_EQ(failure.exit_code, 1) << failure.log;
    EXPECT_NE(failure.log.find(GetParam().said), std::string::npos) << failure.log;
}

// /dev/zero never ends, so the read has to stop at its bound for the server to give up at all. The
// two descriptor cases search from " open files here" on, which leaves out the number needed and
// pins only the limit of 64 or 16 and the advice. With 64 the advice names a --max-sessions value,
// with 16 it says that none fits.
INSTANTIATE_TEST_SUITE_P(
    Tokens, WebServerDoesNotStart,
    testing::Values(StartRefusedCase{"endless_token_file", {"--token-file", "/dev/zero"},
                                     "kavorn-web: the token file /dev/zero holds more than 4096 bytes"},
                    StartRefusedCase{"token_file_a_folder", {"--token-file", "/"},
                                     "kavorn-web: the token file / is a folder, not a file"},
                    StartRefusedCase{"token_file_missing", {"--token-file", "no-such-token"},
                                     "kavorn-web: the token file no-such-token cannot be read: No such file"},
                    StartRefusedCase{"sessions_past_the_descriptor_limit", {"--max-sessions", "20"},
                                     " open files here, and this process may have only 64 open (ulimit -n): "
                                     "--max-sessions ",
                                     64},
                    StartRefusedCase{"not_one_session_within_it", {"--max-sessions", "1"},
                                     " open files here, and this process may have only 16 open (ulimit -n): "
                                     "not one session fits",
                                     16}),
    [](const auto& info) { return std::string(info.param.name); });

// The processor time a process has used, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses, and it may itself hold spaces or
    // parentheses. Cutting after the last ')' makes the third field the first one read. For a
    // process already gone the text is empty, npos + 1 wraps to 0, and the result is 0 seconds.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    long ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; n++)  // utime and stime are the 14th and 15th
        if (n >= 14) ticks += std::stol(field);
    // The kernel counts in clock ticks: at 100 a second, 37 ticks give 0.37 seconds.
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// A connection that sends half a request's header, and then nothing.
int half_a_header(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
    // The header never reaches its blank line, so the server can neither answer nor treat the
    // request as complete.
    static const char half[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: ";
    // sizeof counts the terminating zero, which must not be sent. MSG_NOSIGNAL turns a write to a
    // connection already closed into an error instead of a SIGPIPE that would end the test
    // program. On success the caller owns the descriptor and has to close it.
    return send(fd, half, sizeof half - 1, MSG_NOSIGNAL) > 0 ? fd : -1;
}

// Asks without blocking. A result of 0 is an orderly close, and an error other than "nothing to
// read yet", such as a reset, counts as closed too. A byte received counts as still open.
bool closed_by_the_server(int fd) {
    char byte;
    ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

long descriptors_of(pid_t pid) {
    auto listing = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd");
    // Walks the listing to its end, one entry for each open descriptor. The iterator is
    // single-pass, so the listing cannot be used again afterwards.
    return std::distance(begin(listing), end(listing));
}

// Its soft limit: the hard one stays, for the test to give the rest back.
bool set_open_files(pid_t pid, long limit, long hard) {
    // The soft limit comes first in rlimit, the hard one second. Lowering only the soft one
    // matters because a process without privileges can raise it again up to the hard limit, but
    // cannot raise the hard one.
    rlimit files{rlim_t(limit), rlim_t(hard)};
    return prlimit(pid, RLIMIT_NOFILE, &files, nullptr) == 0;
}

// 300 connections that send half a header, at a descriptor limit of 64: the
// oldest waiting are closed for the new, a tab still gets its session, and
// no processor time is burnt on the way.  The limit may also be brought down
// after start (as if the system's descriptors ran out): to a few more than
// the server has open, or to none more until the test gives them back.
struct FloodCase {
    const char* name;
    long lowered_to = -1;  // descriptors beyond those open; -1: not lowered
};

class WebServerFlooded : public testing::TestWithParam<FloodCase> {};

TEST_P(WebServerFlooded, ByRequestsSentByHalvesNeitherSpinsNorLocksATabOut) {
    constexpr long open_files = 64;
    constexpr int idle_count = 300;
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checker looks at an object's type by writing
    // its memory into a pipe: with no descriptor left it cannot, and ends
    // the server on a fault that is not there.
    if (GetParam().lowered_to == 0) GTEST_SKIP() << "no descriptor left for the checker's own pipe";
#endif
    Server server({.arguments = {"--max-sessions", "2"}, .open_files = open_files});
    bool lowered = GetParam().lowered_to >= 0;
    if (lowered) {
        // The limit is counted from what is open now: with 12 descriptors open and lowered_to 14
        // it becomes 26. It is set once the server is up, past the check it makes of its limit at
        // start.
        ASSERT_TRUE(set_open_files(server.pid(), descriptors_of(server.pid()) + GetParam().lowered_to, open_files));
    }
    // Taken after start-up, so that only the time spent on the flood is measured.
    double before = cpu_seconds(server.pid());
    std::vector<int> idle;
    for (int k = 0; k < idle_count; k++) {
        // connect succeeds as soon as the kernel has queued the connection, even while the server
        // has no descriptor to accept it with. That lets the flood go through in the case with
        // none left.
        idle.push_back(half_a_header(server.port()));
        ASSERT_GE(idle.back(), 0) << k;
    }
    if (lowered && GetParam().lowered_to == 0) {
        // A spinning accept would burn this second whole.
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(server.wait_log("out of descriptors (Too many open files)"));
        EXPECT_LT(cpu_seconds(server.pid()) - before, 0.5) << "seconds of processor time with none to spare";
        // Gives the descriptors back, up to the untouched hard limit; without this the page below
        // could not be accepted.
        ASSERT_TRUE(set_open_files(server.pid(), open_files, open_files));
    }
    {
        // The page lives in a block of its own, so its socket is closed before the idle
        // connections are counted.
        Page page(server.port());
        ASSERT_TRUE(page.open());
        EXPECT_TRUE(at_intro(page));
    }
    EXPECT_LT(cpu_seconds(server.pid()) - before, 0.5) << "seconds of processor time";
    long cut = std::count_if(idle.begin(), idle.end(), closed_by_the_server);
    // The server can hold at most 64 descriptors, so of 300 connections at least 236 must have
    // been closed. The count has to come before the test closes its own ends below.
    EXPECT_GE(cut, idle_count - open_files) << "of the idle connections were closed";
    if (lowered) {
        EXPECT_TRUE(server.wait_log("out of descriptors (Too many open files)"));
    }
    for (int fd : idle) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Limits, WebServerFlooded,
                         testing::Values(FloodCase{"as_started"}, FloodCase{"lowered_after_start", 14},
                                         FloodCase{"none_left_until_some_are_freed", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebServer, RefusesTheSessionPastTheMostAndTakesOneWhenASlotIsFree) {
    Server server;
    // Holding the pages here keeps their sockets open, and with them all eight slots. The pointers
    // let one page be closed while the others stay.
    std::vector<std::unique_ptr<Page>> pages;
    for (int i = 0; i < 8; i++) {
        pages.push_back(std::make_unique<Page>(server.port()));
        // Each session is waited for before the next is opened, so session 1 belongs to the first
        // page, which the lookup by number below relies on.
        ASSERT_TRUE(at_intro(*pages.back())) << "session " << i + 1;
    }
    Page ninth(server.port());
    ASSERT_TRUE(ninth.wait_closed());
    // 1013 is the registered close code for "try again later".
    EXPECT_EQ(ninth.close_code(), 1013);
    EXPECT_EQ(ninth.close_reason(), "All 8 sessions are in use. Close one, or try again later.");

    // The process id is looked up while the session still runs, then used to see that it has gone.
    pid_t first = server.kavorn_pid(1);
    pages.front()->close();
    ASSERT_TRUE(web_test::wait_session_gone(first));
    // The slot must be free before the next page asks for it; connecting right after the close
    // could still meet a full server.
    ASSERT_TRUE(server.wait_log("session 1 ended"));
    Page another(server.port());
    EXPECT_TRUE(at_intro(another));
}

// A TMPDIR of 76 bytes leaves room in a socket's path for session numbers
// of four digits: the fifth digit is refused with 1011 and a line in the
// log, and nothing of it is left in the server's folder.
TEST(WebServer, ASessionWhosePrinterSocketWouldNotFitEndsAtOnceAndLeavesNothing) {
    std::string top = (std::filesystem::temp_directory_path() / "kavorn-web-tmp-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(top.data()));
    // Keeps at least one x in the inner folder's name. For a longer top the unsigned subtraction
    // below would reach 0 or wrap to a huge length.
    ASSERT_LT(top.size(), 75u);
    // The minus one is for the slash: a top of 26 bytes gets 49 x's, and 26 + 1 + 49 is 76.
    std::string tmpdir = top + "/" + std::string(76 - top.size() - 1, 'x');
    ASSERT_TRUE(std::filesystem::create_directory(tmpdir));
    {
        Server server({.environment = {"TMPDIR=" + tmpdir, "KAVORN_WEB_FIRST_SESSION=9999"}});
        Page fits(server.port());
        ASSERT_TRUE(at_intro(fits));
        ASSERT_TRUE(server.wait_log("session 9999 started"));
        // With session 9999 the path is exactly 107 bytes and fits; a fifth digit makes it 108.
        // Trying 10001 as well shows that a failed session uses up its number and that the server
        // goes on taking requests.
        for (const char* number : {"10000", "10001"}) {
            Page over(server.port());
            ASSERT_TRUE(over.wait_closed()) << number;
            EXPECT_EQ(over.close_code(), 1011) << number;
            EXPECT_EQ(over.close_reason(), "Kavorn could not be started here; the server's log says why.");
            EXPECT_TRUE(server.wait_log(std::string("session ") + number + " for 127.0.0.1:"));
            EXPECT_TRUE(server.wait_log(std::string(number) +
                                        ".printer would be a path of 108 bytes, and a socket's path holds at most 107"));
        }
        std::vector<std::string> files;
        for (const auto& folder : std::filesystem::directory_iterator(tmpdir))
            for (const auto& file : std::filesystem::directory_iterator(folder.path()))
                files.push_back(file.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"9999.printer", "9999.sound"}));
        fits.type("\r");
        EXPECT_TRUE(at_menu(fits)) << "the session that fits goes on";
    }
    std::filesystem::remove_all(top);
}

// Two tabs on a server that pings each quiet second: the one whose peer has
// gone silent (it reads nothing, so answers no ping) is ended and its slot
// freed; the one that answers, though it sends no key, stays.  Every wait
// reads the answering tab, as a browser would.
TEST(WebServer, ATabThatStopsAnsweringPingsIsEndedAndOneThatAnswersStays) {
    Server server({.arguments = {"--ping", "1", "--max-sessions", "2"}});
    auto silent = std::make_unique<Page>(server.port());  // never read from here on
    ASSERT_TRUE(silent->open());
    Page answering(server.port());
    ASSERT_TRUE(at_intro(answering));
    pid_t silent_kavorn = server.kavorn_pid(1);
    ASSERT_GT(silent_kavorn, 0) << server.log();
    ASSERT_TRUE(answering.wait_until(
        [&] { return server.log().find("session 1 ended") != std::string::npos; }, "the silent tab's end", 20s))
        << server.log();
    EXPECT_NE(server.log().find("session 1: the page did not answer a ping; closed"), std::string::npos)
        << server.log();
    // The log line and the end of the processes are waited for separately, so neither is taken as
    // proof of the other.
    EXPECT_TRUE(answering.wait_until([&] { return !web_test::session_alive(silent_kavorn); },
                                     "the silent tab's processes to go"));
    EXPECT_FALSE(answering.closed());
    EXPECT_EQ(server.log().find("session 2: the page did not answer"), std::string::npos) << server.log();
    answering.type("\r");
    EXPECT_TRUE(at_menu(answering));
    // The silent page's socket is kept open until here. Closing it earlier would end its session
    // by the disconnect, and the missed ping would prove nothing.
    silent.reset();
    // With --max-sessions 2 and the answering tab still connected, this page gets in only through
    // the slot that was freed.
    Page another(server.port());
    EXPECT_TRUE(at_intro(another)) << "the silent tab's slot is free";
}

// The user's KAVORN_STATIONS names an empty folder; --stations, the shipped
// lists, is what the session's menu runs in.
TEST(WebServer, TheStationsOptionBeatsTheVariableInTheSessionsToo) {
    std::string empty = (std::filesystem::temp_directory_path() / "kavorn-web-empty-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(empty.data()));
    Server server({.environment = {"KAVORN_STATIONS=" + empty}});
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    page.type("\r");
    ASSERT_TRUE(at_menu(page));
    page.type("44\r");
    // This row can only come from the shipped lists; if the variable won, the menu would run in
    // the empty folder.
    EXPECT_TRUE(page.wait_row_contains(1, "Texas television stations"));
    std::filesystem::remove_all(empty);
}

// Each way a tab goes leaves no process of its session, whatever the
// program was doing: at the intro, or in a state's list (the interpreter
// and the viewer in process groups of their own).
struct LeavingCase {
    const char* name;
    bool in_a_list;
    bool vanishes;  // no close frame
};

class WebServerTabCloses : public testing::TestWithParam<LeavingCase> {};

TEST_P(WebServerTabCloses, AndItsSessionEnds) {
    Server server;
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    // Taken while the session is alive, since the checks at the end need the id of a process that
    // should no longer exist.
    pid_t kavorn = server.kavorn_pid(1);
    ASSERT_GT(kavorn, 0) << server.log();
    if (GetParam().in_a_list) {
        page.type("\r");
        ASSERT_TRUE(at_menu(page));
        page.type("44\r");
        ASSERT_TRUE(page.wait_row_contains(1, "Texas television stations"));
    }
    if (GetParam().vanishes)
        page.drop();
    else
        page.close();
    EXPECT_TRUE(web_test::wait_session_gone(kavorn));
    EXPECT_TRUE(server.wait_log("session 1 ended"));
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so -1 means that the server has also collected its exit status.
    EXPECT_EQ(kill(kavorn, 0), -1) << "the leader is not reaped";
}

INSTANTIATE_TEST_SUITE_P(Ways, WebServerTabCloses,
                         testing::Values(LeavingCase{"closed_at_the_intro", false, false},
                                         LeavingCase{"closed_in_a_list", true, false},
                                         LeavingCase{"vanished_in_a_list", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebServer, AFrameOverSixtyFourKilobytesEndsTheSession) {
    Server server;
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    pid_t kavorn = server.kavorn_pid(1);
    // 1 << 20 is 1,048,576 bytes, sixteen times the 65,536 allowed.
    page.send_frame(1 << 20);
    ASSERT_TRUE(page.wait_closed());
    // The close frame may be lost to the reset of a socket closed unread.
    if (page.close_code() != 0) {
        EXPECT_EQ(page.close_code(), 1009);
    }
    // The log is what proves the reason, since the page may have received no close code at all.
    EXPECT_TRUE(server.wait_log("session 1: the page sent a frame over 64 KB; closed with 1009"));
    EXPECT_TRUE(web_test::wait_session_gone(kavorn));
    EXPECT_TRUE(server.wait_log("session 1 ended"));
}

TEST(WebServer, KeysUpToSixtyFourKilobytesAFrameReachTheProgram) {
    Server server;
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    // 65,536 bytes is exactly the limit, which is itself still allowed.
    page.send_frame(64 * 1024);  // digits, typed at the intro's prompt
    page.type("\r");
    EXPECT_TRUE(at_menu(page));
    EXPECT_FALSE(page.closed());
}

struct EndCase {
    const char* name;
    const char* keys;  // after Enter at the intro
};

class WebServerProgramEnds : public testing::TestWithParam<EndCase> {};

TEST_P(WebServerProgramEnds, AndThePageIsToldHowBeforeTheSocketCloses) {
    Server server;
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    pid_t kavorn = server.kavorn_pid(1);
    page.type("\r");
    ASSERT_TRUE(at_menu(page));
    page.type(GetParam().keys);
    ASSERT_TRUE(page.wait_closed(20s));
    EXPECT_EQ(page.close_code(), 1000);
    EXPECT_EQ(page.close_reason(), "Kavorn has ended (exit status 0).");
    std::vector<std::string> ends = page.messages_of("end");
    ASSERT_EQ(ends.size(), 1u);
    // The page must get the exit status as the last message of all: nothing from the terminal may
    // follow it, and it comes before the close frame.
    EXPECT_EQ(ends[0], page.messages().back());
    EXPECT_EQ(web_test::number_field(ends[0], "exit"), 0);
    EXPECT_TRUE(web_test::wait_session_gone(kavorn));
}

// One case leaves through the menu and two by a break key. In the kitty sequence the number after
// the semicolon is one more than the sum of the modifier bits, so 5 is Ctrl (4) alone.
INSTANTIATE_TEST_SUITE_P(Ways, WebServerProgramEnds,
                         testing::Values(EndCase{"farewell", "53\r"}, EndCase{"ctrl_break", "\x1c"},
                                         EndCase{"kitty_ctrl_pause", "\x1b[57362;5u"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebServer, TheAlarmReachesThePageAsTonesOnTheProgramsClock) {
    namespace sa = sound_analysis;
    Server server;
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    page.type("\r");
    ASSERT_TRUE(at_menu(page));
    page.type("99\r");
    ASSERT_TRUE(page.wait_until([&] { return page.messages_of("tone").size() >= 7; }, "the alarm's tones"));
    std::vector<std::string> tones = page.messages_of("tone");
    ASSERT_EQ(tones.size(), 7u);
    // Ticks times counts per tick is a tone's length in timer counts; dividing by the counts per
    // second and multiplying by 1000 gives milliseconds.
    const double tone_ms = double(sa::alarm_tone_ticks * sa::fast_tick_counts) * 1000 / sa::timer_hz;
    // Start times are compared with the first tone's, as the clock's own zero point is not known
    // here.
    double first = web_test::number_field(tones[0], "at");
    for (size_t k = 0; k < tones.size(); k++) {
        // A tone's pitch is the timer's rate divided by its divisor. The seventh message has no
        // divisor: its 0 Hz is the silence that ends the sixth tone.
        double hz = k < 6 ? double(sa::timer_hz) / sa::alarm_divisors[k] : 0;
        EXPECT_NEAR(web_test::number_field(tones[k], "hz"), hz, 1e-5) << tones[k];
        // Tone k starts k tone lengths after the first. So narrow a tolerance holds only for times
        // reckoned by the program's clock; times of arrival at the page would vary far more.
        EXPECT_NEAR(web_test::number_field(tones[k], "at") - first, double(k) * tone_ms, 1e-5) << tones[k];
    }
}

TEST(WebServer, EachPrintOutReachesThePageWhenTheMenuWaitsAgain) {
    Server server;
    Page page(server.port());
    ASSERT_TRUE(at_intro(page));
    page.type("\r");
    ASSERT_TRUE(at_menu(page));
    page.type("52\r");
    ASSERT_TRUE(page.wait_row_contains(14, "press [ENTER] to print"));
    // Choosing the entry prints nothing by itself; the job starts only with the Enter typed next.
    EXPECT_TRUE(page.messages_of("print").empty());
    page.type("\r");
    ASSERT_TRUE(page.wait_until([&] { return !page.messages_of("print").empty(); }, "the print-out"));
    std::string job = page.messages_of("print")[0];
    EXPECT_EQ(web_test::number_field(job, "job"), 1);
    std::string text = web_test::string_field(job, "text");
    EXPECT_TRUE(text.starts_with(screen_texts::print_all_title + "\r\n")) << text.substr(0, 200);
    // Read in binary so that the line ends stay as they are in the file, since the print-out is
    // compared byte for byte.
    std::ifstream list(std::string(KAVORN_SOURCE_DIR) + "/stations/wyom-tv.txt", std::ios::binary);
    std::string last((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    // The Wyoming list comes last, with a form feed before it and another after it. A converter
    // that dropped or changed form feeds would fail here.
    EXPECT_TRUE(text.ends_with("\f" + last + "\f")) << "the lists as printed, form feeds kept";
    EXPECT_EQ(web_test::number_field(job, "pages"), 51);
    EXPECT_TRUE(at_menu(page));
}

}  // namespace
