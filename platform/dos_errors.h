// DOS's error numbers, as its services return them, and the device error
// codes its critical-error handler is given.  The machines produce them; the
// run-time and the command interpreter tell them to the user.
#pragma once

#include <cstdint>

namespace dos {

// ---- error numbers of DOS's services --------------------------------------
constexpr uint16_t invalid_function = 1;
constexpr uint16_t file_not_found = 2;
constexpr uint16_t path_not_found = 3;
constexpr uint16_t too_many_open_files = 4;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t memory_blocks_destroyed = 7;
constexpr uint16_t insufficient_memory = 8;
constexpr uint16_t invalid_memory_block = 9;
constexpr uint16_t invalid_environment = 10;
constexpr uint16_t invalid_format = 11;
constexpr uint16_t invalid_access_code = 12;
constexpr uint16_t invalid_data = 13;
constexpr uint16_t invalid_drive = 15;
constexpr uint16_t remove_current_directory = 16;
constexpr uint16_t not_same_device = 17;
constexpr uint16_t no_more_files = 18;
constexpr uint16_t general_failure = 31;  // a device error: the critical-error handler hears of it first

// ---- device error codes (the critical-error handler's) --------------------
constexpr uint16_t device_write_protected = 0;
constexpr uint16_t device_unknown_unit = 1;
constexpr uint16_t device_not_ready = 2;
constexpr uint16_t device_unknown_command = 3;
constexpr uint16_t device_crc_error = 4;
constexpr uint16_t device_bad_request_length = 5;
constexpr uint16_t device_seek_error = 6;
constexpr uint16_t device_unknown_media = 7;
constexpr uint16_t device_sector_not_found = 8;
constexpr uint16_t device_out_of_paper = 9;
constexpr uint16_t device_write_fault = 10;
constexpr uint16_t device_read_fault = 11;
constexpr uint16_t device_general_failure = 12;

}  // namespace dos
