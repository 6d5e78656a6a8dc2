// GET /near as the page's panel meets it: the page's rules kept, every
// refusal a JSON error the panel can show, and the lookups never in the
// way of a terminal session.
#include <stdlib.h>
#include <sys/types.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/screen_texts.h"
#include "tests/web/page_client.h"
#include "web/server/messages.h"
#include "web/server/near.h"

namespace {

using web_test::Page;
using web_test::Server;

// The status stays 0 when the reply could not be read as HTTP, so a comparison with a real status
// fails instead of passing by accident.
struct NearReply {
    int status = 0;
    std::string content_type, body;
};

// One GET on a connection of its own, with the headers a browser would send.
NearReply near_get(int port, const std::string& target, std::string host = "", const std::string& extra = "") {
    // The default is a loopback name with the server's own port, which the server accepts. Cases
    // about the Host header pass their own.
    if (host.empty()) host = "127.0.0.1:" + std::to_string(port);
    // The extra text is pasted in as it stands, so each header line in it must bring its own line
    // ending.
    std::string reply = web_test::raw_exchange(
        port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "Connection: close\r\n\r\n");
    NearReply r;
    size_t end = reply.find("\r\n\r\n");
    if (!reply.starts_with("HTTP/1.1 ") || end == std::string::npos) return r;
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
    r.status = std::stoi(reply.substr(9, 3));
    // Keeps the line ending of the last header, so that the search for the end of Content-Type
    // succeeds even when that header comes last.
    std::string head = reply.substr(0, end + 2);
    // The searched text is 16 characters with its leading line break, hence the offset to the
    // value. The search for the value's end starts two further on, past that same line break. A
    // missing header leaves content_type empty.
    if (size_t at = head.find("\r\nContent-Type: "); at != std::string::npos)
        r.content_type = head.substr(at + 16, head.find("\r\n", at + 2) - at - 16);
    r.body = reply.substr(end + 4);
    return r;
}

// Cases are built before any server runs, so they write PORT where the number belongs. The loop
// ends because the digits put in can never form the word again.
std::string with_port(std::string text, int port) {
    for (size_t at; (at = text.find("PORT")) != std::string::npos;) text.replace(at, 4, std::to_string(port));
    return text;
}

// One request and its refusal. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct RefusalCase {
    const char* name;
    std::string target;
    const char* host;   // PORT: the server's port; empty: 127.0.0.1:PORT
    const char* extra;  // more header lines
    int status;
    const char* error;
};

class NearRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(NearRefuses, WithAJsonErrorThePanelShows) {
    Server server;
    const RefusalCase& c = GetParam();
    // An empty host passes through with_port unchanged, and near_get then fills in the loopback
    // default.
    NearReply reply = near_get(server.port(), c.target, with_port(c.host, server.port()), with_port(c.extra, server.port()));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(reply.body, web::json_error(c.error));
}

// The connection goes to the same server in each case; only the headers and the target differ. ZIP
// code 00000 is well formed and fails only at the lookup. The last case pairs a bad ZIP code with
// a foreign host and expects 403, not 400, which fixes the order: who asks is settled before the
// question is read.
INSTANTIATE_TEST_SUITE_P(
    Questions, NearRefuses,
    testing::Values(
        RefusalCase{"four_digit_zip", "/near?zip=7870", "", "", 400, "The ZIP code \"7870\" is not five digits."},
        RefusalCase{"zip_with_no_point", "/near?zip=00000", "", "", 400,
                    "The ZIP code 00000 has no place on record."},
        RefusalCase{"latitude_out_of_range", "/near?lat=91&lon=-97.74", "", "", 400,
                    "The latitude \"91\" is not decimal degrees from -90 to 90."},
        RefusalCase{"text_for_a_number", "/near?lat=30.27&lon=west", "", "", 400,
                    "The longitude \"west\" is not decimal degrees from -180 to 180."},
        RefusalCase{"text_for_a_distance", "/near?zip=78701&within=far", "", "", 400,
                    "The distance \"far\" is not a number of km, as 50 or 12.5."},
        RefusalCase{"too_long", "/near?zip=78701&within=" + std::string(600, '0') + "1",
                    "", "", 400, "The question is longer than 512 bytes."},
        RefusalCase{"name_rebound_to_loopback", "/near?zip=78701", "evil.example:PORT", "", 403,
                    "The stations near you are served only under a loopback name such as 127.0.0.1."},
        RefusalCase{"another_sites_script", "/near?zip=78701", "", "Origin: http://evil.example\r\n", 403,
                    "The stations near you are only for the page that this server gives out."},
        RefusalCase{"another_port", "/near?zip=78701", "", "Origin: http://127.0.0.1:1\r\n", 403,
                    "The stations near you are only for the page that this server gives out."},
        RefusalCase{"cross_site_fetch", "/near?zip=78701", "", "Sec-Fetch-Site: cross-site\r\n", 403,
                    "The stations near you are only for the page that this server gives out."},
        RefusalCase{"refused_before_read", "/near?zip=7870", "evil.example:PORT", "", 403,
                    "The stations near you are served only under a loopback name such as 127.0.0.1."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Near, AnswersThePagesOwnRequestAsJson) {
    Server server;
    // Both forms must be served: a request with neither Origin nor Sec-Fetch-Site, and one whose
    // headers name the page's own origin, port included.
    for (std::string extra : {"", "Origin: http://127.0.0.1:PORT\r\nSec-Fetch-Site: same-origin\r\n"}) {
        NearReply reply = near_get(server.port(), "/near?zip=78701&date=2027-01-01", "", with_port(extra, server.port()));
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.content_type, "application/json; charset=utf-8");
        EXPECT_TRUE(reply.body.starts_with("{\"place\":{\"name\":\"78701\",\"zip\":\"78701\",\"latitude\":30.2"))
            << reply.body;
        EXPECT_NE(reply.body.find(",\"date\":\"2027-01-01\",\"declination\":"), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find("\"strong\":\"an indoor antenna should do\""), std::string::npos) << reply.body;
    }
    web_test::HttpAnswer post = web_test::http_request(server.port(), "POST", "/near?zip=78701");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.body, web::json_error("The stations near you are asked for with GET."));
}

