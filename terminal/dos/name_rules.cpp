/*
 * Brings one path component into upper-case 8.3 form and matches such names against wildcard
 * patterns. normalise comes first: fcb_form and device_of neither validate nor fold case, so they
 * rely on its output. Two padded forms then go through fcb_match byte by byte. Nothing here keeps
 * state between calls.
 */
#include "dos/name_rules.h"

#include "common/ascii.h"
#include "platform/sjis.h"

#include <cstdint>

namespace terminal::dos_names {

namespace {

bool forbidden(std::uint8_t b) {
    if (b < 0x20 || b == 0x7F) {
        return true;
    }
    constexpr std::string_view kForbidden = "\"+,/:;<=>[\\]| ";
    return kForbidden.find(static_cast<char>(b)) != std::string_view::npos;
}

// Keeps whole characters of `part` within `limit` bytes.
bool cut(std::string& part, std::size_t limit, bool truncate) {
    if (part.size() <= limit) {
        return true;
    }
    if (!truncate) {
        return false;
    }
    // Walks from the front, since a trail byte cannot be recognised on its own. With limit 8,
    // seven single bytes and then a pair would make 7 + 2 = 9, so 7 bytes stay.
    std::size_t keep = 0;
    while (keep < part.size()) {
        const std::size_t width =
            platform::is_sjis_lead_byte(static_cast<std::uint8_t>(part[keep])) ? 2 : 1;
        if (keep + width > limit) {
            break;
        }
        keep += width;
    }
    part.resize(keep);
    return true;
}

std::string_view base_of(std::string_view name) {
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

} // namespace

bool normalise(std::string_view in, std::string& out, bool wildcards, bool truncate) {
    std::string base;
    std::string ext;
    bool in_ext = false;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<std::uint8_t>(in[i]);
        std::string& part = in_ext ? ext : base;
        if (platform::is_sjis_lead_byte(b)) {
            if (i + 1 >= in.size()) {
                return false;
            }
            const auto t = static_cast<std::uint8_t>(in[i + 1]);
            // Trail bytes start above '.', '*' and '?', so later byte searches for those three
            // cannot hit half a character.
            if (t < 0x40 || t == 0x7F || t > 0xFC) {
                return false;
            }
            // Both bytes go in untouched: a trail byte may equal a backslash or a lower-case
            // letter, and checking or folding it would reject or change the character.
            part.push_back(in[i]);
            part.push_back(in[i + 1]);
            i += 2;
            continue;
        }
        if (b == '.') {
            if (in_ext) {
                return false;
            }
            in_ext = true;
            ++i;
            continue;
        }
        if (forbidden(b) || ((b == '*' || b == '?') && !wildcards)) {
            return false;
        }
        part.push_back(ascii_upper(static_cast<char>(b)));
        ++i;
    }
    if (base.empty() || !cut(base, 8, truncate) || !cut(ext, 3, truncate)) {
        return false;
    }
    // A lone trailing dot vanishes here: "readme." gives "README". On failure out keeps its old
    // value.
    out = ext.empty() ? base : base + "." + ext;
    return true;
}

Fcb fcb_form(std::string_view name) {
    Fcb fcb;
    fcb.fill(' ');
    if (name == "." || name == "..") {
        for (std::size_t i = 0; i < name.size(); ++i) {
            fcb[i] = '.';
        }
        return fcb;
    }
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    auto fill = [&fcb](std::string_view part, std::size_t at, std::size_t width) {
        for (std::size_t i = 0; i < width && i < part.size(); ++i) {
            // "AB*C.T" becomes AB, six '?', T and two blanks; the C after the star is ignored.
            if (part[i] == '*') {
                for (std::size_t j = i; j < width; ++j) {
                    fcb[at + j] = '?';
                }
                return;
            }
            fcb[at + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return fcb;
}

bool fcb_match(const Fcb& pattern, const Fcb& name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '?' also accepts padding, so "A?" matches "A"; a double-byte character takes two of
        // them.
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

std::string_view device_of(std::string_view name) {
    // The extension is ignored, so "NUL.TXT" counts as NUL. The result views the caller's
    // characters and must not outlive them.
    const std::string_view base = base_of(name);
    if (base == "NUL" || base == "CON") {
        return base;
    }
    return {};
}

} // namespace terminal::dos_names
