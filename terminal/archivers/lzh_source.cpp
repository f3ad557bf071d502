/*
 * Walks an archive from header to header and hands out a member's data in blocks. next() reads one
 * header, works out where the following one starts and picks the route for the data: a plain copy,
 * libarchive or liblhasa. read_block() then follows that route until it reports the end or a
 * failure, and it works only after a next() that left the member readable. The routes share one
 * buffer of packed bytes, filled by refill() through read_at(), and one count of bytes handed
 * over. A block points into a buffer that later calls reuse or free, so it must be used up before
 * the next call.
 */
#include "archivers/lzh_source.h"

#include "archivers/private/archive_calls.h"
#include "archivers/private/charset.h"
#include "lh5/crc16.h"
#include "lh5/header.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <lha_decoder.h>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

// First try at a header; read_header() asks for more when the header is longer.
constexpr std::size_t kFirstRead = 4096;
// A small archive is decoded by liblhasa alone: loading libarchive (and
// what it pulls in) takes longer than its faster decoder saves on it.
constexpr std::uint64_t kLibraryWorthFrom = std::uint64_t{32} * 1024;
constexpr std::size_t kBlockBytes = 0x10000;
// The archive is read a window at a time: the headers and data of small
// members then come from one DOS read.
constexpr std::size_t kWindowBytes = 0x10000;

// The order in which archive_feed() serves the parts of the wrapped member. Once at kDone it
// answers 0 bytes, which libarchive takes as the end of the file.
enum Phase { kHeader, kData, kEndMark, kDone };

// The result goes into a message, so a byte outside printable ASCII, such as 01, is shown as '?'.
std::string method_of(const lh5::ReadHeader& h) {
    std::string m;
    for (const char c : h.method) {
        m.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return m;
}

// The method field is copied into a zeroed buffer one byte longer, because both strcmp and
// liblhasa need a terminated string. Null makes next() refuse the member.
LHADecoderType* decoder_for(const lh5::ReadHeader& h) {
    char name[6] = {};
    std::memcpy(name, h.method, 5);
    if (std::strcmp(name, "-lhd-") == 0) {
        return nullptr; // a folder, not data
    }
    return lha_decoder_for_name(name);
}

// Methods whose data is the file's bytes as they are.
bool is_stored(const lh5::ReadHeader& h) {
    return std::memcmp(h.method, "-lh0-", 5) == 0 || std::memcmp(h.method, "-lz4-", 5) == 0 ||
           std::memcmp(h.method, "-pm0-", 5) == 0;
}

// The wrapper header made in next() holds 32-bit sizes, so a member with a larger size must stay
// with liblhasa.
bool libarchive_decodes(const lh5::ReadHeader& h) {
    return (std::memcmp(h.method, "-lh5-", 5) == 0 || std::memcmp(h.method, "-lh6-", 5) == 0 ||
            std::memcmp(h.method, "-lh7-", 5) == 0) &&
           h.packed_size <= 0xFFFFFFFFU && h.original_size <= 0xFFFFFFFFU;
}

} // namespace

// A piece size of 0 would make refill() ask for nothing and report the end of the data at once, so
// it is replaced by the default.
LzhSource::LzhSource(DosFile& file, LzhReading reading) : m_file(file), m_reading_as(reading) {
    if (m_reading_as.piece_bytes == 0) {
        m_reading_as.piece_bytes = LzhReading{}.piece_bytes;
    }
}

LzhSource::~LzhSource() {
    end_member();
}

// May be called repeatedly, since freed pointers are set to null. Clearing m_reading makes
// read_block() refuse until next() opens another member; m_failed is left alone, so a read error
// outlives the member.
void LzhSource::end_member() {
    if (m_decoder != nullptr) {
        lha_decoder_free(m_decoder);
        m_decoder = nullptr;
    }
    if (m_archive != nullptr) {
        archive_calls().read_free(m_archive);
        m_archive = nullptr;
    }
    m_reading = false;
}

