#pragma once
// What the extractor reads an archive through: one member after another,
// each with its Shift-JIS path, then that member's data in blocks. A source
// reports the end of a member's data only once the data has been checked
// (its CRC and its size).

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace terminal::archivers {

// The archive formats a member source reads.
enum class ArchiveFormat : std::uint8_t { Lzh, Zip };

enum class MemberKind : std::uint8_t { File, Directory, Link, Other };

struct SourceMember {
    std::string path; // Shift-JIS; '/' or '\' (never a trail byte here) between elements
    MemberKind kind = MemberKind::File;
    std::time_t mtime = 0;
    bool size_known = false;
    std::uint64_t size = 0;
    bool name_changed = false; // characters without a Shift-JIS form were replaced
    std::string method;        // "-lh5-", "deflate", ...; empty when the archive does not say
    bool packed_known = false;
    std::uint64_t packed = 0; // bytes the member's data takes in the archive
    // The archive's check value of the data (LZH: CRC-16, ZIP: CRC-32), as
    // the archive gives it; the data is checked against it as it is read.
    std::optional<std::uint32_t> crc;
    std::string refused; // why the member must not be extracted; empty when it may
    std::string failed;  // why the member cannot be read at all; empty when it can
};

enum class NextStatus : std::uint8_t { Member, End, Failed };
// Restart: what was handed over of this member is void; its data begins
// again with the next block.
enum class BlockStatus : std::uint8_t { Data, End, Failed, Restart };

class MemberSource {
public:
    virtual ~MemberSource() = default;
    // The next member; Failed (with `why`) when the archive cannot be read on.
    virtual NextStatus next(SourceMember& member, std::string& why) = 0;
    // The next block of the current member's data, valid until the next call.
    virtual BlockStatus read_block(std::span<const std::uint8_t>& block, std::string& why) = 0;
};

} // namespace terminal::archivers