// Listening on all interfaces changes the rule: a name that is not loopback is accepted here, and
// the token decides instead.
TEST(Near, OffLoopbackAsksForTheToken) {
    Server server({.listen = "0.0.0.0:0"});
    std::string token = server.token();
    // Must stop the test on failure, because substr(1) below throws on an empty token.
    ASSERT_EQ(token.size(), 64u);
    // No token, one short of its first character, and one with a character too many: a comparison
    // of only the beginning or the end would let one of the last two through.
    for (std::string target : {std::string("/near?zip=78701"), "/near?zip=78701&token=" + token.substr(1),
                               "/near?token=" + token + "0&zip=78701"}) {
        NearReply reply = near_get(server.port(), target, with_port("kavorn.example:PORT", server.port()));
        EXPECT_EQ(reply.status, 403) << target;
        EXPECT_EQ(reply.body, web::json_error("This server wants its access token: open the address it printed, "
                                              "#token part and all."))
            << target;
    }
    EXPECT_TRUE(server.wait_log("refused a lookup for 127.0.0.1:"));
    NearReply reply = near_get(server.port(), "/near?zip=78701&token=" + token, with_port("kavorn.example:PORT", server.port()));
    EXPECT_EQ(reply.status, 200) << reply.body;
}

// The shipped lists with Texas's stations a thousand times over, so that
// a lookup takes long enough for others to arrive while it runs: half a
// second.  The checked build takes fourteen times as long, and a hundred
// times over is as long there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int texas_repeats = 100;
#else
constexpr int texas_repeats = 1000;
#endif

// Returns the path of a new folder that the caller must remove, or an empty string if it could not
// be made. mkdtemp writes the final name over the X's in place.
std::string slow_stations_folder() {
    std::string folder = (std::filesystem::temp_directory_path() / "kavorn-near-slow-XXXXXX").string();
    if (!mkdtemp(folder.data())) return "";
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KAVORN_SOURCE_DIR) + "/stations"))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    std::ifstream in(folder + "/tex-tv.txt", std::ios::binary);
    std::string line, head, stations, tail;
    for (int n = 0; std::getline(in, line); n++) {
        // The first three lines are the head; after them, lines that begin with a letter are
        // stations and the others go to the tail. Only the stations are repeated, so head and tail
        // still appear once. An empty line reads as a null character and lands in the tail.
        std::string& part = n < 3 ? head : std::isalpha(static_cast<unsigned char>(line[0])) ? stations : tail;
        part += line + "\n";
    }
    std::ofstream out(folder + "/tex-tv.txt", std::ios::binary | std::ios::trunc);
    out << head;
    for (int k = 0; k < texas_repeats; k++) out << stations;
    out << tail;
    return folder;
}

// Many lookups at once: each is answered whole or told the server is busy,
// and the terminal session beside them goes on answering its keys.
TEST(Near, LookupsAtOnceNeverHoldUpASession) {
    std::string folder = slow_stations_folder();
    ASSERT_FALSE(folder.empty());
    Server server({.arguments = {"--stations", folder}});
    // The session is up and waiting at its start prompt before the first lookup, so what is
    // measured later is its answer to a key, not its start.
    Page page(server.port());
    ASSERT_TRUE(page.wait_row_contains(24, "PRESS ENTER TO START"));
    // One lookup with nothing beside it gives the answer that each served reply below must match
    // byte for byte.
    std::string alone = near_get(server.port(), "/near?zip=78701&within=300&date=2027-01-01").body;
    ASSERT_TRUE(alone.starts_with("{\"place\":")) << alone;
    // Four askers for each worker, 12 with the three workers the log line names, so that some must
    // find them all taken.
    constexpr int at_once = 4 * web::near_workers;
    // Sized before the threads start: each writes only its own element and the vector never moves,
    // so no lock is needed.
    std::vector<NearReply> replies(at_once);
    std::vector<std::thread> askers;
    for (int i = 0; i < at_once; i++)
        askers.emplace_back(
            [&, i] { replies[i] = near_get(server.port(), "/near?zip=78701&within=300&date=2027-01-01"); });
    // Enter is typed after the askers have started and before they are joined, so the menu has to
    // come up beside the lookups.
    page.type("\r");
    EXPECT_TRUE(page.wait_until([&] { return page.row(23) == screen_texts::trimmed(screen_texts::menu_prompt); },
                                "the menu while the lookups run"));
    // The replies may be read only after every asker has finished writing.
    for (std::thread& t : askers) t.join();
    int busy = 0;
    for (const NearReply& reply : replies) {
        if (reply.status == 503) {
            busy++;
            EXPECT_EQ(reply.body, web::json_error("The server is busy looking up stations for others. Try again in a "
                                                  "moment."));
        } else {
            EXPECT_EQ(reply.status, 200) << reply.body.substr(0, 200);
            EXPECT_EQ(reply.body, alone);
        }
    }
    // Without a single busy reply the lookups never really overlapped, and the test would have
    // shown nothing.
    EXPECT_GT(busy, 0);
    // At least as many lookups as there are workers must be served: of 12 with three workers, no
    // more than 9 may be turned away.
    EXPECT_LE(busy, at_once - web::near_workers);
    EXPECT_TRUE(server.wait_log("all 3 workers are busy"));
    std::filesystem::remove_all(folder);
}

}  // namespace
