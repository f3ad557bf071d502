// The answers file: every step form, and a clear refusal with the line
// number for each kind of bad line.

#include "user/answers.h"

#include <gtest/gtest.h>

namespace {

using terminal::AnswerKind;
using terminal::AnswerStep;

// Turns the text of an answers file into a list of steps with parse_answers() and compares the
// steps field by field. Comments and blank lines make no step but still count as lines, so a step
// can be traced back to its place in the file. A line that cannot be read gives an error with its
// number and an empty list, even when good lines came before it. load_answers() reports a missing
// file through the same result type.
TEST(Answers, EveryStepForm) {
    // The text mixes what the parser must accept: ids in decimal and in hex with either letter
    // case, escaped quotes, a comment behind a step, a line ended by "\r\n", and a last line with
    // no line end.
    const std::string text = "# a run\n"
                             "\n"
                             "dialog \"ﾌｧｲﾙ名指定\"\n"
                             "click 0xE77\n"
                             "click 2   # the back button\n"
                             "type 0xe76 \"月報 \\\"最終\\\" 版\"\n"
                             "select 2704 \"[REPORTS]\"\n"
                             "key esc\n"
                             "key enter\n"
                             "key space\n"
                             "key 0x28\n"
                             "box \"上書き\"\n"
                             "answer yes\n"
                             "answer retry\n"
                             "wait 10\n"
                             "wait 0.25\r\n"
                             "close";
    const terminal::AnswersResult r = terminal::parse_answers(text);
    ASSERT_TRUE(r.ok()) << r.error;
    // The fields are kind, line, control id, text and value. The value depends on the kind: a key
    // code for Key (esc is 0x1B), the box's result for Answer (yes is 6, retry is 4) and
    // milliseconds for Wait, so 0.25 becomes 250.
    const std::vector<AnswerStep> expected{
        {AnswerKind::Dialog, 3, 0, "ﾌｧｲﾙ名指定", 0},
        {AnswerKind::Click, 4, 0xE77, "", 0},
        {AnswerKind::Click, 5, 2, "", 0},
        {AnswerKind::Type, 6, 0xE76, "月報 \"最終\" 版", 0},
        {AnswerKind::Select, 7, 2704, "[REPORTS]", 0},
        {AnswerKind::Key, 8, 0, "", 0x1B},
        {AnswerKind::Key, 9, 0, "", 0x0D},
        {AnswerKind::Key, 10, 0, "", 0x20},
        {AnswerKind::Key, 11, 0, "", 0x28},
        {AnswerKind::Box, 12, 0, "上書き", 0},
        {AnswerKind::Answer, 13, 0, "", 6},
        {AnswerKind::Answer, 14, 0, "", 4},
        {AnswerKind::Wait, 15, 0, "", 10000},
        {AnswerKind::Wait, 16, 0, "", 250},
        {AnswerKind::Close, 17, 0, "", 0},
    };
    EXPECT_EQ(r.steps, expected);
}

TEST(Answers, BadLinesAreRefusedWithTheirLineNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"click 1\njump 3", "line 2: unknown step \"jump\""},
        {"dialog ﾌｧｲﾙ", "line 1: expected dialog \"NAME\""},
        {"dialog \"open", "line 1: the text has no closing quote"},
        {"click", "line 1: expected click ID"},
        {"click 0xZZ", "line 1: \"0xZZ\" is no control id; expected click ID"},
        {"click 70000", "line 1: \"70000\" is no control id; expected click ID"},
        {"type 0xE76", "line 1: expected type ID \"text\""},
        {"type 0xE76 abc", "line 1: expected type ID \"text\""},
        {"select \"x\" 1", "line 1: expected select ID \"item\""},
        {"\n\nkey f1", "line 3: expected key esc|enter|space|0xNN"},
        {"key 0x100", "line 1: expected key esc|enter|space|0xNN"},
        {"answer maybe", "line 1: expected answer ok|yes|no|retry|cancel"},
        {"wait", "line 1: expected wait SECONDS (0 to 86400, up to three decimals)"},
        {"wait -1", "line 1: expected wait SECONDS (0 to 86400, up to three decimals)"},
        {"wait 1.2345", "line 1: expected wait SECONDS (0 to 86400, up to three decimals)"},
        {"wait 90000", "line 1: expected wait SECONDS (0 to 86400, up to three decimals)"},
        {"close now", "line 1: expected close"},
        {"box \"a\" \"b\"", "line 1: expected box \"part of the text\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const terminal::AnswersResult r = terminal::parse_answers(c.text);
        EXPECT_EQ(r.error, c.error);
        // In the first case "click 1" is valid, yet it must not be returned, so a bad file cannot
        // be run halfway.
        EXPECT_TRUE(r.steps.empty());
    }
}

TEST(Answers, AMissingFileIsToldByName) {
    const terminal::AnswersResult r = terminal::load_answers("/nonexistent/answers.txt");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("/nonexistent/answers.txt"), std::string::npos);
}

} // namespace
