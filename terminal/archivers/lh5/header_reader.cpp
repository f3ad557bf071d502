#include "lh5/header_reader.h"

#include "common/little_endian.h"
#include "lh5/crc16.h"

#include <cstring>
#include <vector>

namespace lh5 {

namespace {

using terminal::bytes::read_le16;
using terminal::bytes::read_le32;
using terminal::bytes::read_le64;

// Extension types.
constexpr std::uint8_t kExtHeaderCrc = 0x00;
constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;
constexpr std::uint8_t kExtDosAttribute = 0x40;
constexpr std::uint8_t kExtWindowsTimes = 0x41;
constexpr std::uint8_t kExtLargeSizes = 0x42;
constexpr std::uint8_t kExtUnixMode = 0x50;
constexpr std::uint8_t kExtUnixTime = 0x54;

constexpr std::uint16_t kModeType = 0xF000;
constexpr std::uint16_t kModeDirectory = 0x4000;
constexpr std::uint16_t kModeLink = 0xA000;

HeaderResult damaged(std::string_view why) {
    return {HeaderStatus::Damaged, 0, why};
}

// What the extensions and the base header say about the name.
struct Names {
    std::string_view base;      // name field of levels 0 and 1
    std::string_view file;      // file name extension
    std::string_view directory; // directory extension
    bool has_file = false;
    bool has_mode = false;
    std::uint16_t mode = 0;
    bool has_header_crc = false;
    std::size_t header_crc_at = 0; // offset of the CRC within the header
};

bool is_lead(std::uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool is_trail(std::uint8_t c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Splits `text` at '\' and '/', and at 0xFF where `ff_separates` (the
// directory extension's separator; in a name it is a byte without a
// Shift-JIS form, which the member's reader refuses), never inside a
// Shift-JIS pair, and appends its elements; false (with `why`) when an
// element is unusable.
bool add_elements(std::string_view text, std::vector<std::string>& out, std::string_view& why,
                  bool ff_separates) {
    std::string element;
    auto flush = [&]() {
        if (element == "..") {
            why = "path leaves the folder";
            return false;
        }
        if (!element.empty() && element != ".") {
            out.push_back(element);
        }
        element.clear();
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (is_lead(c) && i + 1 < text.size() && is_trail(static_cast<std::uint8_t>(text[i + 1]))) {
            element.push_back(text[i]);
            element.push_back(text[++i]);
        } else if ((c == 0xFF && ff_separates) || c == '\\' || c == '/') {
            if (!flush()) {
                return false;
            }
        } else if (c < 0x20 || c == 0x7F) {
            why = "control character in the name";
            return false;
        } else {
            element.push_back(text[i]);
        }
    }
    return flush();
}

bool starts_with_separator(std::string_view s) {
    return !s.empty() && (s[0] == '\\' || s[0] == '/' || static_cast<std::uint8_t>(s[0]) == 0xFF);
}

// The stored name as messages may show it: controls become '?', 0xFF '/'.
std::string printable(std::string_view directory, std::string_view name) {
    constexpr std::size_t kLongest = 255;
    std::string out;
    for (const std::string_view part : {directory, name}) {
        if (!out.empty() && out.back() != '/') {
            out.push_back('/');
        }
        for (const char ch : part) {
            const auto c = static_cast<std::uint8_t>(ch);
            out.push_back(c == 0xFF ? '/' : (c < 0x20 || c == 0x7F) ? '?' : ch);
        }
    }
    if (out.size() > kLongest) {
        out.resize(kLongest);
    }
    return out;
}

void check_names(const Names& n, ReadHeader& out) {
    if (n.has_mode) {
        if ((n.mode & kModeType) == kModeLink) {
            out.kind = EntryKind::Link;
        } else if ((n.mode & kModeType) == kModeDirectory) {
            out.kind = EntryKind::Directory;
        }
    }
    if (std::memcmp(out.method, "-lhd-", 5) == 0 && out.kind == EntryKind::File) {
        out.kind = EntryKind::Directory;
    }
    const std::string_view name = n.has_file ? n.file : n.base;
    // Unix archivers store a link as "name|target" in a directory entry.
    if (out.kind == EntryKind::Directory && (name.find('|') != std::string_view::npos ||
                                             n.directory.find('|') != std::string_view::npos)) {
        out.kind = EntryKind::Link;
    }
    if (out.kind == EntryKind::Link) {
        out.refused = "link";
        return;
    }
    // A directory extension is always relative, even when it begins with a
    // separator (Windows archivers write one for the root of what they were
    // given). A name field that begins with one, or with a drive, is not.
    if (starts_with_separator(name)) {
        out.refused = "absolute path";
        return;
    }
    if (name.size() >= 2 && name[1] == ':') {
        out.refused = "drive letter";
        return;
    }
    if (name.find('\0') != std::string_view::npos ||
        n.directory.find('\0') != std::string_view::npos) {
        out.refused = "NUL in the name";
        return;
    }
    std::vector<std::string> elements;
    std::string_view why;
    if (!add_elements(n.directory, elements, why, true)) {
        out.refused = why;
        return;
    }
    const std::size_t folders = elements.size();
    if (!add_elements(name, elements, why, false)) {
        out.refused = why;
        return;
    }
    if (elements.size() == folders && out.kind == EntryKind::File) {
        out.refused = "no name"; // a folder is no file name
        return;
    }
    for (const auto& e : elements) {
        if (!out.path.empty()) {
            out.path.push_back('/');
        }
        out.path += e;
    }
}

void finish_names(const Names& n, ReadHeader& out) {
    check_names(n, out);
    if (!out.refused.empty()) {
        out.path = printable(n.directory, n.has_file ? n.file : n.base);
    }
}

// The extension chain of levels 1 to 3 from `at`, first size `size`; each
// extension is `size` bytes: type, data, size of the next (0 ends).
// `end` bounds the chain (the header's end, or what may be read so far).
struct ChainResult {
    HeaderResult result{HeaderStatus::Ok, 0, {}};
    std::size_t end = 0; // first byte after the chain
};

ChainResult walk_chain(std::span<const std::uint8_t> b, std::uint64_t bytes_left, std::size_t at,
                       std::uint64_t size, std::size_t size_bytes, std::uint64_t limit,
                       Names& names, ReadHeader& out) {
    ChainResult r;
    while (size != 0) {
        if (size < 1 + size_bytes) {
            r.result = damaged("extension header too short");
            return r;
        }
        if (at + size > limit) {
            r.result = damaged("extension headers overrun the header");
            return r;
        }
        if (at + size > kMaxHeaderBytes) {
            r.result = damaged("header too large");
            return r;
        }
        if (at + size > b.size()) {
            if (at + size > bytes_left) {
                r.result = damaged("header runs past the end of the archive");
            } else {
                r.result = {HeaderStatus::NeedMore, static_cast<std::size_t>(at + size), {}};
            }
            return r;
        }
        const std::uint8_t type = b[at];
        const std::size_t data_at = at + 1;
        const auto data_size = static_cast<std::size_t>(size - 1 - size_bytes);
        const std::string_view data(reinterpret_cast<const char*>(b.data() + data_at), data_size);
        switch (type) {
        case kExtHeaderCrc:
            if (data_size >= 2) {
                names.has_header_crc = true;
                names.header_crc_at = data_at;
            }
            break;
        case kExtFileName:
            names.file = data;
            names.has_file = true;
            break;
        case kExtDirectory:
            names.directory = data;
            break;
        case kExtDosAttribute:
            if (data_size >= 2) {
                out.attribute = b[data_at];
            }
            break;
        case kExtWindowsTimes:
            if (data_size >= 24) {
                // 100 ns ticks since 1601; the second stamp is the last write.
                const std::uint64_t ticks = read_le64(&b[data_at + 8]);
                constexpr std::uint64_t kTo1970 = 11644473600ULL;
                if (ticks / 10000000ULL >= kTo1970) {
                    out.unix_time = static_cast<std::int64_t>(ticks / 10000000ULL - kTo1970);
                    out.has_unix_time = true;
                }
            }
            break;
        case kExtLargeSizes:
            if (data_size >= 16) {
                out.packed_size = read_le64(&b[data_at]);
                out.original_size = read_le64(&b[data_at + 8]);
            }
            break;
        case kExtUnixMode:
            if (data_size >= 2) {
                names.mode = read_le16(&b[data_at]);
                names.has_mode = true;
            }
            break;
        case kExtUnixTime:
            if (data_size >= 4 && out.level == 1) {
                out.unix_time = read_le32(&b[data_at]);
                out.has_unix_time = true;
            }
            break;
        default: // comments, owners, OS-specific data: skipped by their size
            break;
        }
        const std::size_t next_at = at + static_cast<std::size_t>(size) - size_bytes;
        size = size_bytes == 2 ? read_le16(&b[next_at]) : read_le32(&b[next_at]);
        at = next_at + size_bytes;
    }
    r.end = at;
    return r;
}

HeaderResult need(std::size_t n, std::span<const std::uint8_t> b, std::uint64_t bytes_left) {
    if (n > bytes_left) {
        return damaged("header runs past the end of the archive");
    }
    if (n > b.size()) {
        return {HeaderStatus::NeedMore, n, {}};
    }
    return {HeaderStatus::Ok, 0, {}};
}

bool checksum_ok(std::span<const std::uint8_t> b, std::size_t base) {
    unsigned sum = 0;
    for (std::size_t i = 2; i < base; ++i) {
        sum += b[i];
    }
    return static_cast<std::uint8_t>(sum) == b[1];
}

HeaderResult data_fits(ReadHeader& out, std::uint64_t bytes_left) {
    if (out.packed_size > bytes_left - out.header_bytes) {
        return damaged("member data runs past the end of the archive");
    }
    return {HeaderStatus::Ok, 0, {}};
}

// Levels 0 and 1 share the base header:
//  0 u8 size of the base header from byte 2   1 u8 checksum of those bytes
//  2 method[5]  7 u32 packed size  11 u32 original size  15 u16 time  17 u16 date
// 19 u8 attribute  20 u8 level  21 u8 name length n  22 name  22+n u16 CRC
// Level 0: 24+n optional OS byte and its data ('U': u8, u32 time, u16 mode, ...).
// Level 1: 24+n u8 OS, ..., last two bytes: size of the first extension; the
// packed size counts the extensions too.
HeaderResult read_level01(std::span<const std::uint8_t> b, std::uint64_t bytes_left,
                          ReadHeader& out) {
    const std::size_t base = static_cast<std::size_t>(b[0]) + 2;
    if (HeaderResult r = need(base, b, bytes_left); r.status != HeaderStatus::Ok) {
        return r;
    }
    const std::size_t n = b[21];
    const std::size_t minimum = out.level == 0 ? 24 + n : 27 + n;
    if (base < minimum) {
        return damaged("header too short for its name");
    }
    if (!checksum_ok(b, base)) {
        return damaged("header checksum mismatch");
    }
    out.packed_size = read_le32(&b[7]);
    out.original_size = read_le32(&b[11]);
    out.dos_time = read_le16(&b[15]);
    out.dos_date = read_le16(&b[17]);
    out.has_dos_time = true;
    out.attribute = b[19];
    out.crc = read_le16(&b[22 + n]);
    Names names;
    names.base = std::string_view(reinterpret_cast<const char*>(b.data() + 22), n);
    if (out.level == 0) {
        const std::size_t extra = base - (24 + n);
        if (extra >= 1) {
            out.os = b[24 + n];
        }
        if (out.os == 'U' && extra >= 12) {
            out.unix_time = read_le32(&b[26 + n]);
            out.has_unix_time = true;
            names.mode = read_le16(&b[30 + n]);
            names.has_mode = true;
        }
        out.header_bytes = base;
    } else {
        out.os = b[24 + n];
        const std::uint64_t first = read_le16(&b[base - 2]);
        // The extensions lie inside the packed size.
        const std::uint64_t limit =
            std::min<std::uint64_t>(base + out.packed_size, base + std::uint64_t{kMaxHeaderBytes});
        const ChainResult c = walk_chain(b, bytes_left, base, first, 2, limit, names, out);
        if (c.result.status != HeaderStatus::Ok) {
            return c.result;
        }
        out.header_bytes = c.end;
        out.packed_size -= c.end - base;
    }
    finish_names(names, out);
    return data_fits(out, bytes_left);
}

bool header_crc_ok(std::span<const std::uint8_t> b, std::size_t size, const Names& names) {
    if (!names.has_header_crc) {
        return true;
    }
    std::vector<std::uint8_t> copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size));
    const std::uint16_t stored = read_le16(&b[names.header_crc_at]);
    copy[names.header_crc_at] = 0;
    copy[names.header_crc_at + 1] = 0;
    return crc16(copy) == stored;
}

// Level 2:  0 u16 size of the whole header  2 method[5]  7 u32 packed size
// 11 u32 original size  15 u32 Unix time  19 u8 attribute  20 u8 level (2)
// 21 u16 CRC  23 u8 OS  24 u16 size of the first extension (2-byte sizes).
// Level 3:  0 u16 word size (4)  2..23 as level 2  24 u32 size of the whole
// header  28 u32 size of the first extension (4-byte sizes).
HeaderResult read_level23(std::span<const std::uint8_t> b, std::uint64_t bytes_left,
                          ReadHeader& out) {
    const bool three = out.level == 3;
    const std::size_t fixed = three ? 32 : 26;
    if (HeaderResult r = need(fixed, b, bytes_left); r.status != HeaderStatus::Ok) {
        return r;
    }
    if (three && read_le16(&b[0]) != 4) {
        return damaged("unknown level 3 word size");
    }
    const std::uint64_t size = three ? read_le32(&b[24]) : read_le16(&b[0]);
    if (size < fixed) {
        return damaged("header too short");
    }
    if (size > kMaxHeaderBytes) {
        return damaged("header too large");
    }
    if (HeaderResult r = need(static_cast<std::size_t>(size), b, bytes_left);
        r.status != HeaderStatus::Ok) {
        return r;
    }
    out.packed_size = read_le32(&b[7]);
    out.original_size = read_le32(&b[11]);
    out.unix_time = read_le32(&b[15]);
    out.has_unix_time = true;
    out.attribute = b[19];
    out.crc = read_le16(&b[21]);
    out.os = b[23];
    out.header_bytes = size;
    Names names;
    const std::uint64_t first = three ? read_le32(&b[28]) : read_le16(&b[24]);
    const ChainResult c = walk_chain(b, bytes_left, fixed, first, three ? 4 : 2, size, names, out);
    if (c.result.status != HeaderStatus::Ok) {
        return c.result;
    }
    if (!header_crc_ok(b, static_cast<std::size_t>(size), names)) {
        return damaged("header CRC mismatch");
    }
    finish_names(names, out);
    return data_fits(out, bytes_left);
}

} // namespace

HeaderResult read_header(std::span<const std::uint8_t> bytes, std::uint64_t bytes_left,
                         ReadHeader& out) {
    out = ReadHeader{};
    if (bytes_left == 0 || (!bytes.empty() && bytes[0] == 0)) {
        return {HeaderStatus::End, 0, {}};
    }
    if (HeaderResult r = need(22, bytes, bytes_left); r.status != HeaderStatus::Ok) {
        return r.status == HeaderStatus::Damaged ? damaged("truncated member header") : r;
    }
    if (bytes[2] != '-' || bytes[6] != '-') {
        return damaged("not an LZH member header");
    }
    std::memcpy(out.method, bytes.data() + 2, 5);
    out.level = bytes[20];
    switch (out.level) {
    case 0:
    case 1:
        return read_level01(bytes, bytes_left, out);
    case 2:
    case 3:
        return read_level23(bytes, bytes_left, out);
    default:
        return damaged("unknown header level");
    }
}

} // namespace lh5
