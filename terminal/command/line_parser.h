#pragma once
// One command line as the interpreter reads it: an "@" that keeps it from
// being echoed, the program word and its tail, and "<", ">" and ">>"
// redirections taken out of it. Shift-JIS aware: a trail byte never counts
// as a separator.

#include <string>
#include <string_view>

namespace terminal {

struct CommandLine {
    bool quiet = false;  // began with "@"
    std::string program; // first word: up to a blank, a tab or a "/"
    std::string tail;    // what follows the word, leading blank kept, trailing blanks cut
    std::string input;   // "< file"
    std::string output;  // "> file" or ">> file"
    bool append = false; // ">>"
    std::string error;   // set when the line cannot be read (a redirection without a file)
};

CommandLine parse_command_line(std::string_view line);

} // namespace terminal
