// The interpreter's words for what went wrong, as DOS's command interpreter
// spells them: users and batch files that test its output know them by
// heart, so each is written here once.
#pragma once

#include <string_view>

namespace cmd::message {

constexpr std::string_view access_denied = "Access denied";
constexpr std::string_view bad_command = "Bad command or file name";
constexpr std::string_view batch_file_missing = "Batch file missing";
constexpr std::string_view copied_onto_itself = "File cannot be copied onto itself";
constexpr std::string_view file_creation_error = "File creation error";
constexpr std::string_view file_not_found = "File not found";
constexpr std::string_view for_nested = "FOR cannot be nested";
constexpr std::string_view insufficient_disk_space = "Insufficient disk space";
constexpr std::string_view insufficient_memory = "Insufficient memory";
constexpr std::string_view invalid_directory = "Invalid directory";
constexpr std::string_view invalid_drive = "Invalid drive specification";
constexpr std::string_view label_not_found = "Label not found";
constexpr std::string_view line_too_long = "Line too long";
constexpr std::string_view pipe_file_error = "Intermediate file error during pipe";
constexpr std::string_view required_parameter_missing = "Required parameter missing";
constexpr std::string_view syntax_error = "Syntax error";
constexpr std::string_view too_many_open_files = "Too many open files";
constexpr std::string_view too_many_parameters = "Too many parameters";

// A printer port's trouble; the device's name follows.
constexpr std::string_view printer_out_of_paper = "Printer out of paper error writing device ";
constexpr std::string_view printer_write_fault = "Write fault error writing device ";
constexpr std::string_view printer_not_ready = "Not ready error writing device ";

}  // namespace cmd::message
