#include "archivers/private/zip_names.h"

#include "archivers/private/charset.h"
#include "common/little_endian.h"
#include "platform/sjis.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace terminal::archivers {

namespace {

using terminal::bytes::read_le16;
using terminal::bytes::read_le32;

namespace err = platform::dos_error;

constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint32_t kMaxDirectory = 16U << 20;
constexpr std::size_t kCentralEntry = 46;
constexpr std::uint16_t kUnicodePathField = 0x7075;

bool read_at(DosFile& file, std::uint32_t offset, std::vector<std::uint8_t>& out) {
    std::size_t done = 0;
    return file.seek(offset) == err::kNone &&
           file.read(out.data(), out.size(), done) == err::kNone && done == out.size();
}

// The Unicode path field: u8 version (1), u32 CRC-32 of the stored name, UTF-8 name.
std::optional<std::string> unicode_path(const std::vector<std::uint8_t>& d, std::size_t at,
                                        std::size_t size, std::string_view raw) {
    if (size < 5 || d[at] != 1) {
        return std::nullopt;
    }
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
    if (crc != read_le32(&d[at + 1])) {
        return std::nullopt; // the name was changed by a tool that did not know the field
    }
    return std::string(reinterpret_cast<const char*>(d.data() + at + 5), size - 5);
}

// The central directory, read whole: where it starts in the file and how
// far bytes before the archive (a self-extractor) shift every offset in it.
// False when it cannot be found or read.
bool read_directory(DosFile& file, std::vector<std::uint8_t>& dir, std::uint32_t& dir_at,
                    std::uint64_t& shift) {
    std::uint32_t size = 0;
    if (file.size(size) != err::kNone || size < kEndRecord) {
        return false;
    }
    std::vector<std::uint8_t> tail(std::min<std::size_t>(size, kEndRecord + kMaxComment));
    const auto tail_at = static_cast<std::uint32_t>(size - tail.size());
    if (!read_at(file, tail_at, tail)) {
        return false;
    }
    std::size_t end = tail.size() - kEndRecord + 1;
    bool found = false;
    while (end-- > 0) {
        if (tail[end] == 'P' && tail[end + 1] == 'K' && tail[end + 2] == 5 && tail[end + 3] == 6) {
            found = true;
            break;
        }
    }
    const std::uint32_t dir_bytes = found ? read_le32(&tail[end + 12]) : 0;
    const std::uint32_t dir_offset = found ? read_le32(&tail[end + 16]) : 0;
    const std::uint64_t end_at = tail_at + end;
    if (!found || dir_bytes > kMaxDirectory || std::uint64_t{dir_offset} + dir_bytes > end_at) {
        return false;
    }
    shift = end_at - dir_offset - dir_bytes;
    dir_at = static_cast<std::uint32_t>(dir_offset + shift);
    dir.resize(dir_bytes);
    return read_at(file, dir_at, dir);
}

} // namespace

std::map<std::uint64_t, ZipName> read_zip_names(DosFile& file, std::vector<ZipName>* shared) {
    std::map<std::uint64_t, ZipName> names;
    std::vector<std::uint8_t> dir;
    std::uint32_t dir_at = 0;
    std::uint64_t shift = 0;
    if (!read_directory(file, dir, dir_at, shift)) {
        file.rewind();
        return names;
    }
    std::size_t at = 0;
    while (at + kCentralEntry <= dir.size() && read_le32(&dir[at]) == 0x02014B50U) {
        const std::size_t name_len = read_le16(&dir[at + 28]);
        const std::size_t extra_len = read_le16(&dir[at + 30]);
        const std::size_t comment_len = read_le16(&dir[at + 32]);
        const std::size_t next = at + kCentralEntry + name_len + extra_len + comment_len;
        if (next > dir.size()) {
            break;
        }
        ZipName n;
        n.host = dir[at + 5];
        n.flags = read_le16(&dir[at + 8]);
        n.external = read_le32(&dir[at + 38]);
        n.method = read_le16(&dir[at + 10]);
        n.crc = read_le32(&dir[at + 16]);
        n.packed = read_le32(&dir[at + 20]);
        n.raw.assign(reinterpret_cast<const char*>(dir.data() + at + kCentralEntry), name_len);
        for (std::size_t e = at + kCentralEntry + name_len;
             e + 4 <= at + kCentralEntry + name_len + extra_len;) {
            const std::uint16_t id = read_le16(&dir[e]);
            const std::size_t len = read_le16(&dir[e + 2]);
            if (e + 4 + len > at + kCentralEntry + name_len + extra_len) {
                break;
            }
            if (id == kUnicodePathField) {
                n.utf8 = unicode_path(dir, e + 4, len, n.raw);
            }
            e += 4 + len;
        }
        const std::uint64_t offset = read_le32(&dir[at + 42]) + shift;
        if (names.count(offset) != 0) {
            if (shared != nullptr) {
                shared->push_back(std::move(n));
            }
        } else {
            names[offset] = std::move(n);
        }
        at = next;
    }
    file.rewind();
    return names;
}

bool mark_made_on_vfat(DosFile& file) {
    std::vector<std::uint8_t> dir;
    std::uint32_t dir_at = 0;
    std::uint64_t shift = 0;
    if (!read_directory(file, dir, dir_at, shift)) {
        return false;
    }
    std::size_t at = 0;
    while (at + kCentralEntry <= dir.size() && read_le32(&dir[at]) == 0x02014B50U) {
        dir[at + 5] = kZipHostVfat;
        at += kCentralEntry + read_le16(&dir[at + 28]) + read_le16(&dir[at + 30]) +
              read_le16(&dir[at + 32]);
    }
    return at == dir.size() && file.seek(dir_at) == err::kNone && file.write(dir) == err::kNone;
}

std::string zip_method_name(std::uint16_t method) {
    switch (method) {
    case 0:
        return "stored";
    case 1:
        return "shrunk";
    case 6:
        return "implode";
    case 8:
        return "deflate";
    case 9:
        return "deflat64";
    case 12:
        return "bzip2";
    case 14:
        return "lzma";
    default:
        return "#" + std::to_string(method);
    }
}

bool is_zip_link(const ZipName& name) {
    constexpr std::uint32_t kTypeMask = 0170000;
    constexpr std::uint32_t kLink = 0120000;
    return name.host == kZipHostUnix && ((name.external >> 16) & kTypeMask) == kLink;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<std::uint8_t>(s[i]);
        std::size_t more = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + more >= s.size()) {
            return false;
        }
        std::uint32_t cp = c & (0x3FU >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto t = static_cast<std::uint8_t>(s[i + k]);
            if ((t & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (t & 0x3FU);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

std::string zip_member_name(const ZipName& name, bool& changed) {
    // Trusted in this order: the stored name when flagged UTF-8, the
    // Unicode path field, the stored name from a Unix host.
    const bool raw_is_utf8 = is_valid_utf8(name.raw);
    const bool flagged = (name.flags & kZipUtf8Flag) != 0 && raw_is_utf8;
    std::optional<std::string> utf8;
    if (!flagged && name.utf8 && is_valid_utf8(*name.utf8)) {
        utf8 = name.utf8;
    } else if (flagged || (name.host == kZipHostUnix && raw_is_utf8)) {
        utf8 = name.raw;
    }
    if (!utf8) {
        return name.raw;
    }
    if (std::optional<std::string> sjis = utf8_to_cp932(*utf8)) {
        return *sjis;
    }
    changed = true; // characters the code page lacks become "?", then "_"
    return platform::to_sjis(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8->data()), utf8->size()));
}

} // namespace terminal::archivers
