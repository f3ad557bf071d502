/*
 * Turns Shift-JIS names from archives into DOS names of eight and three characters and refuses
 * paths that cannot be placed below a folder. map_member_path() splits a path, has
 * dos_short_name() shorten the elements and tests the results for device names; map_file_name()
 * does this for the last element alone. The text is walked by character, because the second byte
 * of a pair can look like a backslash or a letter.
 */
#include "archivers/member_names.h"

#include "common/ascii.h"
#include "common/dos_devices.h"
#include "platform/sjis.h"

#include <array>

namespace terminal::archivers {

namespace {

// The range takes in the backslash (5C) and the letters, but not the dot (2E), the slash (2F) or
// the colon (3A).
bool is_trail_byte(std::uint8_t c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Single bytes DOS refuses in a name: controls, blank and punctuation.
bool is_forbidden(std::uint8_t c) {
    // The dot is not listed, as clean_part() deals with it on its own.
    static constexpr std::string_view kForbidden = " \"*+,/:;<=>?[\\]|";
    return c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD ||
           kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Copies at most `limit` bytes of `part`, never half a double-byte character.
std::string clean_part(std::string_view part, std::size_t limit, bool& changed) {
    // A forbidden byte, a dot or a lead byte without its partner becomes '_'. With a limit of 3,
    // two letters and a pair give only the letters, as the pair would need a fourth byte.
    std::string out;
    for (std::size_t i = 0; i < part.size();) {
        const auto c = static_cast<std::uint8_t>(part[i]);
        const bool pair = platform::is_sjis_lead_byte(c) && i + 1 < part.size() &&
                          is_trail_byte(static_cast<std::uint8_t>(part[i + 1]));
        const std::size_t width = pair ? 2 : 1;
        if (out.size() + width > limit) {
            changed = true;
            break;
        }
        if (pair) {
            out.push_back(part[i]);
            out.push_back(part[i + 1]);
        } else if (is_forbidden(c) || c == '.' || platform::is_sjis_lead_byte(c)) {
            out.push_back('_');
            changed = true;
        } else {
            // Upper case alone does not count as a change.
            out.push_back(ascii_upper(static_cast<char>(c)));
        }
        i += width;
    }
    return out;
}

// Elements between "/" or "\"; a backslash that is the second byte of a
// Shift-JIS character is part of that character.
std::vector<std::string_view> split_elements(std::string_view path) {
    // The loop runs one step past the end so that the last element is pushed too. Doubled or
    // trailing separators give empty elements, which the caller skips. The views point into
    // `path`, which must outlive them.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && platform::is_sjis_lead_byte(static_cast<std::uint8_t>(path[i])) &&
            i + 1 < path.size() && is_trail_byte(static_cast<std::uint8_t>(path[i + 1]))) {
            ++i;
        } else if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            out.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

} // namespace

// "archive.tar.gz" splits at its last dot into "archive.tar" and "gz" and becomes "ARCHIVE_.GZ".
// `changed` is only ever set, never cleared, so one flag can gather over several calls.
std::string dos_short_name(std::string_view sjis, bool& changed) {
    // Leading dots go first, or ".profile" would count as an extension without a base and become
    // "_.PRO" instead of "PROFILE".
    std::size_t lead_dots = 0;
    while (lead_dots < sjis.size() && sjis[lead_dots] == '.') {
        ++lead_dots;
    }
    if (lead_dots != 0) {
        changed = true;
        sjis.remove_prefix(lead_dots);
    }
    // The extension follows the last dot; a dot is never a trail byte.
    const std::size_t dot = sjis.rfind('.');
    std::string_view base = dot == std::string_view::npos ? sjis : sjis.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : sjis.substr(dot + 1);
    std::string out = clean_part(base, 8, changed);
    // A name made only of dots has nothing left and becomes "_".
    if (out.empty()) {
        out.push_back('_');
        changed = true;
    }
    const std::string e = clean_part(ext, 3, changed);
    if (!e.empty()) {
        out += '.';
        out += e;
    } else if (dot != std::string_view::npos) {
        changed = true; // a trailing dot is dropped
    }
    return out;
}

// Compared in upper case, so "foo.adr" is caught by its extension as well as "FOO.ADR".
bool is_store_name(std::string_view dos_name) {
    const std::string upper = sjis_upper(dos_name);
    for (const std::string_view own :
         {"DIRINFO.SYS", "DATAINFO.SYS", "ADRINFO.SYS", "CONTRL.FIL", ".", ".."}) {
        if (upper == own) {
            return true;
        }
    }
    const std::size_t dot = upper.find('.');
    if (dot != std::string::npos && std::string_view(upper).substr(dot + 1) == "ADR") {
        return true;
    }
    return upper.starts_with("^W");
}

// The base is cut to make room for the suffix: "LONGNAME.TXT" with 12 gives "LONGN~12.TXT". The
// number may have up to seven digits, which with the '~' fill the eight places.
std::string numbered_variant(std::string_view dos_name, unsigned n) {
    const std::size_t dot = dos_name.find('.');
    const std::string_view base = dos_name.substr(0, dot);
    std::string suffix(1, '~');
    suffix += std::to_string(n);
    bool changed = false;
    std::string out = clean_part(base, 8 - suffix.size(), changed);
    out += suffix;
    if (dot != std::string_view::npos) {
        out += dos_name.substr(dot);
    }
    return out;
}

// "src/./main.cpp" gives the folder SRC and the name MAIN.CPP. The name and folders are filled in
// only at the end, so a refused path carries neither.
MemberPath map_member_path(std::string_view sjis_path) {
    MemberPath result;
    if (sjis_path.empty()) {
        result.verdict = NameVerdict::Empty;
        return result;
    }
    if (sjis_path.front() == '/' || sjis_path.front() == '\\') {
        result.verdict = NameVerdict::Absolute;
        return result;
    }
    if (sjis_path.size() >= 2 && sjis_path[1] == ':') {
        result.verdict = NameVerdict::Drive;
        return result;
    }
    std::vector<std::string> names;
    for (const std::string_view element : split_elements(sjis_path)) {
        if (element.empty() || element == ".") {
            continue;
        }
        // Must come before the shortening, which would strip the dots and turn the element into
        // "_". One such element refuses the path, even in "a/../b", which would not leave the
        // folder.
        if (element == "..") {
            result.verdict = NameVerdict::Climbs;
            return result;
        }
        std::string dos = dos_short_name(element, result.changed);
        // The shortened form is tested because shortening can produce a device name: ".con"
        // becomes "CON".
        if (is_dos_device_name(dos)) {
            result.verdict = NameVerdict::Device;
            return result;
        }
        names.push_back(std::move(dos));
    }
    if (names.empty()) {
        result.verdict = NameVerdict::Empty;
        return result;
    }
    result.name = std::move(names.back());
    names.pop_back();
    result.folders = std::move(names);
    return result;
}

// Folders and a drive are cut off here rather than refused, so "C:\dir\readme.txt" gives
// README.TXT. With the Device verdict the name is still filled in.
MemberPath map_file_name(std::string_view sjis) {
    MemberPath result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(sjis[i]);
        if (platform::is_sjis_lead_byte(c) && i + 1 < sjis.size()) {
            ++i;
        } else if (c == '/' || c == '\\' || c == ':') {
            start = i + 1;
        }
    }
    const std::string_view last = sjis.substr(start);
    if (last.empty() || last == "." || last == "..") {
        result.verdict = last.empty() ? NameVerdict::Empty : NameVerdict::Climbs;
        return result;
    }
    result.name = dos_short_name(last, result.changed);
    if (is_dos_device_name(result.name)) {
        result.verdict = NameVerdict::Device;
    }
    return result;
}

std::string_view verdict_text(NameVerdict verdict) {
    switch (verdict) {
    case NameVerdict::Ok:
        return "ok";
    case NameVerdict::Empty:
        return "no name";
    case NameVerdict::Absolute:
        return "absolute path";
    case NameVerdict::Drive:
        return "drive letter";
    case NameVerdict::Climbs:
        return "path leaves the folder";
    case NameVerdict::Device:
        return "device name";
    case NameVerdict::Unconvertible:
        return "name cannot be converted";
    }
    // Reached only by a value outside the enumerators.
    return "refused";
}

} // namespace terminal::archivers
