#include "user/transcript.h"

#include <nlohmann/json.hpp>
#include <type_traits>

namespace terminal {

std::string event_json(const Event& event) {
    // Keep the fields in the order the reporter gave them: "event" first.
    nlohmann::ordered_json line;
    line["event"] = event.name;
    for (const auto& [key, value] : event.fields) {
        std::visit(
            [&line, &k = key](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Event::Texts>) {
                    nlohmann::ordered_json object = nlohmann::ordered_json::object();
                    for (const auto& [name, text] : v) {
                        object[name] = text;
                    }
                    line[k] = std::move(object);
                } else {
                    line[k] = v;
                }
            },
            value);
    }
    // Texts that are no valid UTF-8 are written with replacement marks
    // rather than losing the whole line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Transcript::Transcript(std::ostream& out) : m_out(&out) {}

Transcript::Transcript(const std::filesystem::path& file) : m_file(file, std::ios::trunc) {
    if (m_file) {
        m_out = &m_file;
    }
}

bool Transcript::ok() const {
    return m_out != nullptr && m_out->good();
}

void Transcript::record(const Event& event) {
    if (m_out == nullptr) {
        return;
    }
    *m_out << event_json(event) << '\n';
    m_out->flush();
}

} // namespace terminal
