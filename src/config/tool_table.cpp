#include "config/tool_table.h"

#include "core/bounded_text.h"
#include "core/fresh_start.h"
#include "core/job_state.h"
#include "platform/dos.h"
#include "storage/card_checks.h"
#include "storage/critical_error.h"
#include "storage/file_guard.h"

namespace config {

ToolTable tool_table;

void reset_tool_table() {
    core::start_afresh(tool_table);
}

namespace {

constexpr std::uint16_t kLineBytes = 256; // 255 characters a line and the NUL

// Reads a text file the way the run time's line reading does: a line ends
// after its line feed or after 255 bytes, whichever comes first.
struct LineReader {
    platform::FileHandle file = 0;
    char buffer[512]{};
    std::uint16_t filled = 0;
    std::uint16_t next = 0;
    bool ended = false;

    bool next_byte(char& c) {
        if (next == filled) {
            if (ended) {
                return false;
            }
            std::uint16_t done = 0;
            const std::uint16_t error = platform::dos().read(file, buffer, sizeof buffer, done);
            // A read error ends the reading; what was read stays.
            if (error != platform::dos_error::kNone || done == 0) {
                ended = true;
                return false;
            }
            filled = done;
            next = 0;
        }
        c = buffer[next++];
        return true;
    }

    // 1 with a line in `line`; 0 at the end of the file.
    std::uint16_t read_line(char (&line)[kLineBytes]) {
        std::uint16_t length = 0;
        char c = 0;
        while (length < kLineBytes - 1 && next_byte(c)) {
            line[length++] = c;
            if (c == '\n') {
                break;
            }
        }
        line[length] = '\0';
        return length > 0 ? 1 : 0;
    }
};

} // namespace

std::int16_t read_tool_table(std::uint16_t /*unused*/) {
    reset_tool_table();
    std::int16_t result = 0;

    char path[core::kPathBytes]{};
    core::copy_text(path, sizeof path, kToolFolder);
    core::append_text(path, sizeof path, "\\ZORVELT.INI");
    path[0] = 'A';
    bool found = core::file_exists(path) == 1;
    if (!found) {
        path[0] = 'D';
        found = core::file_exists(path) == 1;
    }

    if (found) {
        if (path[0] == 'A' && storage::check_card_power() != 1) {
            return -1;
        }
        platform::FileHandle file = 0;
        // Looking for the card's copy may have left a card error behind.
        storage::clear_file_error();
        if (platform::dos().open(path, platform::open_mode::kRead | platform::open_mode::kText,
                                 file) != platform::dos_error::kNone) {
            const std::int16_t error = storage::classify_file_error(core::process.main_window, 0);
            result = error == storage::error_class::kCardPower ? -1 : -2;
        } else {
            LineReader reader;
            reader.file = file;
            char line[kLineBytes]{};
            Section section = Section::None;
            while (reader.read_line(line) == 1) {
                apply_tool_table_line(line, section);
            }
            storage::close_file_guarded(file);
        }
    }

    apply_tool_table_defaults();
    return result;
}

} // namespace config
