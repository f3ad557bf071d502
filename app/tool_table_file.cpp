#include "tool_table_file.h"

#include "card_in_hand.h"
#include "platform/dos.h"

#include <vector>

namespace app {

namespace {

constexpr std::size_t kLineBytes = 255; // the tool reads at most this much a line

// The file's lines as the tool reads them: each ends after its line feed or
// after 255 bytes.
std::vector<std::string> tool_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        line += c;
        if (c == '\n' || line.size() == kLineBytes) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// Feeds one line to the tool's reader; the section carries over. Gives the
// line as the reader looked at it (cut at its line end, upper-cased).
std::string apply_line(const std::string& line, config::Section& section) {
    char buffer[kLineBytes + 1]{}; // the last byte stays the NUL
    line.copy(buffer, kLineBytes);
    config::apply_tool_table_line(buffer, section);
    return buffer;
}

bool exists(platform::Dos& dos, const char* path) {
    std::uint8_t attributes = 0;
    return dos.get_attributes(path, attributes) == 0 &&
           (attributes & platform::attribute::kDirectory) == 0;
}

} // namespace

ToolTableFile find_tool_table(terminal::Machine& machine) {
    ToolTableFile found;
    platform::Dos& dos = machine.dos();
    {
        // The card is read as the tool reads it; without a card only the
        // main unit's copy counts.
        const bool card_in = machine.dos().card_state() != terminal::CardState::Absent;
        CardInHand card(machine.dos());
        if (card_in && exists(dos, kCardToolTable)) {
            found.path = kCardToolTable;
        } else if (exists(dos, kMainUnitToolTable)) {
            found.path = kMainUnitToolTable;
        }
        if (!found.path.empty()) {
            if (auto bytes = read_dos_file(dos, found.path)) {
                found.bytes = std::move(*bytes);
            } else {
                found.error = "cannot read " + found.path;
            }
        }
    }
    config::reset_tool_table();
    config::Section section = config::Section::None;
    for (const std::string& line : tool_lines(found.bytes)) {
        apply_line(line, section);
    }
    found.from_file = config::tool_table;
    config::apply_tool_table_defaults();
    found.effective = config::tool_table;
    config::reset_tool_table();
    return found;
}

std::string program_part(std::string_view configured) {
    // Shift-JIS aware: a trail byte may be a backslash.
    std::size_t start = 0;
    for (std::size_t i = 0; i < configured.size(); ++i) {
        const auto c = static_cast<unsigned char>(configured[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ++i;
        } else if (c == '\\') {
            start = i + 1;
        }
    }
    return std::string(configured.substr(start));
}

namespace {

// The file with the FREEZE= (or MELT=) line of `wanted_section` (headed
// `heading`) set to `value`: every line that sets it is changed, else one is
// added to the section (made at the end when there is none).
std::string set_value_line(const std::string& bytes, config::Section wanted_section,
                           const char* heading, bool compress, const std::string& value) {
    const std::string key = compress ? "FREEZE=" : "MELT=";
    const std::string wanted = key + "\"" + value + "\"\r\n";
    // Whole lines of the file (a line of over 255 bytes stays one line here;
    // the tool's pieces of it are looked at for the section and key).
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find('\n', from);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(from, stop - from));
        from = stop;
    }
    if (!lines.empty() && !lines.back().ends_with('\n')) {
        lines.back() += "\r\n";
    }

    config::Section section = config::Section::None;
    bool changed = false;
    std::size_t last_in_section = std::string::npos;
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        bool sets_it = false;
        for (const std::string& piece : tool_lines(line)) {
            const config::Section piece_section = section;
            // The line's key as the reader finds it: FREEZE= wins over MELT=.
            const std::string seen = apply_line(piece, section);
            const bool freeze = seen.find("FREEZE=") != std::string::npos;
            const bool melt = !freeze && seen.find("MELT=") != std::string::npos;
            if (piece_section == wanted_section && section == piece_section &&
                (compress ? freeze : melt)) {
                sets_it = true;
            }
        }
        if (sets_it) {
            out.push_back(wanted);
            changed = true;
        } else {
            out.push_back(line);
        }
        if (section == wanted_section) {
            last_in_section = out.size() - 1;
        }
    }
    config::reset_tool_table();
    if (!changed) {
        if (last_in_section != std::string::npos) {
            // After the section's last value line, before blank lines that end it.
            std::size_t at = last_in_section + 1;
            while (at > 1 && out[at - 1].find_first_not_of(" \r\n") == std::string::npos) {
                --at;
            }
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), wanted);
        } else {
            out.push_back(std::string(heading) + "\r\n");
            out.push_back(wanted);
        }
    }
    std::string result;
    for (const std::string& line : out) {
        result += line;
    }
    return result;
}

} // namespace

std::string set_archiver_line(const std::string& bytes, bool compress, const std::string& program) {
    return set_value_line(bytes, config::Section::ExeName, "[EXENAME]", compress, program);
}

std::string set_options_line(const std::string& bytes, const std::string& options) {
    return set_value_line(bytes, config::Section::Options, "[OPTIONS]", true, options);
}

std::string freeze_options_of(const std::string& bytes) {
    config::reset_tool_table();
    config::Section section = config::Section::None;
    for (const std::string& line : tool_lines(bytes)) {
        apply_line(line, section);
    }
    config::apply_tool_table_defaults();
    std::string options = config::tool_table.freeze_options;
    config::reset_tool_table();
    return options;
}

std::string with_lzh_method(const std::string& options, const std::string& method) {
    std::string out;
    std::size_t at = 0;
    while (at < options.size()) {
        const std::size_t start = options.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        std::size_t end = options.find(' ', start);
        end = end == std::string::npos ? options.size() : end;
        const std::string word = options.substr(start, end - start);
        const bool method_switch = word.size() == 3 && (word[0] == '-' || word[0] == '/') &&
                                   (word[1] == 'M' || word[1] == 'm') && word[2] >= '5' &&
                                   word[2] <= '7';
        if (!method_switch) {
            out += (out.empty() ? "" : " ") + word;
        }
        at = end;
    }
    if (method == "lh6" || method == "lh7") {
        out += std::string(out.empty() ? "" : " ") + "-M" + method.back();
    }
    return out;
}

} // namespace app
