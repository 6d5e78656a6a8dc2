// The run-time's error numbers, as the error report shows them.  Users see
// only the number, so each keeps the value it has always had; the names are
// the run-time's own for them.  DOS's numbers, which the maps below turn
// into these, are in platform/dos_errors.h.
#pragma once

#include <cstdint>

namespace run_error {

constexpr uint16_t illegal_function_call = 5;  // an argument out of range, no COMSPEC, an invalid numeric step
constexpr uint16_t overflow = 6;
constexpr uint16_t out_of_memory = 7;
constexpr uint16_t division_by_zero = 11;
constexpr uint16_t device_timeout = 24;
constexpr uint16_t out_of_paper = 27;
constexpr uint16_t internal_error = 51;  // what DOS said has no number of its own here
constexpr uint16_t file_not_found = 53;
constexpr uint16_t device_io_error = 57;
constexpr uint16_t too_many_files = 67;
constexpr uint16_t permission_denied = 70;  // the disk is write-protected
constexpr uint16_t disk_not_ready = 71;
constexpr uint16_t disk_media_error = 72;
constexpr uint16_t rename_across_disks = 74;
constexpr uint16_t path_file_access_error = 75;
constexpr uint16_t path_not_found = 76;

}  // namespace run_error
