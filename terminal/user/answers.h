#pragma once
// The answers file of a headless run: one step a line, run when the tool
// waits for the user. Blank lines and "#" comments are skipped; texts are
// in double quotes (UTF-8, with \" and \\ inside); control ids in hex
// (0xE77) or decimal.
//
//   dialog "NAME"  click ID  type ID "text"  select ID "item"
//   key esc|enter|space|0xNN  box "part"  answer ok|yes|no|retry|cancel
//   wait SECONDS  close

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

enum class AnswerKind { Dialog, Click, Type, Select, Key, Box, Answer, Wait, Close };

struct AnswerStep {
    AnswerKind kind = AnswerKind::Close;
    int line = 0;            // line number in the file, from 1
    std::uint16_t id = 0;    // click, type, select
    std::string text;        // dialog, type, select, box: UTF-8
    std::uint32_t value = 0; // key: code; answer: button result (1, 2, 4, 6, 7); wait: ms

    bool operator==(const AnswerStep&) const = default;
};

struct AnswersResult {
    std::vector<AnswerStep> steps;
    std::string error; // "line N: why" when the file is refused
    bool ok() const { return error.empty(); }
};

AnswersResult parse_answers(std::string_view text);
AnswersResult load_answers(const std::filesystem::path& file);

// The step as the file would say it, for reports ("click 0xA91").
std::string describe_step(const AnswerStep& step);

} // namespace terminal