// Serves what the window holds and reads the file only for the rest. With a window of 65536 bytes
// at offset 0, a request for 100 bytes at 65500 copies 36 from it, loads the window again at 65536
// and copies the other 64.
bool LzhSource::read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count,
                        std::size_t& done) {
    done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        if (at >= m_window_at && at - m_window_at < m_window.size()) {
            const auto skip = static_cast<std::size_t>(at - m_window_at);
            const std::size_t n = std::min(count - done, m_window.size() - skip);
            std::memcpy(out + done, m_window.data() + skip, n);
            done += n;
            continue;
        }
        // Offsets beyond 2 GB - 1 count as a read error, which also keeps the cast to 32 bits
        // below exact.
        if (at > 0x7FFFFFFFU) {
            return false;
        }
        // Reading straight on needs no seek. After a failure the position is set to kUnknownAt,
        // which no offset that passed the test above can equal, so the next read has to seek.
        if (at != m_file_at && m_file.seek(static_cast<std::uint32_t>(at)) != err::kNone) {
            m_file_at = kUnknownAt;
            return false;
        }
        m_file_at = at;
        std::size_t got = 0;
        if (count - done >= kWindowBytes) {
            // Large reads go straight where they are wanted.
            if (m_file.read(out + done, count - done, got) != err::kNone) {
                m_file_at = kUnknownAt;
                return false;
            }
            m_file_at += got;
            done += got;
            return true;
        }
        m_window.resize(kWindowBytes);
        if (m_file.read(m_window.data(), m_window.size(), got) != err::kNone) {
            // The buffer may be partly overwritten while m_window_at still names the old offset;
            // emptied, it cannot serve wrong bytes.
            m_window.clear();
            m_file_at = kUnknownAt;
            return false;
        }
        m_window.resize(got);
        m_window_at = at;
        m_file_at += got;
        // Without this return the loop would read at the end of the file forever.
        if (got == 0) {
            return true; // the end of the archive
        }
    }
    return true;
}

// Depends only on the header and m_data_at, which decoding does not change, so a second decoder
// can start the same member over.
bool LzhSource::start_reading() {
    m_in.clear();
    m_in_at = 0;
    m_packed_at = m_data_at;
    m_packed_left = m_header.packed_size;
    return m_data_at <= 0x7FFFFFFFU;
}

// Replaces the whole buffer, so the old bytes must be used up first. Capping by m_packed_left
// keeps the next member's bytes out: 150000 packed bytes in pieces of 65536 come as 65536, 65536
// and 18928. False means either no more bytes or a read error, and m_failed tells which.
bool LzhSource::refill() {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_reading_as.piece_bytes, m_packed_left));
    m_in.resize(want);
    m_in_at = 0;
    std::size_t done = 0;
    if (want != 0 && !read_at(m_packed_at, m_in.data(), want, done)) {
        m_failed = true;
        // read_at() may have copied some bytes from the window before it failed; they are dropped.
        done = 0;
    }
    m_in.resize(done);
    m_packed_at += done;
    m_packed_left -= done;
    return done != 0;
}

std::size_t LzhSource::feed(void* buffer, std::size_t length, void* context) {
    // The decoders ask for a few bytes at a time and take a short answer as
    // the end of the data: every request is filled whole, across as many
    // refills as it needs, from a buffer filled in large reads and never
    // past the member's packed bytes.
    auto* self = static_cast<LzhSource*>(context);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        // Refilled only when the buffer is empty. A request for 10 bytes with 3 left copies 3,
        // refills, then copies 7.
        if (self->m_in_at == self->m_in.size() && !self->refill()) {
            break;
        }
        const std::size_t n = std::min(length - done, self->m_in.size() - self->m_in_at);
        std::memcpy(out + done, self->m_in.data() + self->m_in_at, n);
        self->m_in_at += n;
        done += n;
    }
    return done;
}

la_ssize_t LzhSource::archive_feed(struct archive*, void* context, const void** buffer) {
    // The member wrapped as an archive of its own: a header, exactly the
    // packed bytes, the end mark.
    auto* self = static_cast<LzhSource*>(context);
    // Static because libarchive reads it through the pointer after this call has returned.
    static constexpr std::uint8_t kEnd = 0;
    switch (self->m_archive_phase) {
    case kHeader:
        self->m_archive_phase = kData;
        *buffer = self->m_wrapper.data();
        return static_cast<la_ssize_t>(self->m_wrapper.size());
    case kData:
        // The whole buffer is handed over at once and stays untouched until libarchive calls
        // again. A read error ends the data here just as its true end does, so read_archive()
        // looks at m_failed afterwards.
        if (self->refill()) {
            *buffer = self->m_in.data();
            return static_cast<la_ssize_t>(self->m_in.size());
        }
        // The end mark goes out in this same call, as an answer of 0 bytes would already mean the
        // end of the file.
        self->m_archive_phase = kEndMark;
        [[fallthrough]];
    case kEndMark:
        self->m_archive_phase = kDone;
        *buffer = &kEnd;
        return 1;
    default:
        return 0;
    }
}

