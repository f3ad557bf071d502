// Path resolution: a DOS path becomes a drive and normalised components,
// the terms a drive's host is asked in.

#include "common/ascii.h"
#include "common/dos_devices.h"
#include "dos/name_rules.h"
#include "dos/private/state.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace err = platform::dos_error;

namespace {

constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxDepth = 32;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// The end of the piece that starts at `start`: the next separator that is
// no second byte of a double-byte character, or the end of the text.
std::size_t piece_end(std::string_view text, std::size_t start) {
    std::size_t i = start;
    while (i < text.size()) {
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[i])) &&
            i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (is_separator(text[i])) {
            return i;
        }
        ++i;
    }
    return text.size();
}

} // namespace

std::uint16_t DosMachine::State::parse(const char* path, DosPath& out, bool wildcards) const {
    if (path == nullptr) {
        return err::kPathNotFound;
    }
    const std::size_t length = strnlen(path, kMaxPath + 1);
    if (length == 0 || length > kMaxPath) {
        return err::kPathNotFound;
    }
    std::string_view text(path, length);
    out.drive = current_drive;
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = text[0];
        const char upper = ascii_upper(letter);
        const int drive = upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
        if (drive < 0 || !drives[static_cast<std::size_t>(drive)].exists) {
            return err::kPathNotFound;
        }
        out.drive = drive;
        text.remove_prefix(2);
    }
    out.parts.clear();
    if (!text.empty() && is_separator(text.front())) {
        text.remove_prefix(1);
    } else {
        out.parts = drives[static_cast<std::size_t>(out.drive)].cwd;
    }
    if (text.empty()) {
        return err::kNone;
    }
    // Pieces are walked in place and names normalised into a reused buffer:
    // a path is parsed on nearly every DOS call.
    std::string name;
    for (std::size_t start = 0;;) {
        const std::size_t end = piece_end(text, start);
        const std::string_view piece = text.substr(start, end - start);
        const bool last = end == text.size();
        if (piece.empty()) {
            if (last) {
                break; // a trailing separator names the folder itself
            }
            return err::kPathNotFound;
        }
        if (piece == "..") {
            if (!out.parts.empty()) {
                out.parts.pop_back(); // stops at the drive's root
            }
        } else if (piece != ".") {
            if (!dos_names::normalise(piece, name, wildcards && last, true)) {
                return err::kPathNotFound;
            }
            out.parts.push_back(name);
            if (out.parts.size() > kMaxDepth) {
                return err::kPathNotFound;
            }
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    return err::kNone;
}

std::uint16_t DosMachine::State::locate(DosCall call, const char* text, bool writes,
                                        std::uint16_t refusal, DosPath& path) {
    if (const std::uint16_t e = parse(text, path, false); e != err::kNone) {
        return e;
    }
    // The root has no last component to act on, so it gets the caller's refusal code, as a device
    // name does, before guard is asked.
    if (path.parts.empty() || is_dos_device_name(path.parts.back())) {
        return refusal;
    }
    return guard(call, path.drive, writes);
}

std::string DosMachine::State::dos_text(const DosPath& path) const {
    std::string text(1, static_cast<char>('A' + path.drive));
    text += ":\\";
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0) {
            text += '\\';
        }
        text += path.parts[i];
    }
    return text;
}

void DosMachine::State::observe(DosCall call, const char* path) const {
    if (observer && path != nullptr) {
        // Hands over the caller's text unparsed, cut at 261 bytes, so an over-long path still
        // shows as over the limit.
        observer(PathCall{call, std::string(path, strnlen(path, kMaxPath + 1))});
    }
}

} // namespace terminal
