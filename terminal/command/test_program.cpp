/*
 * Reads options from the front of the command tail until a word is none of them, then writes one
 * source to standard output: a file if named, else standard input if asked for, else the remaining
 * text. The chosen exit code is returned only when that source could be opened and read.
 */
#include "command/private/test_program.h"

#include "command/line_parser.h"
#include "common/ascii.h"

#include <charconv>
#include <string>
#include <string_view>

namespace terminal {

namespace {

void write_out(platform::Dos& dos, std::string_view bytes) {
    while (!bytes.empty()) {
        std::uint16_t done = 0;
        const auto count =
            static_cast<std::uint16_t>(bytes.size() < 0x8000 ? bytes.size() : 0x8000);
        // Stopping when nothing was written keeps a full or failing output from looping forever.
        if (dos.write(platform::kStdOut, bytes.data(), count, done) != 0 || done == 0) {
            return;
        }
        bytes.remove_prefix(done);
    }
}

// Copies everything readable from `handle` to standard output.
bool copy_out(platform::Dos& dos, platform::FileHandle handle) {
    char buffer[512];
    for (;;) {
        std::uint16_t done = 0;
        if (dos.read(handle, buffer, sizeof buffer, done) != 0) {
            return false;
        }
        if (done == 0) {
            return true;
        }
        write_out(dos, std::string_view(buffer, done));
    }
}

// Drops the leading blanks from rest but leaves the word in it. The caller removes the word only
// after accepting it as an option, so the first word of the text is still there to print.
std::string_view next_word(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    std::string_view word = rest.substr(0, end);
    return word;
}

} // namespace

std::uint8_t test_program_main(ProgramRun& run) {
    std::string_view rest = run.command_tail;
    std::uint8_t code = 0;
    std::string file;
    bool from_input = false;
    for (;;) {
        const std::string_view word = next_word(rest);
        const std::string upper = sjis_upper(word.substr(0, 3));
        if (upper == "/X:") {
            unsigned value = 0;
            const auto digits = word.substr(3);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The whole word must be a number from 0 to 255: "/X:12a" fails because parsing stops
            // before the "a", and "/X:" because there are no digits.
            if (error != std::errc{} || end != digits.data() + digits.size() || value > 255) {
                write_out(run.dos, "ZVTEST: bad exit code\r\n");
                return 1;
            }
            code = static_cast<std::uint8_t>(value);
        } else if (upper == "/F:") {
            file = std::string(word.substr(3));
        } else if (sjis_upper(word) == "/I") {
            from_input = true;
        } else {
            // The empty word at the end of the tail also lands here, which ends the loop.
            break;
        }
        rest.remove_prefix(word.size());
    }

    if (!file.empty()) {
        platform::FileHandle handle = 0;
        if (run.dos.open(file.c_str(), platform::open_mode::kRead, handle) != 0) {
            write_out(run.dos, "File not found\r\n");
            return 2;
        }
        const bool ok = copy_out(run.dos, handle);
        run.dos.close(handle);
        return ok ? code : 30;
    }
    if (from_input) {
        return copy_out(run.dos, platform::kStdIn) ? code : 30;
    }
    // The text keeps its inner blanks: "/X:3 a  b" prints "a  b" and ends with 3.
    write_out(run.dos, rest);
    write_out(run.dos, "\r\n");
    return code;
}

} // namespace terminal
