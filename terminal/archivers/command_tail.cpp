/*
 * Turns text into words, lines and file names the archivers can work on: it splits, tells options
 * from names, reads a handle to its end and expands wildcards through DOS. The functions share no
 * state, and lists keep the order in which their items were found.
 */
#include "archivers/private/command_tail.h"

#include "archivers/dos_io.h"
#include "platform/sjis.h"

namespace terminal::archivers {

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : text) {
        // Comparing single bytes is enough for Shift-JIS, whose second bytes start at 0x40, above
        // all four separators.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) {
                out.push_back(std::move(word));
                // A moved-from string has no promised content, so it is cleared before reuse.
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        out.push_back(std::move(word));
    }
    return out;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // i runs one past the last byte so that a final line without a line end is kept: "A\r\n\r\nB"
    // gives "A" and "B".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\x1A') {
            std::string_view line = text.substr(start, i - start);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.remove_suffix(1);
            }
            if (!line.empty()) {
                out.emplace_back(line);
            }
            if (i < text.size() && text[i] == '\x1A') {
                break; // the end-of-text mark of DOS editors
            }
            start = i + 1;
        }
    }
    return out;
}

bool is_option(std::string_view word) {
    // A lone "-" or "/" is not an option.
    return word.size() > 1 && (word.front() == '-' || word.front() == '/');
}

std::string read_handle(platform::Dos& dos, platform::FileHandle handle) {
    std::string out;
    char buffer[4096];
    for (;;) {
        std::uint16_t got = 0;
        // A failed read ends the text just as end of file does; what came before is returned.
        if (dos.read(handle, buffer, sizeof buffer, got) != 0 || got == 0) {
            break;
        }
        out.append(buffer, got);
    }
    return out;
}

std::string folder_path(std::string_view folder) {
    std::string out(folder);
    const bool drive_root = out.size() == 3 && out[1] == ':';
    // "C:\DATA\" becomes "C:\DATA", while "C:\" and "\" stay as they are. The second byte of a
    // Shift-JIS character can also be 0x5C, so last_separator has to agree that the last byte is a
    // separator.
    if (out.size() > 1 && !drive_root && out.back() == '\\' &&
        last_separator(out) == out.size() - 1) {
        out.pop_back();
    }
    return out;
}

bool has_wildcards(std::string_view name) {
    return last_element(name).find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> expand_wildcards(platform::Dos& dos, const std::string& name) {
    // A plain name comes back without a look at the disk; a pattern that matches nothing gives an
    // empty list.
    if (!has_wildcards(name)) {
        return {name};
    }
    std::vector<std::string> out;
    const std::string folder = folder_of(name);
    platform::FindData data;
    std::uint16_t r = dos.find_first(name.c_str(),
                                     platform::attribute::kNormal | platform::attribute::kReadOnly |
                                         platform::attribute::kArchive,
                                     data);
    while (r == 0) {
        if ((data.attributes & platform::attribute::kDirectory) == 0) {
            out.push_back(folder + data.name);
        }
        r = dos.find_next(data);
    }
    return out;
}

} // namespace terminal::archivers
