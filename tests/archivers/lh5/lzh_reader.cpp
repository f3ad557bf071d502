#include "lzh_reader.h"

#include "lh5/crc16.h"
#include "lh5/encoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>

namespace lh5_test {

std::vector<std::uint8_t> archive_of(const lh5::MemberHeader& header,
                                     const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    if (!lh5::encode_header(header, out)) {
        return {};
    }
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0); // end of archive
    return out;
}

std::optional<std::vector<ReadMember>> read_archive(const std::vector<std::uint8_t>& archive) {
    struct archive* a = archive_read_new();
    archive_read_support_format_lha(a);
    std::optional<std::vector<ReadMember>> result;
    if (archive_read_open_memory(a, archive.data(), archive.size()) == ARCHIVE_OK) {
        std::vector<ReadMember> members;
        bool ok = true;
        struct archive_entry* entry = nullptr;
        int r = ARCHIVE_OK;
        while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
            ReadMember m;
            m.name = archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
            m.size = archive_entry_size(entry);
            m.mtime = archive_entry_mtime(entry);
            std::uint8_t buffer[16384];
            la_ssize_t n = 0;
            while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
                m.data.insert(m.data.end(), buffer, buffer + n);
            }
            if (n < 0) {
                ok = false;
                break;
            }
            members.push_back(std::move(m));
        }
        if (ok && r == ARCHIVE_EOF) {
            result = std::move(members);
        }
    }
    archive_read_free(a);
    return result;
}

std::vector<std::uint8_t> lh5_archive(const std::vector<std::uint8_t>& data,
                                      const std::string& name, std::uint8_t level,
                                      const lh5::EncoderSettings& settings) {
    std::vector<std::uint8_t> packed;
    lh5::encode(data, packed, settings);
    return member_archive(data, packed, name, level);
}

std::vector<std::uint8_t> member_archive(const std::vector<std::uint8_t>& data,
                                         const std::vector<std::uint8_t>& packed,
                                         const std::string& name, std::uint8_t level,
                                         lh5::Method method) {
    lh5::MemberHeader h;
    std::memcpy(h.method, lh5::method_name(method), sizeof h.method);
    h.packed_size = static_cast<std::uint32_t>(packed.size());
    h.original_size = static_cast<std::uint32_t>(data.size());
    h.crc = lh5::crc16(data);
    h.unix_time = 1700000000;
    h.dos_date = (44U << 9) | (11U << 5) | 14U;
    h.dos_time = (22U << 11) | (13U << 5) | 10U;
    h.level = level;
    h.name = name;
    return archive_of(h, packed);
}

} // namespace lh5_test
