// The printer port on the Windows machine: the port's shared rules over
// Windows's files.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/print_job.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t ready = 0x90;
constexpr uint8_t timeout = 0x01;

std::vector<uint8_t> send(std::string_view text, int printer = 0) {
    std::vector<uint8_t> statuses;
    for (char c : text) statuses.push_back(machine::printer_send(printer, static_cast<uint8_t>(c)));
    return statuses;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrinterPort : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kavorn-printer-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir);
        SetEnvironmentVariableW(L"KAVORN_PRINTER_HANDLE", nullptr);
        SetEnvironmentVariableW(L"KAVORN_PRINTER", (dir / "out.prn").wstring().c_str());
    }
    void TearDown() override {
        machine::printer_finish();
        SetEnvironmentVariableW(L"KAVORN_PRINTER", nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
};

// Printers 1 and 2 never exist: each byte times out, and with nothing held
// for them their flush is ready, as on Linux and the simulated machine.
TEST_F(PrinterPort, OnlyPrinterZeroExistsAndTheOthersHoldNothing) {
    for (int printer : {1, 2}) {
        EXPECT_EQ(send("x", printer), std::vector<uint8_t>{timeout}) << printer;
        EXPECT_EQ(machine::printer_flush(printer), ready) << printer;
    }
    EXPECT_EQ(machine::printer_flush(0), ready) << "no job open";
    EXPECT_EQ(send("ab"), std::vector<uint8_t>(2, ready));
    EXPECT_EQ(machine::printer_flush(0), ready);
    EXPECT_EQ(read_file(dir / "out.prn"), "ab") << "a flush writes what the port held";
    machine::printer_end_job();
    EXPECT_EQ(send("c"), std::vector<uint8_t>{ready});
    EXPECT_TRUE(machine::printer_finish());
    EXPECT_EQ(read_file(dir / "out.prn"), "abc");
}

// A printer that cannot be opened refuses every byte, tries again at each
// one, and the end says that something did not go through.
TEST_F(PrinterPort, FailedOpenIsRetriedAtEveryByte) {
    fs::path later = dir / "later" / "out.prn";
    SetEnvironmentVariableW(L"KAVORN_PRINTER", later.wstring().c_str());
    EXPECT_EQ(send("ab"), std::vector<uint8_t>(2, 0x08));
    EXPECT_EQ(machine::printer_flush(0), ready);
    fs::create_directory(dir / "later");
    EXPECT_EQ(send("c"), std::vector<uint8_t>{ready});
    EXPECT_FALSE(machine::printer_finish());
    EXPECT_EQ(read_file(later), "c");
}

}  // namespace
