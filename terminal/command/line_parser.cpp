/*
 * Splits a command line in two passes: the first moves the redirections out and gathers what is
 * left, the second cuts that into program word and tail. Redirections may therefore stand anywhere
 * in the line. Both passes step by whole characters.
 */
#include "command/line_parser.h"

#include "platform/sjis.h"

#include <cstdint>

namespace terminal {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t skip_blanks(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_blank(s[pos])) {
        ++pos;
    }
    return pos;
}

// Length of the character at `pos`: 2 for a complete double-byte one.
std::size_t char_length(std::string_view s, std::size_t pos) {
    // A lead byte with nothing after it counts as one byte, so no step passes the end.
    return platform::is_sjis_lead_byte(static_cast<std::uint8_t>(s[pos])) && pos + 1 < s.size() ? 2
                                                                                                : 1;
}

void trim_right(std::string& s) {
    while (!s.empty() && is_blank(s.back())) {
        s.pop_back();
    }
}

} // namespace

// For "@type a.txt >>log b" the line is quiet, the output is "log" with append set, the program is
// "type" and the tail is " a.txt  b", with both blanks around the redirection kept.
CommandLine parse_command_line(std::string_view line) {
    CommandLine result;
    std::size_t pos = skip_blanks(line, 0);
    if (pos < line.size() && line[pos] == '@') {
        result.quiet = true;
        pos = skip_blanks(line, pos + 1);
    }

    // Take the redirections out; what is left is the command itself.
    std::string body;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c != '<' && c != '>') {
            const std::size_t n = char_length(line, pos);
            body.append(line.substr(pos, n));
            pos += n;
            continue;
        }
        bool append = false;
        ++pos;
        if (c == '>' && pos < line.size() && line[pos] == '>') {
            append = true;
            ++pos;
        }
        pos = skip_blanks(line, pos);
        std::string name;
        while (pos < line.size() && !is_blank(line[pos]) && line[pos] != '<' && line[pos] != '>') {
            const std::size_t n = char_length(line, pos);
            name.append(line.substr(pos, n));
            pos += n;
        }
        if (name.empty()) {
            result.error = "Syntax error";
            return result;
        }
        if (c == '<') {
            result.input = name;
        } else {
            // A later redirection of the same direction replaces the earlier one, together with
            // its append flag.
            result.output = name;
            result.append = append;
        }
    }

    std::size_t start = skip_blanks(body, 0);
    std::size_t end = start;
    // A "/" ends the word without a blank: "DIR/W" gives "DIR" and the tail "/W".
    while (end < body.size() && !is_blank(body[end]) && body[end] != '/') {
        end += char_length(body, end);
    }
    result.program = body.substr(start, end - start);
    result.tail = body.substr(end);
    trim_right(result.tail);
    return result;
}

} // namespace terminal
