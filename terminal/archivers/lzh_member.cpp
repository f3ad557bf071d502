/*
 * Makes one archive member, a header followed by a body, from bytes in memory or from an open
 * file. Compression is tried unless the data looks hopeless, and a body that would not come out
 * smaller is stored as it is. From a file, a source takes the CRC and byte count while the data
 * passes to the encoder or the plain copy, and the header is completed from them afterwards. A
 * small member is gathered in memory; a large one goes straight to the archive behind a
 * provisional header, which is overwritten at the end.
 */
#include "archivers/lzh_member.h"

#include "archivers/dos_io.h"
#include "lh5/crc16.h"
#include "lh5/header.h"

#include <cstring>

namespace terminal::archivers {

namespace err = platform::dos_error;

namespace {

// Members up to this size are made in memory before they are written.
constexpr std::uint32_t kMadeInMemory = 256 * 1024;

lh5::MemberHeader header_of(const LzhMemberMeta& meta) {
    lh5::MemberHeader h;
    h.dos_date = meta.dos_date;
    h.dos_time = meta.dos_time;
    h.unix_time = static_cast<std::uint32_t>(dos_to_unix(meta.dos_date, meta.dos_time));
    h.name = meta.name;
    h.level = meta.level;
    return h;
}

// A name too long for level 1 goes into a level 2 header.
bool encode_header(lh5::MemberHeader& h, std::vector<std::uint8_t>& out) {
    if (lh5::encode_header(h, out)) {
        return true;
    }
    // The level stays changed in the caller's `h`, so encoding it again later gives the same kind
    // of header.
    h.level = 2;
    return lh5::encode_header(h, out);
}

// The input file, its CRC taken as it is read.
class FileSource final : public lh5::ByteSource {
public:
    explicit FileSource(DosFile& in) : m_in(in) {}
    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& done) override {
        if (m_in.read(buffer, count, done) != err::kNone) {
            m_failed = true;
            return false;
        }
        m_crc = lh5::crc16(std::span<const std::uint8_t>(buffer, done), m_crc);
        m_bytes += done;
        return true;
    }
    std::uint16_t crc() const { return m_crc; }
    std::size_t bytes() const { return m_bytes; }
    bool failed() const { return m_failed; }

private:
    DosFile& m_in;
    std::uint16_t m_crc = 0;
    std::size_t m_bytes = 0;
    bool m_failed = false;
};

// The archive, refusing output that reaches `limit` bytes: such data is
// stored instead. With `pending` the output is kept there, to be written
// with its header in one piece.
class ArchiveSink final : public lh5::ByteSink {
public:
    ArchiveSink(DosFile& out, std::size_t limit, std::vector<std::uint8_t>* pending)
        : m_out(out), m_limit(limit), m_pending(pending) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        // Reaching the limit is already too much: with a limit of 1000, a total of 999 bytes
        // passes and 1000 is refused. The flag tells this refusal from a failed write.
        if (m_bytes + bytes.size() >= m_limit) {
            m_too_big = true;
            return false;
        }
        if (m_pending != nullptr) {
            m_pending->insert(m_pending->end(), bytes.begin(), bytes.end());
        } else if (m_out.write(bytes) != err::kNone) {
            return false;
        }
        m_bytes += bytes.size();
        return true;
    }
    std::size_t bytes() const { return m_bytes; }
    bool too_big() const { return m_too_big; }

private:
    DosFile& m_out;
    std::size_t m_limit;
    std::vector<std::uint8_t>* m_pending;
    std::size_t m_bytes = 0;
    bool m_too_big = false;
};

// True unless the input is large and none of its samples compresses.
bool worth_compressing(DosFile& in, std::uint32_t size, bool& read_failed) {
    if (size == 0) {
        return false;
    }
    if (size < lh5::kSampledFromBytes) {
        return true;
    }
    // The samples move the read position, so the caller has to rewind before coding. The first one
    // that compresses settles the answer.
    std::vector<std::uint8_t> sample(lh5::kSampleBytes);
    for (std::size_t i = 0; i < lh5::kSamples; ++i) {
        std::size_t got = 0;
        if (in.seek(static_cast<std::uint32_t>(lh5::sample_offset(size, i))) != err::kNone ||
            in.read(sample.data(), sample.size(), got) != err::kNone) {
            // The false returned here does not mean that the data should be stored: the caller
            // must look at read_failed first.
            read_failed = true;
            return false;
        }
        if (lh5::sample_compresses(std::span<const std::uint8_t>(sample.data(), got))) {
            return true;
        }
    }
    return false;
}

// Copies the whole input to `out` (or to `pending`) as it is.
bool store(DosFile& in, DosFile& out, std::vector<std::uint8_t>* pending, FileSource& source,
           bool& read_failed) {
    // An abandoned compression leaves the input partly read. `source` must be a fresh one, its CRC
    // and count still at zero.
    if (in.rewind() != err::kNone) {
        read_failed = true;
        return false;
    }
    std::vector<std::uint8_t> buffer(0xF000);
    for (;;) {
        std::size_t got = 0;
        if (!source.read(buffer.data(), buffer.size(), got)) {
            read_failed = true;
            return false;
        }
        if (got == 0) {
            return true;
        }
        const std::span<const std::uint8_t> piece(buffer.data(), got);
        if (pending != nullptr) {
            pending->insert(pending->end(), piece.begin(), piece.end());
        } else if (out.write(piece) != err::kNone) {
            return false;
        }
    }
}

} // namespace

