/*
 * Builds and reads back a one-line marker, a fixed prefix, a program name and CR LF, where the
 * parser accepts only names made of A-Z, 0-9 and underscore.
 */
#include "programs/program.h"

namespace terminal {

std::string marker_text(std::string_view program_name) {
    return std::string(kMarkerPrefix) + std::string(program_name) + "\r\n";
}

std::optional<std::string> parse_marker(std::string_view bytes) {
    if (bytes.size() > 64 || bytes.substr(0, kMarkerPrefix.size()) != kMarkerPrefix) {
        return std::nullopt;
    }
    std::string_view name = bytes.substr(kMarkerPrefix.size());
    // Strips all trailing CRs and LFs, so a bare LF passes too.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
        name.remove_suffix(1);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return std::nullopt;
        }
    }
    return std::string(name);
}

} // namespace terminal
