// COPY: files to a file, into a folder, or to a device (the printer, CON,
// NUL); several sources (a wildcard or a+b) into one file are joined.  Text
// mode stops each source at its first Ctrl+Z, binary mode takes every byte:
// copying to a device or joining is text unless /B says otherwise, a plain
// file copy is binary unless /A says otherwise.  No Ctrl+Z is ever added.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/cmd/messages.h"
#include "tools/cmd/shell.h"

namespace cmd {

namespace {
// Carries out COPY in three stages. builtin_copy checks the parsed command, gather_sources turns
// the typed names into an ordered list of sources, and the destination decides between
// copy_to_device, copy_into_folder and copy_to_file. Each of those feeds its sources one by one
// through transfer, which reads blocks and passes them to put, the one place that tells printer,
// descriptor and NUL apart. A false from transfer carries no reason, so the callers just stop.
// Opening a destination may empty it, so the checks for copying a file onto itself come before.
struct Source {
    std::string path;  // empty for a device
    Device device = Device::none;
};

// Where the bytes go: a file descriptor, or a printer port.
struct Sink {
    // Left at -1 with no printer set, the sink is NUL and put discards the bytes. The sink does
    // not own the descriptor: whoever opened it closes it.
    int fd = -1;
    Device printer = Device::none;
};
}  // namespace

static void report_copied(int count) {
    std::string number = std::to_string(count);
    // Right-aligns the count in nine columns, so 3 gets eight spaces before it. The size test
    // keeps the unsigned subtraction from wrapping for longer numbers.
    write_out(std::string(number.size() < 9 ? 9 - number.size() : 0, ' ') + number + " file(s) copied\n");
}

// Compares device and inode instead of names, so two spellings or links of one file are
// recognised. When either file does not exist the answer is false, so a destination still to be
// created never counts as its own source.
static bool same_file(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

static std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool write_failed(int error) {
    fail(error == ENOSPC || error == EDQUOT || error == EFBIG ? message::insufficient_disk_space
                                                              : message::file_creation_error);
    return false;
}

static bool put(const Sink& sink, std::string_view bytes) {
    if (sink.printer != Device::none) return print_bytes(sink.printer, bytes);
    if (sink.fd < 0) return true;  // NUL
    return write_all(sink.fd, bytes) || write_failed(errno);
}

// One source's bytes into the sink; false when the copy must stop.
static bool transfer(const Source& source, const Sink& sink, bool text) {
    if (source.device == Device::nul) return true;
    int fd = source.device == Device::con ? 0 : open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(message::file_not_found);
        return false;
    }
    bool ok = true;
    char chunk[16384];
    while (ok) {
        if (break_pending()) {
            ok = false;
            break;
        }
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::string_view bytes(chunk, static_cast<size_t>(got));
        size_t end_mark = text ? bytes.find('\x1a') : std::string_view::npos;
        ok = put(sink, bytes.substr(0, end_mark));
        if (end_mark != std::string_view::npos) break;
    }
    if (fd != 0) close(fd);
    return ok;
}

static int open_destination(const std::string& path, bool append) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0) fail(errno == EACCES ? message::access_denied : message::file_creation_error);
    return fd;
}

// The sources named; missing: a name that found nothing (reported by the caller).
static std::vector<Source> gather_sources(const CopyCommand& command, bool& listed, bool& missing) {
    std::vector<Source> sources;
    // Names are shown for a join or when a wildcard was used; one plain name is copied without
    // showing it.
    listed = command.concatenate;
    missing = false;
    for (const std::string& name : command.sources) {
        Device device = device_named(name);
        // NUL and CON are the only devices that can be read. Any other device, such as a printer,
        // counts as a missing source.
        if (device == Device::nul || device == Device::con) {
            sources.push_back({{}, device});
        } else if (device != Device::none || has_drive(name)) {
            missing = true;
        } else if (has_wildcards(name)) {
            listed = true;
            std::vector<std::string> matches = match_files(name);
            if (matches.empty()) missing = true;
            for (std::string& path : matches) sources.push_back({std::move(path), Device::none});
        } else if (std::string path = resolve_path(name); is_regular_file(path)) {
            sources.push_back({std::move(path), Device::none});
        } else {
            missing = true;
        }
    }
    return sources;
}

