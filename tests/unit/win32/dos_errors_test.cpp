/*
 * Checks a chain of two mappings, Windows error to DOS code and DOS code to reported number, by
 * walking one table whose rows give the input and both expected results.
 */
#include <gtest/gtest.h>

#include "console/program_end.h"
#include "platform/dos_errors.h"
#include "platform/win32/dos/dos_errors.h"

namespace {

struct Case {
    DWORD win32;
    uint16_t dos;
    // Rows that share a DOS code share this number too, since it is derived from the DOS code
    // alone.
    uint16_t reported;  // the run-time's error number for it
};

// What CreateProcessW says, the DOS code, and the number the error report shows.
const Case cases[] = {
    {ERROR_FILE_NOT_FOUND, dos::file_not_found, 53},
    {ERROR_PATH_NOT_FOUND, dos::path_not_found, 76},
    {ERROR_INVALID_NAME, dos::path_not_found, 76},
    {ERROR_DIRECTORY, dos::path_not_found, 76},
    {ERROR_ACCESS_DENIED, dos::access_denied, 75},
    {ERROR_SHARING_VIOLATION, dos::access_denied, 75},
    {ERROR_NOT_ENOUGH_MEMORY, dos::insufficient_memory, 7},
    {ERROR_OUTOFMEMORY, dos::insufficient_memory, 7},
    {ERROR_TOO_MANY_OPEN_FILES, dos::too_many_open_files, 67},
    {ERROR_BAD_EXE_FORMAT, dos::invalid_format, 51},
    {ERROR_INVALID_DRIVE, dos::invalid_drive, 53},
    {ERROR_GEN_FAILURE, dos::general_failure, 51},
    {ERROR_INVALID_PARAMETER, dos::invalid_function, 51},
    {ERROR_CALL_NOT_IMPLEMENTED, dos::invalid_function, 51},
};

TEST(Win32Errors, MapToDosCodesAndTheReportsNumbers) {
    for (const Case& c : cases) {
        uint16_t code = win32::dos_error_from_win32(c.win32);
        EXPECT_EQ(code, c.dos) << "Windows error " << c.win32;
        // Takes the code just computed, not c.dos, so a wrong first step can fail both checks;
        // EXPECT lets the remaining rows run.
        EXPECT_EQ(dos_error_map(code), c.reported) << "Windows error " << c.win32;
    }
}

}  // namespace
