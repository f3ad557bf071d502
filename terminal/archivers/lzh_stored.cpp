/*
 * Lists an archive's members by going from header to header without reading their data, and notes
 * for each the name, the offset of its header and the length of header and data together.
 */
#include "archivers/private/lzh_stored.h"

#include "lh5/header_reader.h"

#include <algorithm>

namespace terminal::archivers {

namespace err = platform::dos_error;

namespace {

// Most headers fit the first read; a longer one asks for its size.
constexpr std::size_t kFirstRead = 512;

} // namespace

// Members are appended as they are found, so after a failure `out` still holds those before the
// fault; only a true result means the list is complete.
bool list_stored_members(DosFile& archive, std::vector<StoredLzhMember>& out, std::string& error) {
    std::uint32_t file_size = 0;
    if (archive.size(file_size) != err::kNone) {
        error = "cannot read the archive";
        return false;
    }
    std::vector<std::uint8_t> head;
    lh5::ReadHeader header;
    std::uint64_t at = 0;
    while (at < file_size) {
        const std::uint64_t left = file_size - at;
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFirstRead, left));
        lh5::HeaderResult r;
        for (;;) {
            head.resize(want);
            std::size_t got = 0;
            if (archive.seek(static_cast<std::uint32_t>(at)) != err::kNone ||
                archive.read(head.data(), want, got) != err::kNone || got != want) {
                error = "cannot read the archive";
                return false;
            }
            r = lh5::read_header(head, left, header);
            if (r.status != lh5::HeaderStatus::NeedMore) {
                break;
            }
            want = r.need;
        }
        // The end mark stops the walk even if bytes follow it; without one, the walk ends at the
        // file size.
        if (r.status == lh5::HeaderStatus::End) {
            break;
        }
        if (r.status == lh5::HeaderStatus::Damaged) {
            error = "damaged archive";
            return false;
        }
        // The reader has checked that header and data lie within the file.
        const std::uint64_t end = at + header.header_bytes + header.packed_size;
        StoredLzhMember m;
        m.name = header.path;
        // Both values fit 32 bits because `end` is within the file size. A header of 30 bytes at
        // 100 with 70 packed bytes gives offset 100, length 100 and the next header at 200.
        m.offset = static_cast<std::uint32_t>(at);
        m.bytes = static_cast<std::uint32_t>(end - at);
        out.push_back(std::move(m));
        at = end;
    }
    error.clear();
    return true;
}

} // namespace terminal::archivers
