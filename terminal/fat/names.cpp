// 8.3 names as stored bytes. Shift-JIS stays as it is: only single-byte
// letters are ever changed, and a trail byte (which may look like '\\' or
// a letter) is never taken for one.

#include "fat/private/names.h"

#include "common/little_endian.h"

#include <cstring>
#include <utility>

namespace terminal::fat {

namespace {

// The gap between the two ranges holds the single-byte half-width katakana, which must not swallow
// the byte after them.
bool lead_byte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Asked about single bytes only, never about the two bytes of a double-byte character. The blank
// is refused because it is the padding, which to_text strips from the end.
bool forbidden(std::uint8_t b) {
    if (b < 0x20 || b == 0x7F) {
        return true;
    }
    constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]| ";
    return kForbidden.find(static_cast<char>(b)) != std::string_view::npos;
}

std::uint8_t upper(std::uint8_t b) {
    return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - ('a' - 'A')) : b;
}

// Checks and copies one part into `out` (blank-padded to `width`).
bool put_part(std::string_view part, std::uint8_t* out, std::size_t width) {
    // The width counts bytes, so four double-byte characters fill a base of 8.
    if (part.size() > width) {
        return false;
    }
    std::memset(out, ' ', width);
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(part[i]);
        if (lead_byte(b)) {
            // A lead byte needs its partner within the same part. This also keeps the write to
            // out[i + 1] inside the width.
            if (i + 1 >= part.size()) {
                return false;
            }
            const auto t = static_cast<std::uint8_t>(part[i + 1]);
            if (t < 0x40 || t == 0x7F || t > 0xFC) {
                return false;
            }
            // Both bytes are stored untouched: in 0x83 0x5C the second equals a backslash, which
            // forbidden() would refuse if it were looked at alone.
            out[i] = b;
            out[i + 1] = t;
            ++i;
            continue;
        }
        if (forbidden(b)) {
            return false;
        }
        out[i] = upper(b);
    }
    return true;
}

// Upper-cases in place, stepping over a lead byte together with the byte after it. A lead byte in
// the last position just ends the loop.
void fold_part(std::uint8_t* p, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        // The escape stands for the lead byte 0xE5.
        if (lead_byte(p[i]) || (i == 0 && p[i] == kEscapedE5)) {
            ++i;
        } else {
            p[i] = upper(p[i]);
        }
    }
}

} // namespace

Record decode(const std::uint8_t* e) {
    Record r;
    std::memcpy(r.name.data(), e, r.name.size());
    r.attributes = e[11];
    r.case_bits = e[12];
    r.create_tenths = e[13];
    r.create_time = bytes::read_le16(e + 14);
    r.create_date = bytes::read_le16(e + 16);
    r.access_date = bytes::read_le16(e + 18);
    r.cluster_high = bytes::read_le16(e + 20);
    r.time = bytes::read_le16(e + 22);
    r.date = bytes::read_le16(e + 24);
    r.cluster = bytes::read_le16(e + 26);
    r.size = bytes::read_le32(e + 28);
    return r;
}

// Mirrors decode offset for offset. The fields fill all 32 bytes without a gap, so an entry that
// is decoded, changed in one field and encoded keeps the rest as it was.
void encode(const Record& r, std::uint8_t* e) {
    std::memcpy(e, r.name.data(), r.name.size());
    e[11] = r.attributes;
    e[12] = r.case_bits;
    e[13] = r.create_tenths;
    bytes::write_le16(e + 14, r.create_time);
    bytes::write_le16(e + 16, r.create_date);
    bytes::write_le16(e + 18, r.access_date);
    bytes::write_le16(e + 20, r.cluster_high);
    bytes::write_le16(e + 22, r.time);
    bytes::write_le16(e + 24, r.date);
    bytes::write_le16(e + 26, r.cluster);
    bytes::write_le32(e + 28, r.size);
}

