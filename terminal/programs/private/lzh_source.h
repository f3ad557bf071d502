#pragma once
// The members of an LZH archive read through a DOS file: headers by the LH5
// library's reader, data decoded by liblhasa's decoders (every method it
// knows) from exactly the member's packed bytes, and checked against the
// member's CRC-16 and size. A method no decoder knows refuses that member
// only; the archive reads on.

#include "lh5/header_reader.h"
#include "programs/private/dos_io.h"
#include "programs/private/member_source.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
typedef struct _LHADecoder LHADecoder;
}

namespace terminal::archivers {

class LzhSource : public MemberSource {
public:
    explicit LzhSource(DosFile& file);
    ~LzhSource() override;
    LzhSource(const LzhSource&) = delete;
    LzhSource& operator=(const LzhSource&) = delete;

    NextStatus next(SourceMember& member, std::string& why) override;
    BlockStatus read_block(std::span<const std::uint8_t>& block, std::string& why) override;

    const lh5::ReadHeader& header() const { return m_header; }

private:
    static std::size_t feed(void* buffer, std::size_t length, void* context);
    bool seek(std::uint64_t offset);
    void end_member();

    DosFile& m_file;
    bool m_sized = false;
    std::uint64_t m_archive_bytes = 0;
    std::uint64_t m_next = 0;        // offset of the next member header
    std::uint64_t m_packed_left = 0; // packed bytes the decoder may still read
    std::uint64_t m_decoded = 0;
    std::uint16_t m_crc = 0;
    bool m_reading = false; // the current member's data may be read
    bool m_failed = false;  // a read error: the archive ends here
    lh5::ReadHeader m_header;
    LHADecoder* m_decoder = nullptr;
    std::vector<std::uint8_t> m_head;
    std::vector<std::uint8_t> m_out;
};

} // namespace terminal::archivers