static void show_name(bool listed, const Source& source) {
    if (listed) write_out((source.device == Device::none ? source.path : device_label(source.device)) + "\n");
}

static void copy_to_device(const std::vector<Source>& sources, Device device, bool text, bool listed) {
    Sink sink;
    // NUL matches neither branch and keeps the sink's defaults, which discard.
    if (printer_of(device) >= 0)
        sink.printer = device;
    else if (device == Device::con)
        sink.fd = 1;
    int count = 0;
    for (const Source& source : sources) {
        show_name(listed, source);
        if (!transfer(source, sink, text)) return;  // stopped: the DOS way, no count
        ++count;
    }
    report_copied(count);
}

static void copy_into_folder(const std::vector<Source>& sources, const std::string& folder, bool text, bool listed) {
    int count = 0;
    for (const Source& source : sources) {
        if (source.device != Device::none) {
            fail(message::file_not_found);
            break;
        }
        std::string target = (folder.empty() || folder == "." ? "" : (folder.back() == '/' ? folder : folder + "/")) +
                             base_name(source.path);
        if (same_file(source.path, target)) {
            fail(message::copied_onto_itself);
            break;
        }
        show_name(listed, source);
        int fd = open_destination(target, false);
        if (fd < 0) break;
        bool ok = transfer(source, Sink{fd, Device::none}, text);
        close(fd);
        if (!ok) break;
        ++count;
    }
    report_copied(count);
}

static void copy_to_file(const std::vector<Source>& sources, const std::string& target, bool text, bool listed) {
    if (sources.size() == 1 && sources[0].device == Device::none && same_file(sources[0].path, target)) {
        fail(message::copied_onto_itself);
        report_copied(0);
        return;
    }
    // Joining onto the first source appends the others to it, as in DOS.
    bool append = sources.size() > 1 && sources[0].device == Device::none && same_file(sources[0].path, target);
    int fd = open_destination(target, append);
    if (fd < 0) {
        report_copied(0);
        return;
    }
    bool ok = true;
    for (size_t i = append ? 1 : 0; i < sources.size() && ok; ++i) {
        const Source& source = sources[i];
        show_name(listed, source);
        if (source.device == Device::none && same_file(source.path, target)) {
            write_err("Content of destination lost before copy\n");
            continue;
        }
        ok = transfer(source, Sink{fd, Device::none}, text);
    }
    close(fd);
    report_copied(ok ? 1 : 0);
}

void builtin_copy(std::string_view tail) {
    CopyParse parsed = parse_copy(tail);
    if (parsed.error == CopyError::missing_parameter) {
        fail(message::required_parameter_missing);
        return;
    }
    if (parsed.error == CopyError::too_many_parameters) {
        fail(message::too_many_parameters);
        return;
    }
    const CopyCommand& command = parsed.command;
    if (command.destination.find('\0') != std::string::npos) {
        fail(message::file_creation_error);
        return;
    }
    if (has_drive(command.destination)) {
        fail(message::invalid_drive);
        return;
    }
    for (const std::string& name : command.sources) {
        if (has_drive(name)) {
            fail(message::invalid_drive);
            return;
        }
    }
    bool listed, missing;
    std::vector<Source> sources = gather_sources(command, listed, missing);
    // One missing name stops a copy; in a join the missing parts are skipped.
    if (sources.empty() || (missing && !command.concatenate)) {
        fail(message::file_not_found);
        report_copied(0);
        return;
    }
    auto text_unless_binary = [&](bool text_by_default) {
        return command.mode == CopyCommand::text || (command.mode == CopyCommand::automatic && text_by_default);
    };
    Device device = command.destination.empty() ? Device::none : device_named(command.destination);
    if (device != Device::none) {
        copy_to_device(sources, device, text_unless_binary(true), listed);
        return;
    }
    std::string destination = command.destination.empty() ? "." : resolve_path(command.destination);
    char last = command.destination.empty() ? '/' : command.destination.back();
    if (is_directory(destination) || last == '/' || last == '\\')
        copy_into_folder(sources, destination, text_unless_binary(false), listed);
    else
        copy_to_file(sources, destination, text_unless_binary(sources.size() > 1), listed);
}

}  // namespace cmd
