#include "command/private/batch_runner.h"

#include "command/line_parser.h"
#include "common/ascii.h"
#include "platform/sjis.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace terminal {

namespace {

// A batch file that starts itself (or a ring of them) would otherwise run
// without end.
constexpr int kMaxBatchDepth = 16;
// What the interpreter reads of a batch file at most.
constexpr std::size_t kMaxBatchBytes = std::size_t{64} * 1024;

bool is_runnable_extension(const std::string& ext) {
    return ext == "COM" || ext == "EXE" || ext == "BAT";
}

// Offset after the last "\" or ":" of a DOS path; 0 when it has none.
std::size_t name_offset(std::string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The second byte of a double-byte character can equal a backslash, so it is skipped with
        // its lead byte.
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(path[i])) &&
            i + 1 < path.size()) {
            ++i;
        } else if (path[i] == '\\' || path[i] == ':') {
            start = i + 1;
        }
    }
    return start;
}

bool ends_with_bat(const std::string& path) {
    return path.size() >= 4 && sjis_upper(path.substr(path.size() - 4)) == ".BAT";
}

} // namespace

bool BatchRunner::run_line(std::string_view line, bool in_batch) {
    // Batch lines are split at LF and still carry their CR, which must not reach the parser or the
    // echo.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
        return false;
    }
    // Logged before parsing, so lines that then fail are in the log too.
    record(line.substr(line.find_first_not_of(" \t")));
    const CommandLine cl = parse_command_line(line);
    // The echo comes before the command runs, so an ECHO OFF line without "@" is still shown
    // itself.
    if (in_batch && m_echo && !cl.quiet) {
        print(prompt());
        print(line);
        print("\r\n");
    }
    if (!cl.error.empty()) {
        fail(cl.error);
        return false;
    }
    if (cl.program.empty()) {
        return false;
    }

    const std::string word = sjis_upper(cl.program);
    const bool is_echo = word == "ECHO" || word.starts_with("ECHO.");
    std::optional<std::string> path;
    // The program is looked up before any redirection is opened, so a mistyped command does not
    // create an output file. ECHO and REM have no file to find.
    if (!is_echo && word != "REM") {
        path = resolve(cl.program);
        if (!path) {
            fail("Bad command or file name");
            return false;
        }
    }

    Redirection in;
    Redirection out;
    if (!cl.input.empty() && !redirect(in, platform::kStdIn, cl.input, false, false)) {
        fail("File not found");
        return false;
    }
    // Standard input may already be redirected here, so it has to be put back before this early
    // return.
    if (!cl.output.empty() && !redirect(out, platform::kStdOut, cl.output, true, cl.append)) {
        restore(in);
        fail("File creation error");
        return false;
    }

    bool chained = false;
    if (is_echo) {
        // "ECHO.text" has the dot in the program word.
        echo(word == "ECHO" ? cl.tail : cl.program.substr(4) + cl.tail);
    } else if (path) {
        if (ends_with_bat(*path)) {
            run_batch(*path);
            chained = in_batch; // control does not come back to the calling batch
        } else {
            run_program(*path, cl.tail);
        }
    }
    restore(out);
    restore(in);
    return chained;
}

void BatchRunner::echo(std::string_view tail) { // tail: what follows the word
    // The word ends at a blank, a "/" or a "."; the text starts after it.
    const std::string_view text = tail.empty() ? tail : tail.substr(1);
    const std::string word = sjis_upper(text);
    // An empty tail asks for the state. A leading dot makes the rest plain text: "ECHO.OFF" prints
    // OFF, and "ECHO." alone prints an empty line.
    if (tail.empty()) {
        print(m_echo ? "ECHO is on\r\n" : "ECHO is off\r\n");
    } else if (word == "OFF" && tail[0] != '.') {
        m_echo = false;
    } else if (word == "ON" && tail[0] != '.') {
        m_echo = true;
    } else {
        print(text);
        print("\r\n");
    }
}

void BatchRunner::run_batch(const std::string& path) {
    // A calling batch file stays on the stack until the one it started returns, even though it
    // then ends. A file that starts itself therefore climbs one level each time and is stopped
    // when 16 are running.
    if (m_depth >= kMaxBatchDepth) {
        fail("Batch files nested too deep");
        return;
    }
    platform::FileHandle handle = 0;
    if (m_dos.open(path.c_str(), platform::open_mode::kRead, handle) != 0) {
        fail("Batch file missing");
        return;
    }
    // The whole file is read and closed before its first line runs, so no handle stays open during
    // the programs it starts. A read error counts as the end of the file.
    std::string content;
    char buffer[512];
    for (;;) {
        std::uint16_t done = 0;
        if (m_dos.read(handle, buffer, sizeof buffer, done) != 0 || done == 0) {
            break;
        }
        content.append(buffer, done);
        if (content.size() >= kMaxBatchBytes) {
            content.resize(kMaxBatchBytes);
            break;
        }
    }
    m_dos.close(handle);
    // Ctrl-Z ends a text file.
    content = content.substr(0, content.find('\x1A'));

    ++m_depth;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        // The last line may lack its LF; it then runs to the end of the content, and the next
        // position ends the loop.
        if (end == std::string::npos) {
            end = content.size();
        }
        if (run_line(std::string_view(content).substr(pos, end - pos), true)) {
            break;
        }
        pos = end + 1;
    }
    --m_depth;
}

