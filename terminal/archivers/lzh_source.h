#pragma once
// The members of an LZH archive read through a DOS file: headers by the LH5
// library's reader, data decoded from exactly the member's packed bytes and
// checked against the member's CRC-16 and size. Stored data is copied as it
// is; liblhasa decodes every method it knows. -lh5- to -lh7- of all but a
// small archive go first through libarchive's decoder, three times faster,
// which checks their CRC itself; where it gives up (it rejects some streams
// others read) liblhasa decodes the member again from its start. A method
// no decoder knows refuses that member only. Every request of a decoder is
// filled whole, across refills: liblhasa takes a short answer as the end of
// the data.

#include "archivers/dos_io.h"
#include "archivers/member_source.h"
#include "lh5/header_reader.h"

#include <archive.h>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
typedef struct _LHADecoder LHADecoder;
typedef struct _LHADecoderType LHADecoderType;
}

namespace terminal::archivers {

// How a source reads: the packed bytes are taken from the file in pieces of
// `piece_bytes`, and -lh5- to -lh7- of all but a small archive go to
// libarchive first unless `libarchive_first` is off or the library cannot
// be loaded (then liblhasa decodes every method).
struct LzhReading {
    std::size_t piece_bytes = 0x10000;
    bool libarchive_first = true;
};

class LzhSource : public MemberSource {
public:
    explicit LzhSource(DosFile& file, LzhReading reading = {});
    ~LzhSource() override;
    LzhSource(const LzhSource&) = delete;
    LzhSource& operator=(const LzhSource&) = delete;

    NextStatus next(SourceMember& member, std::string& why) override;
    BlockStatus read_block(std::span<const std::uint8_t>& block, std::string& why) override;

private:
    static std::size_t feed(void* buffer, std::size_t length, void* context);
    static la_ssize_t archive_feed(struct archive* a, void* context, const void** buffer);
    // `count` bytes at `offset` of the archive; `done` < count only at its
    // end; false on a read error.
    bool read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count, std::size_t& done);
    bool refill();
    bool start_reading(); // from the member's first packed byte
    bool start_lhasa();
    BlockStatus read_lhasa(std::span<const std::uint8_t>& block, std::string& why);
    BlockStatus read_stored(std::span<const std::uint8_t>& block, std::string& why);
    BlockStatus read_archive(std::span<const std::uint8_t>& block, std::string& why);
    BlockStatus finish(std::string& why);
    void end_member();

    DosFile& m_file;
    LzhReading m_reading_as;
    bool m_sized = false;
    std::uint64_t m_archive_bytes = 0;
    std::uint64_t m_next = 0;        // offset of the next member header
    std::uint64_t m_data_at = 0;     // offset of the current member's data
    std::uint64_t m_packed_at = 0;   // offset of the next packed byte to read
    std::uint64_t m_packed_left = 0; // packed bytes not yet read from the file
    std::uint64_t m_decoded = 0;     // bytes handed over
    std::uint16_t m_crc = 0;         // of the bytes handed over
    bool m_reading = false;          // the current member's data may be read
    bool m_failed = false;           // a read error: the archive ends here
    bool m_stored = false;           // the data is the original bytes
    lh5::ReadHeader m_header;
    LHADecoderType* m_type = nullptr;
    LHADecoder* m_decoder = nullptr;
    struct archive* m_archive = nullptr;
    std::vector<std::uint8_t> m_wrapper; // a one-member archive's header for libarchive
    int m_archive_phase = 0;             // header, data, end mark, done
    static constexpr std::uint64_t kUnknownAt = ~std::uint64_t{0};
    std::uint64_t m_file_at = kUnknownAt; // where the file's pointer is
    std::vector<std::uint8_t> m_window;   // bytes of the archive from m_window_at
    std::uint64_t m_window_at = 0;
    std::vector<std::uint8_t> m_head;
    std::vector<std::uint8_t> m_in; // packed bytes read, not yet decoded
    std::size_t m_in_at = 0;
    std::vector<std::uint8_t> m_out;
};

} // namespace terminal::archivers