// Turns "a.txt" into "A", seven blanks and "TXT". Names with a second dot, an empty base or
// nothing after the dot are refused, so "." and ".." never pass. On failure `out` may already be
// partly overwritten.
bool to_raw(std::string_view name, Raw& out) {
    // The dot is found as a byte that is no trail byte.
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        if (lead_byte(b)) {
            // Skipping blindly is enough here: for 0x83 followed by ".txt" the dot is passed over,
            // and put_part then refuses it as a trail byte below 0x40.
            ++i;
        } else if (b == '.') {
            if (dot != std::string_view::npos) {
                return false;
            }
            dot = i;
        }
    }
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || (dot != std::string_view::npos && ext.empty())) {
        return false;
    }
    if (!put_part(base, out.data(), 8) || !put_part(ext, out.data() + 8, 3)) {
        return false;
    }
    if (out[0] == kDeleted) {
        out[0] = kEscapedE5; // a lead byte 0xE5 would read as a deleted entry
    }
    return true;
}

// Only blanks at the end of each part go; one inside a stored name stays. The dot is added only
// when an extension is left, and the escaped first byte becomes 0xE5 again.
std::string to_text(const Raw& raw) {
    std::size_t base = 8;
    while (base > 0 && raw[base - 1] == ' ') {
        --base;
    }
    std::size_t ext = 3;
    while (ext > 0 && raw[8 + ext - 1] == ' ') {
        --ext;
    }
    std::string text(reinterpret_cast<const char*>(raw.data()), base);
    if (!text.empty() && static_cast<std::uint8_t>(text[0]) == kEscapedE5) {
        text[0] = static_cast<char>(kDeleted);
    }
    if (ext > 0) {
        text += '.';
        text.append(reinterpret_cast<const char*>(raw.data() + 8), ext);
    }
    return text;
}

Raw folded(const Raw& raw) {
    Raw out = raw;
    // The parts are folded apart, so a lead byte at the end of the base cannot take the
    // extension's first byte for its trail.
    fold_part(out.data(), 8);
    fold_part(out.data() + 8, 3);
    return out;
}

// `wanted` must come from folded(): only the stored side is upper-cased here, so a lower-case
// letter in `wanted` would match nothing.
bool matches(const std::uint8_t* stored, const Raw& wanted) {
    // Folds as it compares, so most names are left at their first byte.
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, 8}, {8, 11}}) {
        bool trail = false;
        for (std::size_t i = from; i < to; ++i) {
            const std::uint8_t b = stored[i];
            if (trail || lead_byte(b) || (i == 0 && b == kEscapedE5)) {
                if (b != wanted[i]) {
                    return false;
                }
                // A lead byte turns this on and the next byte turns it off, even when that byte
                // would itself pass for a lead, as in 0x83 0x83.
                trail = !trail;
                continue;
            }
            if (upper(b) != wanted[i]) {
                return false;
            }
        }
    }
    return true;
}

// Mount::find builds its index for large folders from these keys and calls matches() for small
// ones, so a change to one must be made to the other.
Raw match_key(const std::uint8_t* stored) {
    // As matches() compares: the bytes it takes as they are, the others upper-cased.
    Raw key{};
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, 8}, {8, 11}}) {
        bool trail = false;
        for (std::size_t i = from; i < to; ++i) {
            const std::uint8_t b = stored[i];
            if (trail || lead_byte(b) || (i == 0 && b == kEscapedE5)) {
                key[i] = b;
                trail = !trail;
                continue;
            }
            key[i] = upper(b);
        }
    }
    return key;
}

// Rotates the sum right by one bit and adds the next byte, modulo 256: a sum of 0x01 and a byte of
// 0x41 give 0x80 + 0x00 + 0x41 = 0xC1. It must be given the name as stored, since folding changes
// bytes and so the result.
std::uint8_t long_name_checksum(const Raw& raw) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : raw) {
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + b);
    }
    return sum;
}

} // namespace terminal::fat