// Serves both as the first choice and as the way back from libarchive. Dropping m_archive is what
// sends later read_block() calls to read_lhasa(), and the packed bytes are taken from the start
// again because libarchive has used some of them.
bool LzhSource::start_lhasa() {
    if (m_archive != nullptr) {
        archive_calls().read_free(m_archive);
        m_archive = nullptr;
    }
    if (!start_reading()) {
        return false;
    }
    m_decoder = lha_decoder_new(m_type, &LzhSource::feed, this,
                                static_cast<std::size_t>(m_header.original_size));
    return m_decoder != nullptr;
}

// A member may be left unread or half read, since m_next already lies past its data. A refusal
// concerns this member alone and the walk can go on; Failed means that no further header could be
// reached.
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
    // An archive that stops right after a member, without an end mark, ends normally.
    if (m_next >= m_archive_bytes) {
        return NextStatus::End;
    }
    const std::uint64_t left = m_archive_bytes - m_next;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFirstRead, left));
    for (;;) {
        m_head.resize(want);
        std::size_t done = 0;
        // The request never starts out larger than what is left of the archive, so a short answer
        // is an error and not the end.
        if (!read_at(m_next, m_head.data(), want, done) || done != want) {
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
    m_data_at = m_next + h.header_bytes;
    // Set before anything can refuse the member, so that the next call moves on regardless. A
    // header of 40 bytes at offset 0 with 1000 packed bytes puts the data at 40 and the next
    // header at 1040.
    m_next = m_data_at + h.packed_size;
    member.path = h.path;
    member.mtime = h.has_unix_time ? static_cast<std::time_t>(h.unix_time)
                                   : dos_to_unix(h.dos_date, h.dos_time);
    member.size_known = true;
    member.size = h.original_size;
    // The length is bounded because the method field need not end in a zero byte.
    member.method.assign(h.method, strnlen(h.method, sizeof h.method));
    member.packed_known = true;
    member.packed = h.packed_size;
    member.crc = h.crc;
    member.refused = std::string(h.refused);
    // The name becomes a host name: one without a Shift-JIS form fails
    // only its own member.
    if (member.refused.empty() && !cp932_to_utf8(member.path)) {
        member.refused = "the name has no Shift-JIS form";
    }
    // Folders and links return before m_reading is set, so read_block() answers "no data" for
    // them.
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
    m_type = decoder_for(h);
    if (m_type == nullptr) {
        // A reason found earlier is kept.
        if (member.refused.empty()) {
            member.refused = "method " + method_of(h) + " not supported";
        }
        return NextStatus::Member;
    }
    if (!member.refused.empty()) {
        return NextStatus::Member;
    }
    m_decoded = 0;
    m_crc = 0;
    m_reading = true;
    m_stored = is_stored(h);
    if (m_stored) {
        // read_stored() copies packed bytes until it has original_size of them, which comes out
        // even only when the two sizes are equal.
        if (h.packed_size != h.original_size) {
            member.refused = "size does not match";
            m_reading = false;
        } else if (!start_reading()) {
            why = "read error";
            return NextStatus::Failed;
        }
        return NextStatus::Member;
    }
    std::string unavailable;
    // The library is asked for last, once the cheaper tests have passed.
    if (m_reading_as.libarchive_first && libarchive_decodes(h) &&
        m_archive_bytes >= kLibraryWorthFrom && archive_library_ready(unavailable)) {
        // The wrapper repeats the method, sizes and CRC of the real member, so libarchive can
        // check the result against them. The name plays no part in decoding, and any short one
        // will do.
        lh5::MemberHeader w;
        std::memcpy(w.method, h.method, 5);
        w.packed_size = static_cast<std::uint32_t>(h.packed_size);
        w.original_size = static_cast<std::uint32_t>(h.original_size);
        w.crc = h.crc;
        w.name = "M";
        m_wrapper.clear();
        m_archive_phase = kHeader;
        m_archive = archive_calls().read_new();
        // start_reading() and the phase must be set before read_open2(), which already calls
        // archive_feed() to recognise the format. If a step fails, control drops to start_lhasa(),
        // which frees the archive and rewinds.
        if (start_reading() && lh5::encode_header(w, m_wrapper) && m_archive != nullptr &&
            archive_calls().read_support_format_lha(m_archive) == ARCHIVE_OK &&
            archive_calls().read_open2(m_archive, this, nullptr, &LzhSource::archive_feed, nullptr,
                                       nullptr) == ARCHIVE_OK) {
            struct archive_entry* entry = nullptr;
            if (archive_calls().read_next_header(m_archive, &entry) == ARCHIVE_OK) {
                return NextStatus::Member;
            }
        }
    }
    if (!start_lhasa()) {
        m_reading = false;
        member.refused = m_failed ? "read error" : "out of memory";
    }
    return NextStatus::Member;
}

// The CRC can be compared only after the last block has gone out, so the caller must not take the
// data as good before it sees End. An empty member comes here on its first read, with a CRC of 0.
BlockStatus LzhSource::finish(std::string& why) {
    end_member();
    if (m_crc != m_header.crc) {
        why = "CRC error";
        return BlockStatus::Failed;
    }
    return BlockStatus::End;
}

BlockStatus LzhSource::read_archive(std::span<const std::uint8_t>& block, std::string& why) {
    const void* data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int r = ARCHIVE_OK;
    // Empty blocks come while libarchive waits for input (one for each
    // small piece): asked again in a loop, never by recursion, whose depth
    // would grow with the number of pieces.
    do {
        r = archive_calls().read_data_block(m_archive, &data, &size, &offset);
    } while (r == ARCHIVE_OK && size == 0 && static_cast<std::uint64_t>(offset) == m_decoded);
    // A block must join on exactly where the last one ended and stay within the size in the
    // header; otherwise the member is treated as one libarchive cannot decode.
    if (r == ARCHIVE_OK && static_cast<std::uint64_t>(offset) == m_decoded &&
        size <= m_header.original_size - m_decoded) {
        block = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
        m_decoded += size;
        return BlockStatus::Data;
    }
    if (r == ARCHIVE_EOF && m_decoded == m_header.original_size) {
        end_member(); // libarchive has checked the CRC against the member's
        return BlockStatus::End;
    }
    // libarchive gave up: liblhasa decodes the member again from its start.
    const bool handed_over = m_decoded != 0;
    // liblhasa starts from the first byte, so count and CRC do too.
    m_decoded = 0;
    m_crc = 0;
    if (m_failed || !start_lhasa()) {
        end_member();
        why = m_failed ? "read error" : "out of memory";
        return BlockStatus::Failed;
    }
    // Restart tells the caller to drop the blocks it already has. If none went out there is
    // nothing to drop, and the first block comes from liblhasa in this same call.
    return handed_over ? BlockStatus::Restart : read_lhasa(block, why);
}

BlockStatus LzhSource::read_lhasa(std::span<const std::uint8_t>& block, std::string& why) {
    if (m_decoded == m_header.original_size) {
        return finish(why);
    }
    m_out.resize(kBlockBytes);
    const std::size_t n = lha_decoder_read(m_decoder, m_out.data(), m_out.size());
    // Tested before the count: feed() answers short on a read error, which the decoder takes for
    // the end of the data, and that would be reported as damage.
    if (m_failed) {
        end_member();
        why = "read error";
        return BlockStatus::Failed;
    }
    // No bytes before the full size means the stream broke off. Refusing a surplus keeps m_decoded
    // from passing original_size, on which the end test and the subtraction rely.
    if (n == 0 || n > m_header.original_size - m_decoded) {
        end_member();
        why = "damaged data";
        return BlockStatus::Failed;
    }
    block = std::span<const std::uint8_t>(m_out.data(), n);
    m_decoded += n;
    m_crc = lh5::crc16(block, m_crc);
    return BlockStatus::Data;
}

BlockStatus LzhSource::read_stored(std::span<const std::uint8_t>& block, std::string& why) {
    if (m_decoded == m_header.original_size) {
        return finish(why);
    }
    // The full size is not reached yet, so running out here is a read error or an archive cut
    // short.
    if (!refill()) {
        end_member();
        why = m_failed ? "read error" : "damaged data";
        return BlockStatus::Failed;
    }
    // The block is the input buffer itself, without a copy, and lasts until the next refill.
    block = m_in;
    m_in_at = m_in.size();
    m_decoded += block.size();
    m_crc = lh5::crc16(block, m_crc);
    return BlockStatus::Data;
}

// m_archive is looked at on each call, so a member handed over to liblhasa in the middle needs no
// further flag.
BlockStatus LzhSource::read_block(std::span<const std::uint8_t>& block, std::string& why) {
    if (!m_reading) {
        why = "no data";
        return BlockStatus::Failed;
    }
    if (m_stored) {
        return read_stored(block, why);
    }
    return m_archive != nullptr ? read_archive(block, why) : read_lhasa(block, why);
}

} // namespace terminal::archivers
