// Plain job lines are read without the full parser, to the same request;
// every other line is the full parser's to answer.

#include "command_line.h"
#include "plain_job_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One command line and the answer expected of read_plain_job_line for it. The words leave out the
// program name, which argv_of puts in front before the line goes to the parsers; shown turns the
// same words into the label of a failed check.
struct Line {
    std::vector<const char*> words;
    bool plain; // read without the full parser
};

// Copies pointers, not text, so the words must outlive the result; the table's string literals do.
// No null pointer closes the array, so a reader has to stop at argc. A line without words still
// gives one entry, the program name.
std::vector<const char*> argv_of(const Line& line) {
    std::vector<const char*> argv{"zorvelt"};
    argv.insert(argv.end(), line.words.begin(), line.words.end());
    return argv;
}

// The brackets keep an empty word visible: compress, --folder, "", A comes out as " [compress]
// [--folder] [] [A]".
std::string shown(const Line& line) {
    std::string text;
    for (const char* word : line.words) {
        text += std::string(" [") + word + "]";
    }
    return text;
}

TEST(PlainJobLine, GivesWhatTheFullParserGivesAndLeavesItTheRest) {
    // A false row says only that the short reading must decline the line, not that the line is
    // wrong. Many differ from a plain job in one point, such as an option given twice, --folder=F
    // in one word, or store in the place of a file name.
    const Line lines[] = {
        {{"--store", "S", "--answers", "a.ans", "compress", "--folder", "D:\\DATA\\WORK",
          "NOTE0001.TXT"},
         true},
        {{"--store", "S", "--answers", "a.ans", "decompress", "--folder", "D:\\DATA\\WORK",
          "BENCH.LZH"},
         true},
        {{"compress", "--folder", "F", "A.TXT", "B.UST", "--store", "S", "--quiet"}, true},
        {{"--card", "low-battery", "--screens", "P", "--transcript", "T", "decompress", "--folder",
          "A:\\DATA\\X", "ARC.LZH", "--linkage", "A:\\L.DAT"},
         true},
        {{"compress", "A.TXT", "--folder", "F", "--answers", "a.ans", "B.TXT"}, true},
        {{"--answers", "a.ans", "compress", "--folder", "D:\\DATA\\受信BOX", "資料.TXT"}, true},
        {{"decompress", "--card", "ok", "--folder", "F", "--linkage", "L", "A.LZH"}, true},
        {{"compress", "--folder", "F"}, false},
        {{"compress", "A.TXT"}, false},
        {{"decompress", "--folder", "F", "A.LZH", "B.LZH"}, false},
        {{"--store", "S", "--store", "T", "compress", "--folder", "F", "A"}, false},
        {{"--quiet", "--quiet", "compress", "--folder", "F", "A"}, false},
        {{"compress", "--folder=F", "A"}, false},
        {{"--folder", "F", "compress", "A"}, false},
        {{"compress", "--folder", "F", "A", "--help"}, false},
        {{"compress", "--folder", "F", "A", "--version"}, false},
        {{"compress", "--folder", "F", "store"}, false},
        {{"compress", "--folder", "F", "list"}, false},
        {{"--store", "compress", "compress", "--folder", "F", "A"}, false},
        {{"compress", "--folder", "F", "--", "A"}, false},
        {{"compress", "--folder", "F", "-", "A"}, false},
        {{"compress", "--folder", "F", "A", "--to", "D:\\DATA\\MAIL", "--name", "x"}, false},
        {{"--card", "broken", "compress", "--folder", "F", "A"}, false},
        {{"compress", "--folder", "", "A"}, false},
        {{"compress", "--folder", "-x", "A"}, false},
        {{"--interactive", "compress", "--folder", "F", "A"}, false},
        {{"--scale", "3", "compress", "--folder", "F", "A"}, false},
        {{"compress", "compress", "--folder", "F", "A"}, false},
        {{"decompress", "--folder", "F"}, false},
        {{"--store", "S"}, false},
        {{"store", "sync", "D:\\DATA\\MAIL"}, false},
        {{}, false},
    };
    for (const Line& line : lines) {
        const std::vector<const char*> argv = argv_of(line);
        const int argc = static_cast<int>(argv.size());
        // Only whether a request came back is checked on this result; its content is covered by
        // comparing the two parse calls below.
        const auto plain = app::read_plain_job_line(argc, argv.data());
        EXPECT_EQ(plain.has_value(), line.plain) << shown(line);
        const app::ParseOutcome quick = app::parse_command_line(argc, argv.data());
        const app::ParseOutcome full = app::parse_command_line_in_full(argc, argv.data());
        // Status and output are compared along with the request, so a refused line must also be
        // refused with the same code and text. EXPECT lets the remaining rows run after a
        // mismatch.
        EXPECT_EQ(quick.request, full.request) << shown(line);
        EXPECT_EQ(quick.status, full.status) << shown(line);
        EXPECT_EQ(quick.output, full.output) << shown(line);
        EXPECT_EQ(quick.output_is_error, full.output_is_error) << shown(line);
        // Two equal refusals would pass the comparisons above, so a plain row must also yield a
        // request from the full parser.
        if (line.plain) {
            EXPECT_TRUE(full.request) << "a plain line the full parser refuses:" << shown(line);
        }
    }
}

} // namespace
