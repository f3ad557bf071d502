// How the interpreter reads one line: "@", the program word, its tail and
// the redirections, with Shift-JIS characters kept whole.

#include "command/line_parser.h"

#include <gtest/gtest.h>

namespace {

// What one line must be split into. For rows with error set, the other fields are placeholders and
// are not compared.
struct Case {
    const char* line;
    bool quiet;
    const char* program;
    const char* tail;
    const char* input;
    const char* output;
    bool append;
    bool error;
};

TEST(CommandLine, Table) {
    // Redirections are taken out of the tail wherever they stand, with or without blanks around
    // them. The tail keeps its leading blanks and loses the trailing ones, so "  PROG  a  b   "
    // gives "  a  b". A slash ends the program word, as in "PROG/X", and "@" means quiet only at
    // the start of the line; before a later word it stays in the tail.
    const Case cases[] = {
        {"@ECHO OFF", true, "ECHO", " OFF", "", "", false, false},
        {"A:\\DATA\\ZORVELT\\LHA.EXE < A:\\DATA\\ZORVELT\\ZORVLTTP.$$$", false,
         "A:\\DATA\\ZORVELT\\LHA.EXE", "", "A:\\DATA\\ZORVELT\\ZORVLTTP.$$$", "", false, false},
        {"D:\\UUEX.EXE D:\\DATA\\MAIL\\X.TXT > A:\\DATA\\W\\X.UUE", false, "D:\\UUEX.EXE",
         " D:\\DATA\\MAIL\\X.TXT", "", "A:\\DATA\\W\\X.UUE", false, false},
        {"D:\\PKZIP.EXE D:\\W\\A.ZIP @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$", false, "D:\\PKZIP.EXE",
         " D:\\W\\A.ZIP @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$", "", "", false, false},
        {"  PROG  a  b   ", false, "PROG", "  a  b", "", "", false, false},
        {"PROG/X arg", false, "PROG", "/X arg", "", "", false, false},
        {"PROG>>LOG.TXT<IN.TXT", false, "PROG", "", "IN.TXT", "LOG.TXT", true, false},
        {"PROG >", false, "", "", "", "", false, true},
        // 0x83 0x5C and 0x83 0x7C: trail bytes that look like "\" and "|".
        {"ECHO \x83\x5C\x83\x7C > D:\\\x83\x5C.TXT", false, "ECHO", " \x83\x5C\x83\x7C", "",
         "D:\\\x83\x5C.TXT", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const terminal::CommandLine cl = terminal::parse_command_line(c.line);
        // An empty error text means the line was understood; the wording is not checked.
        EXPECT_EQ(cl.error.empty(), !c.error);
        if (c.error) {
            continue;
        }
        EXPECT_EQ(cl.quiet, c.quiet);
        EXPECT_EQ(cl.program, c.program);
        EXPECT_EQ(cl.tail, c.tail);
        EXPECT_EQ(cl.input, c.input);
        EXPECT_EQ(cl.output, c.output);
        EXPECT_EQ(cl.append, c.append);
    }
}

} // namespace