void BatchRunner::run_program(const std::string& path, const std::string& tail) {
    std::uint16_t code = 0;
    const std::uint16_t error = m_dos.exec(path.c_str(), tail.c_str(), code);
    if (error == 0) {
        // Only the low byte is the exit code: 0x0103 is kept as 3.
        m_last_code = static_cast<std::uint8_t>(code & 0xFF);
        return;
    }
    if (error == platform::dos_error::kInsufficientMemory) {
        fail("Insufficient memory");
    } else if (error == platform::dos_error::kFileNotFound ||
               error == platform::dos_error::kPathNotFound ||
               error == platform::dos_error::kBadFormat) {
        fail("Bad command or file name");
    } else {
        fail("EXEC failure");
    }
}

// Builds the candidate names and the folders, then answers the first combination that exists as a
// file. Since folders are the outer loop, a .BAT in the current directory wins over a .COM found
// along PATH.
std::optional<std::string> BatchRunner::resolve(const std::string& program) {
    const std::size_t start = name_offset(program);
    const std::string base = program.substr(start);
    if (base.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) {
        // The dot is searched in the last path element only, so dots in folder names do not
        // matter. Another extension, as in "A.TXT", is refused without a search.
        if (!is_runnable_extension(sjis_upper(base.substr(dot + 1)))) {
            return std::nullopt;
        }
        names.push_back(program);
    } else {
        for (const char* ext : {".COM", ".EXE", ".BAT"}) {
            names.push_back(program + ext);
        }
    }

    // A name with a path is looked up where it says; a bare name in the
    // current directory, then along PATH.
    std::vector<std::string> folders{""};
    const char* search = start == 0 ? m_dos.environment("PATH") : nullptr;
    if (search != nullptr) {
        std::string_view rest = search;
        while (!rest.empty()) {
            // Without a further ";" the search gives npos, and the smaller value takes the rest as
            // the last folder. Empty entries are skipped: "A:\;;C:\BIN" gives "A:\" and "C:\BIN\".
            const std::size_t cut = std::min(rest.find(';'), rest.size());
            std::string folder(rest.substr(0, cut));
            rest.remove_prefix(std::min(cut + 1, rest.size()));
            if (folder.empty()) {
                continue;
            }
            // The offset equals the length just when the folder ends in a real separator, so a
            // double-byte character ending in the backslash byte still gets one added.
            if (name_offset(folder) != folder.size()) {
                folder += '\\';
            }
            folders.push_back(folder);
        }
    }
    for (const std::string& folder : folders) {
        for (const std::string& name : names) {
            const std::string candidate = folder + name;
            std::uint8_t attributes = 0;
            // A directory or volume label of the same name must not be taken for a program.
            if (m_dos.get_attributes(candidate.c_str(), attributes) == 0 &&
                (attributes & (platform::attribute::kDirectory | platform::attribute::kVolume)) ==
                    0) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

bool BatchRunner::redirect(Redirection& r, platform::FileHandle target, const std::string& file,
                           bool write, bool append) {
    platform::FileHandle handle = 0;
    std::uint16_t error = 0;
    if (!write) {
        error = m_dos.open(file.c_str(), platform::open_mode::kRead, handle);
    } else if (append && m_dos.open(file.c_str(), platform::open_mode::kWrite, handle) == 0) {
        std::uint32_t position = 0;
        m_dos.seek(handle, 0, platform::seek_origin::kEnd, position);
    } else {
        error = m_dos.create(file.c_str(), platform::attribute::kNormal, 0, handle);
    }
    if (error != 0) {
        return false;
    }
    // The old target is duplicated before it is replaced, or there would be nothing to restore it
    // from. Once the target refers to the file, the extra handle can be closed. On failure r stays
    // inactive, so restoring it does nothing.
    platform::FileHandle saved = 0;
    if (m_dos.duplicate_handle(target, saved) != 0) {
        m_dos.close(handle);
        return false;
    }
    m_dos.force_duplicate(handle, target);
    m_dos.close(handle);
    r = Redirection{target, saved, true};
    return true;
}

void BatchRunner::restore(Redirection& r) {
    if (!r.active) {
        return;
    }
    // The target gets its old meaning back before the saved copy is closed; clearing the flag
    // makes a second call harmless.
    m_dos.force_duplicate(r.saved, r.target);
    m_dos.close(r.saved);
    r.active = false;
}

void BatchRunner::print(std::string_view text) {
    while (!text.empty()) {
        // The count is 16 bits wide, so longer text goes out in pieces. A partial write continues
        // after the bytes taken, and one that takes none ends the loop instead of repeating
        // forever.
        const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
        std::uint16_t done = 0;
        if (m_dos.write(platform::kStdOut, text.data(), count, done) != 0 || done == 0) {
            return;
        }
        text.remove_prefix(done);
    }
}

void BatchRunner::fail(std::string_view message) {
    print(message);
    print("\r\n");
    m_last_code = 1;
}

void BatchRunner::record(std::string_view line) {
    if (m_events != nullptr) {
        m_events->record(Event{"command", {{"line", cp932_to_utf8_replacing(line)}}});
    }
}

std::string BatchRunner::prompt() {
    char folder[68]{};
    m_dos.current_directory(0, folder);
    folder[sizeof folder - 1] = '\0';
    // Drive 0 is A, so drive 2 with the folder GAMES gives "C:\GAMES>".
    std::string text(1, static_cast<char>('A' + m_dos.current_drive()));
    text += ":\\";
    text += folder;
    text += '>';
    return text;
}

} // namespace terminal
