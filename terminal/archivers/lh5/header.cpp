#include "lh5/header.h"

#include "common/little_endian.h"
#include "lh5/crc16.h"

#include <cstring>

namespace lh5 {

namespace {

constexpr std::uint8_t kOsMsDos = 'M';
constexpr std::uint8_t kExtHeaderCrc = 0x00;
constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;

using terminal::bytes::append_le16;
using terminal::bytes::append_le32;

void put_method(std::vector<std::uint8_t>& out, const MemberHeader& h) {
    for (char c : h.method) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

// Level 1 layout:
//  0 u8 size of the base header from byte 2    1 u8 checksum of those bytes
//  2 method[5]  7 u32 packed size  11 u32 original size  15 u16 time, u16 date
// 19 u8 attribute  20 u8 level (1)  21 u8 name length  22 name
// 22+n u16 CRC  24+n u8 OS  25+n u16 size of the next extension (0)
bool encode_level1(const MemberHeader& h, std::vector<std::uint8_t>& out) {
    if (h.name.size() > kLevel1MaxName || h.name.find('/') != std::string_view::npos) {
        return false;
    }
    const std::size_t at = out.size();
    const auto n = static_cast<std::uint8_t>(h.name.size());
    out.push_back(static_cast<std::uint8_t>(25 + n));
    out.push_back(0);
    put_method(out, h);
    append_le32(out, h.packed_size);
    append_le32(out, h.original_size);
    append_le16(out, h.dos_time);
    append_le16(out, h.dos_date);
    out.push_back(h.attribute);
    out.push_back(1);
    out.push_back(n);
    out.insert(out.end(), h.name.begin(), h.name.end());
    append_le16(out, h.crc);
    out.push_back(kOsMsDos);
    append_le16(out, 0);
    unsigned sum = 0;
    for (std::size_t i = at + 2; i < out.size(); ++i) {
        sum += out[i];
    }
    out[at + 1] = static_cast<std::uint8_t>(sum);
    return true;
}

// Level 2 layout:
//  0 u16 size of the whole header  2 method[5]  7 u32 packed size
// 11 u32 original size  15 u32 Unix time  19 u8 attribute  20 u8 level (2)
// 21 u16 CRC  23 u8 OS  24 u16 size of the first extension
// Each extension: u8 type, data, u16 size of the next (0 ends). A header
// whose size has a low byte of 0 gets one padding byte: a 0 there would read
// as the end of the archive.
bool encode_level2(const MemberHeader& h, std::vector<std::uint8_t>& out) {
    constexpr std::size_t kExtOverhead = 3;
    const std::size_t slash = h.name.rfind('/'); // never a Shift-JIS trail byte
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : h.name.substr(0, slash + 1);
    const std::string_view file =
        slash == std::string_view::npos ? h.name : h.name.substr(slash + 1);
    if (file.empty()) {
        return false;
    }
    const std::size_t crc_ext = kExtOverhead + 2;
    const std::size_t name_ext = kExtOverhead + file.size();
    const std::size_t dir_ext = folder.empty() ? 0 : kExtOverhead + folder.size();
    std::size_t total = 26 + crc_ext + name_ext + dir_ext;
    const bool pad = (total & 0xFF) == 0;
    if (pad) {
        ++total;
    }
    if (total > 0xFFFF) {
        return false;
    }
    const std::size_t at = out.size();
    append_le16(out, static_cast<std::uint16_t>(total));
    put_method(out, h);
    append_le32(out, h.packed_size);
    append_le32(out, h.original_size);
    append_le32(out, h.unix_time);
    out.push_back(h.attribute);
    out.push_back(2);
    append_le16(out, h.crc);
    out.push_back(kOsMsDos);
    append_le16(out, static_cast<std::uint16_t>(crc_ext));

    out.push_back(kExtHeaderCrc);
    const std::size_t crc_at = out.size();
    append_le16(out, 0);
    append_le16(out, static_cast<std::uint16_t>(name_ext));

    out.push_back(kExtFileName);
    out.insert(out.end(), file.begin(), file.end());
    append_le16(out, static_cast<std::uint16_t>(dir_ext));

    if (!folder.empty()) {
        out.push_back(kExtDirectory);
        for (const char c : folder) {
            out.push_back(c == '/' ? 0xFF : static_cast<std::uint8_t>(c));
        }
        append_le16(out, 0);
    }
    if (pad) {
        out.push_back(0);
    }
    const std::uint16_t crc =
        crc16(std::span<const std::uint8_t>(out.data() + at, out.size() - at));
    terminal::bytes::write_le16(out.data() + crc_at, crc);
    return true;
}

} // namespace

bool encode_header(const MemberHeader& header, std::vector<std::uint8_t>& out) {
    if (header.name.empty()) {
        return false;
    }
    if (header.level == 1) {
        return encode_level1(header, out);
    }
    if (header.level == 2) {
        return encode_level2(header, out);
    }
    return false;
}

} // namespace lh5
