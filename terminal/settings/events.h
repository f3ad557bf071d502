#pragma once
// What the parts of the terminal report for the transcript: an event name
// and its fields, texts in UTF-8. The scripted user's transcript writes
// them as one JSON object a line; a part without a log reports nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace terminal {

struct Event {
    // Named texts, written as one JSON object (for example the texts of a
    // dialog's controls by id).
    using Texts = std::vector<std::pair<std::string, std::string>>;
    using Value = std::variant<std::string, std::int64_t, bool, Texts>;
    std::string name; // for example "command", "program_exit"
    std::vector<std::pair<std::string, Value>> fields;
};

class EventLog {
public:
    virtual ~EventLog() = default;
    virtual void record(const Event& event) = 0;
};

} // namespace terminal
