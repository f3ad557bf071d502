// Feeds bytes to the command interpreter: each line to its line parser,
// then the whole as a batch file (or its first line as a "/c" command line,
// by the first byte) run on the terminal's DOS with its drives in memory.
// Whatever the bytes, the run must end, close every file it opened and
// give the console back to handles 0-2.

#include "command/interpreter.h"
#include "command/line_parser.h"
#include "dos/dos_machine.h"
#include "dos/host.h"
#include "platform/sjis.h"
#include "support/require.h"

#include <cstdint>
#include <string>

namespace {

using fuzz_support::require;

std::size_t g_video = 0;

void count_video(platform::Registers& regs) {
    if (regs.ah() == 0x0E) {
        ++g_video;
    }
}

void check_line(std::string_view line) {
    const terminal::CommandLine parsed = terminal::parse_command_line(line);
    // A blank in the program word can only be the second byte of a pair.
    const std::string& word = parsed.program;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(word[i])) &&
            i + 1 < word.size()) {
            ++i;
        } else {
            require(word[i] != ' ' && word[i] != '\t');
        }
    }
    require(parsed.tail.empty() || parsed.tail.back() != ' ');
    if (!parsed.error.empty()) {
        return;
    }
    require(parsed.program.size() + parsed.tail.size() + parsed.input.size() +
                parsed.output.size() <=
            line.size());
}

const terminal::ProgramRegistry& registry() {
    static const terminal::ProgramRegistry programs = [] {
        terminal::ProgramRegistry r;
        terminal::register_command_interpreter(r, nullptr);
        return r;
    }();
    return programs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool batch = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t eol = std::min(text.find('\n', at), text.size());
        check_line(std::string_view(text).substr(at, eol - at));
        at = eol + 1;
    }

    static const terminal::Settings settings = [] {
        terminal::Settings s;
        s.memory_bytes = 4096; // the programs keep no DOS memory blocks
        return s;
    }();
    // Small drives: a line that copies a file onto itself ends when the drive
    // is full, and every write of it counts the drive's clusters.
    terminal::DosMachine dos(terminal::dos::memory_drives(1U << 17), settings, &registry(),
                             nullptr);
    dos.set_vector(platform::interrupt::kVideo, &count_video);
    auto& i = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('I'));
    auto& d = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('D'));
    i.put("COMMAND.COM", terminal::marker_text("COMMAND"));
    d.put("TOOLS\\ZVTEST.EXE", terminal::marker_text("ZVTEST"));
    d.put("ZVTEST.EXE", terminal::marker_text("ZVTEST"));
    d.put("IN.TXT", "input\r\n");
    std::string tail;
    if (batch) {
        d.put("T.BAT", text);
        tail = "/c D:\\T.BAT";
    } else {
        tail = "/c " + text.substr(0, std::min(text.find('\n'), std::size_t{200}));
    }
    dos.set_current_drive(3);
    std::uint16_t code = 0;
    require(dos.exec("I:\\COMMAND.COM", tail.c_str(), code) == platform::dos_error::kNone);
    require(dos.open_file_count() == 0);

    // Handle 1 is the console again.
    g_video = 0;
    std::uint16_t done = 0;
    require(dos.write(platform::kStdOut, "ok", 2, done) == platform::dos_error::kNone);
    require(done == 2 && g_video == 2);
    return 0;
}
