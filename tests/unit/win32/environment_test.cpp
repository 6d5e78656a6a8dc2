/*
 * Checks how a Windows environment, a run of zero-ended wide strings closed by one more zero,
 * becomes a block of narrow bytes. Each test builds its input with strings, converts it and
 * compares the block byte for byte. Two tests also run find_comspec on the block, and one of them
 * carries the place it finds over to the wide text.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/command.h"
#include "platform/win32/dos/environment.h"

namespace {

// GetEnvironmentStringsW's layout from entries.
std::wstring strings(std::initializer_list<std::wstring> entries) {
    std::wstring s;
    for (const std::wstring& e : entries) s += e + L'\0';
    return s + L'\0';
}

// A literal with its zero bytes.
template <size_t n>
std::string bytes(const char (&text)[n]) {
    // The explicit length keeps the inner zeros and drops only the literal's own final one.
    return std::string(text, n - 1);
}

TEST(EnvironmentBlock, NamesInCapitalsSoTheInterpreterIsFoundAsWindowsFindsIt) {
    std::wstring env = strings({L"=C:=C:\\Kavorn", L"ComSpec=C:\\Windows\\system32\\cmd.exe", L"Path=C:\\Windows"});
    win32::Environment e = win32::environment_block(env.c_str());
    EXPECT_EQ(e.block, bytes("=C:=C:\\Kavorn\0COMSPEC=C:\\Windows\\system32\\cmd.exe\0PATH=C:\\Windows\0\0"));
    const char* path = find_comspec(e.block.c_str());
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "C:\\Windows\\system32\\cmd.exe");
}

TEST(EnvironmentBlock, ValuesKeepTheirCaseAndEveryPlaceMatchesWindowsText) {
    std::wstring env = strings({L"comspec=D:\\Tools\\Caf\u00e9\\cmd.exe", L"x=\u4E2D"});
    win32::Environment e = win32::environment_block(env.c_str());
    EXPECT_EQ(e.block, bytes("COMSPEC=D:\\Tools\\Caf\x82\\cmd.exe\0X=?\0\0"));
    ASSERT_EQ(e.block.size(), e.text.size());
    const char* path = find_comspec(e.block.c_str());
    ASSERT_NE(path, nullptr);
    // The path's offset in the block is reused as an offset in the wide text, which works only
    // while both hold one unit per character.
    EXPECT_EQ(std::wstring(e.text.c_str() + (path - e.block.c_str())), L"D:\\Tools\\Caf\u00e9\\cmd.exe");
}

TEST(EnvironmentBlock, EmptyEnvironmentIsAnEmptyBlock) {
    std::wstring env = strings({});
    EXPECT_EQ(win32::environment_block(env.c_str()).block, std::string(1, '\0'));
}

}  // namespace
