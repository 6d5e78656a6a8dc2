// DOS's small services on POSIX: version, date, environment block, memory,
// start-up messages, the critical-error hook.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"

// Checks the small services a DOS program expects against what POSIX itself reports. Where the
// answer depends on the machine, as with the date and the environment, the expected value is
// worked out beside the call; elsewhere it is a literal. The environment variable, descriptor 1
// and the critical-error hook belong to the whole process, so a test that changes one puts it back
// before it ends.
extern char** environ;

namespace {

std::vector<std::string> block_entries(const char* block) {
    std::vector<std::string> entries;
    // The block is a run of NUL-terminated strings closed by an empty one. For "A=1\0B=2\0\0" the
    // pointer moves 4 bytes each time, 3 characters and the NUL, and stops on the last zero.
    for (const char* entry = block; *entry != 0; entry += entries.back().size() + 1) entries.emplace_back(entry);
    return entries;
}

// Other tests set their own KAVORN_ variables after the block was made.
bool ours(std::string_view entry) { return !entry.starts_with("KAVORN_"); }

TEST(DosServices, VersionIsThreeThirty) {
    machine::DosVersion v = machine::dos_version();
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 30);
}

TEST(DosServices, DateIsTheLocalDate) {
    auto local = [] {
        time_t now = time(nullptr);
        struct tm t {};
        localtime_r(&now, &t);
        // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 become 2025 and 1.
        return machine::DosDate{static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint8_t>(t.tm_mon + 1),
                                static_cast<uint8_t>(t.tm_mday)};
    };
    // Read on both sides of the call, so a midnight falling between them still leaves one date
    // that matches.
    machine::DosDate before = local();
    machine::DosDate got = machine::dos_date();
    machine::DosDate after = local();
    auto same = [](machine::DosDate a, machine::DosDate b) {
        return a.year == b.year && a.month == b.month && a.day == b.day;
    };
    EXPECT_TRUE(same(got, before) || same(got, after))
        << got.year << "-" << int(got.month) << "-" << int(got.day);
}

TEST(DosServices, EnvironmentBlockIsTheProcessEnvironmentMadeOnce) {
    const char* block = machine::dos_environment();
    std::vector<std::string> expected;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (ours(*entry)) expected.emplace_back(*entry);
    std::vector<std::string> got;
    for (const std::string& entry : block_entries(block))
        if (ours(entry)) got.push_back(entry);
    EXPECT_EQ(got, expected);

    setenv("KAVORN_LATE", "1", 1);
    EXPECT_EQ(machine::dos_environment(), block);
    for (const std::string& entry : block_entries(block)) EXPECT_NE(entry, "KAVORN_LATE=1");
    unsetenv("KAVORN_LATE");
}

TEST(DosServices, MemoryResizeIsAlwaysGranted) {
    for (uint32_t bytes : {0u, 3168u, 640u * 1024u, UINT32_MAX}) EXPECT_EQ(machine::dos_resize_memory(bytes), bytes);
}

TEST(DosServices, StartupMessageGoesToStdoutAsItIs) {
    char name[] = "/tmp/kavorn-stdout-XXXXXX";
    int file = mkstemp(name);
    ASSERT_GE(file, 0);
    int saved = dup(1);
    dup2(file, 1);
    machine::dos_write_stdout("Requires DOS #2.XX/3.XX");
    machine::dos_write_stdout("");
    // DOS's own string output stops at '$'; here it has to pass as an ordinary character, and the
    // lone \r must gain no \n.
    machine::dos_write_stdout("$ and\r");
    dup2(saved, 1);
    close(saved);
    std::string got(64, '\0');
    // The writes left the shared file offset at the end, so pread reads from 0 without a seek.
    got.resize(static_cast<size_t>(pread(file, got.data(), got.size(), 0)));
    close(file);
    unlink(name);
    EXPECT_EQ(got, "Requires DOS #2.XX/3.XX$ and\r");
}

void first_hook(uint16_t) {}
void second_hook(uint16_t) {}

TEST(DosServices, CriticalErrorHookSwapReturnsTheOneBefore) {
    machine::CriticalErrorHook original = machine::dos_set_critical_error_hook(first_hook);
    EXPECT_EQ(machine::dos_set_critical_error_hook(second_hook), first_hook);
    EXPECT_EQ(machine::dos_set_critical_error_hook(original), second_hook);
}

}  // namespace
