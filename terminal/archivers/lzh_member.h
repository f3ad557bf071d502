#pragma once
// One member of an LZH archive as LHA.EXE writes it: -lh5- data (or -lh6-,
// -lh7- when asked), or -lh0- (stored) when compressing does not make it
// smaller, behind a level 1 or
// level 2 header carrying the Shift-JIS name as its bytes.

#include "archivers/dos_io.h"
#include "lh5/encoder.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace terminal::archivers {

struct LzhMemberMeta {
    std::string name; // Shift-JIS, no folder
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    std::uint8_t level = 2;
    lh5::EncoderSettings coding; // the method and the parse
};

struct LzhMemberInput : LzhMemberMeta {
    std::span<const std::uint8_t> data;
};

struct LzhMemberResult {
    bool ok = false;
    bool stored = false;
    bool read_failed = false; // else a failure is the output's (or the name's)
    std::size_t original_bytes = 0;
    std::size_t packed_bytes = 0;
};

// Appends header and data to `out`.
LzhMemberResult build_lzh_member(const LzhMemberInput& input, std::vector<std::uint8_t>& out,
                                 lh5::ProgressFn progress = nullptr, void* context = nullptr);

// Writes the member of the file open in `in` (`size` bytes) at the current
// position of `out`. A small member is made in memory and written in one
// piece; a large one is read and written a buffer at a time, its header
// first with blank sizes and CRC and again when the data is done.
// Large data whose samples do not compress is stored without compressing;
// data that does not shrink is stored after all (`in` is read again).
LzhMemberResult write_lzh_member(const LzhMemberMeta& meta, DosFile& in, std::uint32_t size,
                                 DosFile& out, lh5::ProgressFn progress = nullptr,
                                 void* context = nullptr);

} // namespace terminal::archivers
