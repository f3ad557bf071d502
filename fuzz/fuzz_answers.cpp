// Feeds bytes to the answers file's parser. A refused file names its line
// (one the text has); an accepted one numbers its steps in order, and each
// step reads back as itself from the line that describes it.

#include "support/require.h"
#include "user/answers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using fuzz_support::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const terminal::AnswersResult result = terminal::parse_answers(text);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!result.ok()) {
        require(result.error.rfind("line ", 0) == 0);
        const int line = std::atoi(result.error.c_str() + 5);
        require(line >= 1 && line <= lines);
        return 0;
    }
    int last = 0;
    for (const terminal::AnswerStep& step : result.steps) {
        require(step.line > last && step.line <= lines);
        last = step.line;
        // Reports do not escape quotes; only plain texts read back.
        if (step.text.find_first_of("\"\\") != std::string::npos) {
            continue;
        }
        const terminal::AnswersResult again = terminal::parse_answers(describe_step(step));
        require(again.ok() && again.steps.size() == 1);
        terminal::AnswerStep copy = again.steps[0];
        copy.line = step.line;
        require(copy == step);
    }
    return 0;
}