LzhMemberResult build_lzh_member(const LzhMemberInput& input, std::vector<std::uint8_t>& out,
                                 lh5::ProgressFn progress, void* context) {
    LzhMemberResult result;
    if (input.data.size() > 0xFFFFFFFFU) {
        return result;
    }
    std::vector<std::uint8_t> packed;
    bool compressed = false;
    if (!input.data.empty() && !lh5::probably_incompressible(input.data) &&
        lh5::encode(input.data, packed, input.coding, progress, context)) {
        // Equal size counts as no gain: 100 bytes packed into 100 are stored. A failed encode also
        // ends in a stored body.
        compressed = packed.size() < input.data.size();
    }
    lh5::MemberHeader h = header_of(input);
    std::memcpy(h.method, compressed ? lh5::method_name(input.coding.method) : "-lh0-", 5);
    const std::span<const std::uint8_t> body =
        compressed ? std::span<const std::uint8_t>(packed) : input.data;
    h.packed_size = static_cast<std::uint32_t>(body.size());
    h.original_size = static_cast<std::uint32_t>(input.data.size());
    h.crc = lh5::crc16(input.data);
    if (!encode_header(h, out)) {
        return result;
    }
    out.insert(out.end(), body.begin(), body.end());
    result.ok = true;
    result.stored = !compressed;
    result.original_bytes = input.data.size();
    result.packed_bytes = body.size();
    return result;
}

// Expects `in` open and `out` placed where the member is to begin. `ok` is set only once
// everything is written; on failure `out` may already hold part of a member, and read_failed says
// whether the input was to blame.
LzhMemberResult write_lzh_member(const LzhMemberMeta& meta, DosFile& in, std::uint32_t size,
                                 DosFile& out, lh5::ProgressFn progress, void* context) {
    LzhMemberResult result;
    lh5::MemberHeader h = header_of(meta);
    std::vector<std::uint8_t> header;
    // This header has no real sizes or CRC yet; it fixes the level and the length that the final
    // one must keep.
    if (!encode_header(h, header)) {
        return result;
    }
    // A small member is made in memory and written with its header at once;
    // a large one streams, its header written first and again at the end.
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t>* const held = size <= kMadeInMemory ? &pending : nullptr;
    std::uint32_t header_at = 0;
    if (held == nullptr && (out.tell(header_at) != err::kNone || out.write(header) != err::kNone)) {
        return result;
    }
    bool compressed = worth_compressing(in, size, result.read_failed);
    if (result.read_failed || in.rewind() != err::kNone) {
        result.read_failed = true;
        return result;
    }
    // Two sources, since a compression given up midway has already advanced the CRC and count of
    // the first.
    FileSource packed_source(in);
    FileSource stored_source(in);
    const FileSource* source = &packed_source;
    std::size_t packed = 0;
    if (compressed) {
        ArchiveSink sink(out, size, held);
        const lh5::EncodeResult r =
            lh5::encode(packed_source, sink, size, meta.coding, progress, context);
        // Output that grew too big is no error and falls through to storing. A stop for another
        // reason ends the member; read_failed then tells a bad read from a failed write.
        if (r == lh5::EncodeResult::kReadFailed ||
            (r == lh5::EncodeResult::kStopped && !sink.too_big())) {
            result.read_failed = packed_source.failed();
            return result;
        }
        compressed = r == lh5::EncodeResult::kDone;
        packed = sink.bytes();
    }
    if (!compressed) {
        // What the compressor wrote is shorter than the input: the stored
        // copy covers it.
        source = &stored_source;
        pending.clear();
        // Back to the first byte after the header: with header_at 1000 and a 40-byte header, the
        // stored copy starts at 1040. A held member needs no seek, as clearing `pending` dropped
        // the partial output.
        if ((held == nullptr &&
             out.seek(header_at + static_cast<std::uint32_t>(header.size())) != err::kNone) ||
            !store(in, out, held, stored_source, result.read_failed)) {
            return result;
        }
        packed = stored_source.bytes();
    }
    // The member is the file as it was when it was opened: one that shrank
    // or grew while it was read (or whose data ran out) is no whole copy.
    std::uint8_t beyond = 0;
    std::size_t more = 0;
    // The count shows a file that ended early; the extra read must give nothing, which shows one
    // that grew past what the encoder asked for.
    if (source->bytes() != size || in.read(&beyond, 1, more) != err::kNone || more != 0) {
        result.read_failed = true;
        return result;
    }
    if (packed > 0xFFFFFFFFU) {
        return result;
    }
    std::memcpy(h.method, compressed ? lh5::method_name(meta.coding.method) : "-lh0-", 5);
    h.packed_size = static_cast<std::uint32_t>(packed);
    h.original_size = static_cast<std::uint32_t>(source->bytes());
    h.crc = source->crc();
    const std::size_t header_bytes = header.size();
    header.clear();
    // Called without the level 2 fallback: a header of another length would overwrite the start of
    // the body or leave a gap before it.
    if (!lh5::encode_header(h, header) || header.size() != header_bytes) {
        return result;
    }
    if (held != nullptr) {
        header.insert(header.end(), pending.begin(), pending.end());
        if (out.write(header) != err::kNone) {
            return result;
        }
    } else {
        // Leaves `out` behind the body so that the next member follows on: header_at 1000, 40
        // header bytes and 500 packed give 1540.
        const std::uint32_t end = header_at + static_cast<std::uint32_t>(header_bytes + packed);
        if (out.seek(header_at) != err::kNone || out.write(header) != err::kNone ||
            out.seek(end) != err::kNone) {
            return result;
        }
    }
    result.ok = true;
    result.stored = !compressed;
    result.original_bytes = source->bytes();
    result.packed_bytes = packed;
    return result;
}

} // namespace terminal::archivers
