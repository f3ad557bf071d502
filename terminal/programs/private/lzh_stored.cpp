/*
 * Finds the name and byte range of each member in an LZH file by walking the headers and skipping
 * the packed data. list_stored_members() reads the fixed part of a header, chooses the layout by
 * its level byte, lets read_extensions() replace the name and folder, and steps to the member's
 * end, where the next header starts. Offsets are kept in 64 bits, so sums of 32-bit sizes from the
 * file cannot wrap before they are checked.
 */
#include "programs/private/lzh_stored.h"

#include <array>

namespace terminal::archivers {

namespace err = platform::dos_error;

namespace {

constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;

std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | (le16(p + 2) << 16);
}

// Reads exactly `count` bytes at `offset`.
bool read_at(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count) {
    std::size_t got = 0;
    // The range test comes first because the cast would cut a larger offset down to a wrong one. A
    // short read counts as failure.
    return offset <= 0xFFFFFFFFU && file.seek(static_cast<std::uint32_t>(offset)) == err::kNone &&
           file.read(buffer, count, got) == err::kNone && got == count;
}

// The extension headers from `offset`, the first of `size` bytes, each
// ending in the size of the next (16 bits, or 32 in level 3); the name and
// folder ones change the member's name. `limit` bounds where they may lie.
bool read_extensions(DosFile& file, std::uint64_t offset, std::uint32_t size, unsigned size_bytes,
                     std::uint64_t limit, std::string& name, std::string& folder) {
    std::vector<std::uint8_t> ext;
    while (size != 0) {
        // No extension is near 64 KiB; a larger size is damage, not a reason
        // to allocate it.
        if (size < 1 + size_bytes || size > 0xFFFF || offset + size > limit) {
            return false;
        }
        ext.resize(size);
        if (!read_at(file, offset, ext.data(), size)) {
            return false;
        }
        // Between the type byte and the next size: with 16-bit sizes, an extension of 8 bytes
        // holds 5 bytes of data.
        const std::string_view data(reinterpret_cast<const char*>(ext.data()) + 1,
                                    size - 1 - size_bytes);
        if (ext[0] == kExtFileName) {
            name = data;
        } else if (ext[0] == kExtDirectory) {
            folder = data;
            for (char& c : folder) {
                // 0xFF separates folders in the header: "A", 0xFF, "B" becomes "A/B/", ready to be
                // put before the name.
                c = static_cast<std::uint8_t>(c) == 0xFF ? '/' : c;
            }
            if (!folder.empty() && folder.back() != '/') {
                folder += '/';
            }
        }
        // The last bytes give the size of the following extension; zero ends the chain.
        const std::uint8_t* next = ext.data() + size - size_bytes;
        offset += size;
        size = size_bytes == 2 ? le16(next) : le32(next);
    }
    return true;
}

} // namespace

// Appends to `out`, so members found before a damaged header stay there when it returns false.
bool list_stored_members(DosFile& archive, std::vector<StoredLzhMember>& out, std::string& error) {
    std::uint32_t file_size = 0;
    if (archive.size(file_size) != err::kNone) {
        error = "cannot read the archive";
        return false;
    }
    // Set in advance for every early return in the loop and cleared at the end.
    error = "damaged archive";
    std::uint64_t at = 0;
    std::array<std::uint8_t, 28> base{};
    while (at < file_size) {
        std::uint8_t first = 0;
        if (!read_at(archive, at, &first, 1)) {
            return false;
        }
        if (first == 0) {
            break; // the end of the archive
        }
        // 22 bytes reach up to the name length of levels 0 and 1; level 3 reads 28 further down.
        if (file_size - at < 22 || !read_at(archive, at, base.data(), 22)) {
            return false;
        }
        const std::uint8_t level = base[20];
        const std::uint32_t packed = le32(&base[7]);
        std::uint64_t header = 0;
        std::uint64_t end = 0;
        std::string name;
        std::string folder;
        if (level == 0 || level == 1) {
            // The size byte leaves out itself and the checksum after it, hence 2 more. The header
            // must hold 22 fixed bytes, the name and a CRC: an 8-byte name needs at least 32.
            header = std::uint64_t{base[0]} + 2;
            const std::uint8_t name_bytes = base[21];
            if (header < 22U + name_bytes + 2) {
                return false;
            }
            name.resize(name_bytes);
            if (!read_at(archive, at + 22, name.data(), name_bytes)) {
                return false;
            }
            end = at + header + packed; // level 1 counts its extensions as data
            if (end > file_size) {
                return false;
            }
            if (level == 1) {
                std::array<std::uint8_t, 2> next{};
                // In level 1 the base header's last two bytes are the first extension's size, and
                // the extensions follow it, inside the range counted as packed data.
                if (!read_at(archive, at + header - 2, next.data(), 2) ||
                    !read_extensions(archive, at + header, le16(next.data()), 2, end, name,
                                     folder)) {
                    return false;
                }
            }
        } else if (level == 2 || level == 3) {
            const unsigned size_bytes = level == 2 ? 2 : 4;
            if (level == 3 && (le16(&base[0]) != 4 || !read_at(archive, at, base.data(), 28))) {
                return false;
            }
            // Here the header size includes the extensions, so they must end by at + header rather
            // than by the member's end.
            header = level == 2 ? le16(&base[0]) : le32(&base[24]);
            end = at + header + packed;
            if (end > file_size) {
                return false;
            }
            const unsigned size_at = level == 2 ? 24 : 28; // of the first extension's size
            if (header < size_at + size_bytes) {
                return false;
            }
            std::array<std::uint8_t, 4> next{};
            if (!read_at(archive, at + size_at, next.data(), size_bytes)) {
                return false;
            }
            const std::uint32_t size = size_bytes == 2 ? le16(next.data()) : le32(next.data());
            if (!read_extensions(archive, at + size_at + size_bytes, size, size_bytes, at + header,
                                 name, folder)) {
                return false;
            }
        } else {
            return false;
        }
        if (end > file_size || name.empty()) {
            return false;
        }
        StoredLzhMember m;
        m.name = folder + name;
        // Both casts fit, since `end` is at most the 32-bit file size.
        m.offset = static_cast<std::uint32_t>(at);
        m.bytes = static_cast<std::uint32_t>(end - at);
        out.push_back(std::move(m));
        at = end;
    }
    error.clear();
    return true;
}

} // namespace terminal::archivers
