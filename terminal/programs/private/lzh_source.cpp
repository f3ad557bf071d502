/*
 * Walks an archive's members and decodes their data in blocks. next() reads the header at m_next,
 * moves m_next past the member and, for a file it can decode, opens a decoder; read_block() then
 * pulls output from that decoder, which calls feed() for packed bytes. The methods share one file
 * position, so nothing else may move it between next() and the last read_block(). A read error
 * inside feed() sets m_failed, which ends the whole archive.
 */
#include "programs/private/lzh_source.h"

#include "lh5/crc16.h"

#include <algorithm>
#include <cstring>
#include <lha_decoder.h>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kBlockBytes = 0x10000;

// Bytes outside printable ASCII become '?', since the text goes into a refusal message.
std::string method_of(const lh5::ReadHeader& h) {
    std::string m;
    for (const char c : h.method) {
        m.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return m;
}

LHADecoderType* decoder_for(const lh5::ReadHeader& h) {
    // Six zeroed bytes for a five-byte method, so the copy ends in the zero that strcmp and the
    // library's lookup need.
    char name[6] = {};
    std::memcpy(name, h.method, 5);
    if (std::strcmp(name, "-lhd-") == 0) {
        return nullptr; // a folder, not data
    }
    return lha_decoder_for_name(name);
}

} // namespace

LzhSource::LzhSource(DosFile& file) : m_file(file) {}

LzhSource::~LzhSource() {
    end_member();
}

// Clearing the pointer makes a repeated call harmless: read_block() may already have ended the
// member when next() or the destructor gets here.
void LzhSource::end_member() {
    if (m_decoder != nullptr) {
        lha_decoder_free(m_decoder);
        m_decoder = nullptr;
    }
    m_reading = false;
}

// Offsets are summed in 64 bits but DOS seeks with 32; one past 4 GB fails here instead of
// wrapping to a wrong place.
bool LzhSource::seek(std::uint64_t offset) {
    return offset <= 0xFFFFFFFFU && m_file.seek(static_cast<std::uint32_t>(offset)) == err::kNone;
}

std::size_t LzhSource::feed(void* buffer, std::size_t length, void* context) {
    auto* self = static_cast<LzhSource*>(context);
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, self->m_packed_left));
    std::size_t done = 0;
    if (want == 0 || self->m_file.read(buffer, want, done) != err::kNone) {
        // Zero wanted is the normal end of the packed bytes. Only a failed read sets the flag,
        // because the callback can return nothing but a count.
        if (want != 0) {
            self->m_failed = true;
        }
        return 0;
    }
    self->m_packed_left -= done;
    return done;
}

NextStatus LzhSource::next(SourceMember& member, std::string& why) {
    end_member();
    member = SourceMember{};
    if (m_failed) {
        why = "read error";
        return NextStatus::Failed;
    }
    if (!m_sized) {
        std::uint32_t size = 0;
        if (m_file.size(size) != err::kNone) {
            why = "read error";
            return NextStatus::Failed;
        }
        m_archive_bytes = size;
        m_sized = true;
    }
    if (m_next >= m_archive_bytes) {
        return NextStatus::End;
    }
    const std::uint64_t left = m_archive_bytes - m_next;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFirstRead, left));
    // Each retry seeks back and reads the header again from its start with the larger size. With
    // 1000 bytes left the first try reads 1000, not 4096.
    for (;;) {
        m_head.resize(want);
        std::size_t done = 0;
        if (!seek(m_next) || m_file.read(m_head.data(), want, done) != err::kNone || done != want) {
            why = "read error";
            return NextStatus::Failed;
        }
        const lh5::HeaderResult r = lh5::read_header(m_head, left, m_header);
        if (r.status == lh5::HeaderStatus::NeedMore) {
            want = r.need;
            continue;
        }
        if (r.status == lh5::HeaderStatus::End) {
            return NextStatus::End;
        }
        if (r.status == lh5::HeaderStatus::Damaged) {
            why = r.why;
            return NextStatus::Failed;
        }
        break;
    }
    const lh5::ReadHeader& h = m_header;
    const std::uint64_t data_at = m_next + h.header_bytes;
    // Advanced before any refusal below, so a member that is refused or not read is skipped by the
    // next call. A header at 100 with 40 header bytes and 500 packed bytes puts the data at 140
    // and the next header at 640.
    m_next = data_at + h.packed_size;
    member.path = h.path;
    member.mtime = h.has_unix_time ? static_cast<std::time_t>(h.unix_time)
                                   : dos_to_unix(h.dos_date, h.dos_time);
    member.size_known = true;
    member.size = h.original_size;
    member.refused = std::string(h.refused);
    switch (h.kind) {
    case lh5::EntryKind::Directory:
        member.kind = MemberKind::Directory;
        return NextStatus::Member;
    case lh5::EntryKind::Link:
        member.kind = MemberKind::Link;
        return NextStatus::Member;
    case lh5::EntryKind::File:
        break;
    }
    LHADecoderType* type = decoder_for(h);
    if (type == nullptr) {
        if (member.refused.empty()) {
            member.refused = "method " + method_of(h) + " not supported";
        }
        return NextStatus::Member;
    }
    if (!member.refused.empty()) {
        return NextStatus::Member;
    }
    // The header read usually stopped somewhere other than the data's first byte, and feed() reads
    // on from the current position.
    if (!seek(data_at)) {
        why = "read error";
        return NextStatus::Failed;
    }
    m_packed_left = h.packed_size;
    m_decoded = 0;
    m_crc = 0;
    m_decoder =
        lha_decoder_new(type, &LzhSource::feed, this, static_cast<std::size_t>(h.original_size));
    if (m_decoder == nullptr) {
        member.refused = "out of memory";
        return NextStatus::Member;
    }
    m_reading = true;
    return NextStatus::Member;
}

BlockStatus LzhSource::read_block(std::span<const std::uint8_t>& block, std::string& why) {
    if (!m_reading) {
        why = "no data";
        return BlockStatus::Failed;
    }
    // Tested before decoding, so an empty member goes straight to its CRC check. The verdict comes
    // one call after the last block: data already handed out is unproven until End is returned.
    if (m_decoded == m_header.original_size) {
        end_member();
        if (m_crc != m_header.crc) {
            why = "CRC error";
            return BlockStatus::Failed;
        }
        return BlockStatus::End;
    }
    m_out.resize(kBlockBytes);
    const std::size_t n = lha_decoder_read(m_decoder, m_out.data(), m_out.size());
    // Checked before n, as the decoder may still return bytes it made before the read failed.
    if (m_failed) {
        end_member();
        why = "read error";
        return BlockStatus::Failed;
    }
    // For 70000 bytes, after a block of 65536 at most 4464 may follow; more, or nothing, means
    // damage.
    if (n == 0 || n > m_header.original_size - m_decoded) {
        end_member();
        why = "damaged data";
        return BlockStatus::Failed;
    }
    m_decoded += n;
    m_crc = lh5::crc16(std::span<const std::uint8_t>(m_out.data(), n), m_crc);
    // The block points into m_out, which the next call overwrites.
    block = std::span<const std::uint8_t>(m_out.data(), n);
    return BlockStatus::Data;
}

} // namespace terminal::archivers
