#pragma once
// The transcript of a run: every event the terminal reports, as one JSON
// object a line, {"event":NAME, field: value, ...}, texts in UTF-8. Lines
// are flushed as they are written, so a run that ends early keeps them.

#include "settings/events.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace terminal {

// The JSON line of one event, without the line break.
std::string event_json(const Event& event);

class Transcript final : public EventLog {
public:
    explicit Transcript(std::ostream& out);
    explicit Transcript(const std::filesystem::path& file);
    bool ok() const;
    void record(const Event& event) override;

private:
    std::ofstream m_file;
    std::ostream* m_out = nullptr;
};

} // namespace terminal
